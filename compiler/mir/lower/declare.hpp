#pragma once
// Declarations: the keys and names functions are declared under.
#include <string>

#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// Declaration keys and names (lower_ctx.cpp).
std::string decl_key(const ast::FnDecl& f, const std::string& pfx);
std::string prefix_name(const std::string& name, const std::string& pfx);
bool is_test(const ast::FnDecl& f);

}  // namespace zyl::mir
