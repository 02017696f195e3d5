#pragma once
// The C header that declares a program's `export c` functions.
#include <string>

#include "ast/program.hpp"

namespace zyl::load {

bool exported(const ast::FnDecl& f);
std::string c_name(const ast::FnDecl& f);
std::string c_scalar(const std::string& name);
std::string c_pointee(const ast::TypeRef& t);
std::string guard_name(const std::string& source);
std::string c_header(const ast::Program& program, const std::string& source);

}  // namespace zyl::load
