#pragma once
// The MIR text form printed by the `mir` command; the layout is exact so
// outputs compare byte for byte.
#include <string>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

std::string module_text(const Module& m);
std::string func_text(const Func& f);
std::string term_text(const Func& f, const Term& t);
std::string inst_text(const Func& f, const Inst& i);
// "v7:total" for a named value, "v8" for an unnamed one.
std::string val(const Func& f, int64_t id);
std::string vals_text(const Func& f, const Ids& ids);

}  // namespace zyl::mir
