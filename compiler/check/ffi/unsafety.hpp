#pragma once
// Operations allowed only inside `unsafe`, and the permission a program
// needs to reach hardware.
#include "check/checker.hpp"

namespace zyl::check {

// Unsafe operations and the permission to reach hardware.
void unsafe_op(Checker& c, const std::string& what, ast::Pos at);
void hw_allowed(Checker& c, const std::string& what, ast::Pos at);
void note_unsafe_call(Checker& c, int64_t i, ast::Pos at);
void ptr_target(Checker& c, const Ty& t, ast::Pos at);
std::optional<Ty> mem_generic(Checker& c, const std::string& f, const std::vector<ast::Arg>& args, ast::Pos at,
                              const std::optional<Ty>& want);
Ty hw_at(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want);
Ty ptr_method(Checker& c, const Ty& ptr, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
              const std::optional<Ty>& want);
std::string package_at(const Checker& c, ast::Pos at);
void require_unsafe_allow(Checker& c, ast::Pos at);

}  // namespace zyl::check
