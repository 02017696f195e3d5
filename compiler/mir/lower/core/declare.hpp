#pragma once
// Declarations: the keys and names functions are declared under, and the
// pass that gives every constant and function its entry before any body is
// lowered.
#include <cstddef>
#include <string>

#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Declaration keys and names (core/ctx.cpp).
std::string decl_key(const ast::FnDecl& f, const std::string& pfx);
std::string prefix_name(const std::string& name, const std::string& pfx);
// Whether a base type of this name may have methods and trait impls of the
// program's own: int, float, bool, str and char.
bool base_with_methods(const std::string& name);
bool is_test(const ast::FnDecl& f);

// The declaration pass (core/ctx.cpp); the problems of a lazy declaration
// are held from `mark` on until a call names the function.
void declare_all(Lower& lw, const ast::Program& prog, const std::string& pfx);
void declare_fn(Lower& lw, const ast::FnDecl& f, const std::string& pfx);
void hold_lazy(Lower& lw, const std::string& key, size_t mark);
void release_held(Lower& lw, const std::string& key);

}  // namespace zyl::mir
