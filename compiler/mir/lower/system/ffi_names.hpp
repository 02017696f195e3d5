#pragma once
// The names and signature texts of `extern c fn` declarations.
#include <string>

#include "ast/decl.hpp"

namespace zyl::mir {

std::string ffi_type_text(const ast::TypeRef& t);
std::string ffi_signature(const ast::FnDecl& f);
// One of the C functions the runtime implements itself.
bool known_c_fn(const ast::FnDecl& f);
bool is_c_callback(const ast::FnDecl& f);

}  // namespace zyl::mir
