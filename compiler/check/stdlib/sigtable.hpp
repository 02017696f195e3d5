#pragma once
// The plain signatures of the standard functions that have no typing rule
// of their own, kept as type text and built afresh on each lookup, so that
// standard type names resolve in the program being checked.
#include "check/checker.hpp"

namespace zyl::check {

// The standard signature table.
StdSig std_signature(const Checker& c, const std::string& m, const std::string& n);
Ty std_struct_ty(const Checker& c, const std::string& name);
Ty std_fails(const Checker& c, const std::string& error, const Ty& t);
Ty std_type_text(const Checker& c, const std::string& text);

}  // namespace zyl::check
