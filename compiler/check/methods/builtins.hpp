#pragma once
// The built-in methods of numbers, `str`, `bytes`, `char` and the three
// collections: which exist with what signature, and the checks of a call of
// one beyond what its signature says.
#include "check/checker.hpp"

namespace zyl::check {

// Built-in methods.
Ty builtin_call(Checker& c, const ast::Expr& recv, const Ty& rt, const std::string& n, ast::Pos at,
                const std::vector<ast::Arg>& args);
std::optional<Ty> hand_checked(Checker& c, const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                               const BuiltinSig& sig);
// The trait an element requirement names (-1 for none), and whether an
// element type lacks what the requirement asks.
int64_t need_trait(const Checker& c, ElemNeed need);
bool elem_lacks(const Checker& c, const Ty& t, ElemNeed need);
bool builtin_takes(const Ty& rt, const std::string& n, int64_t argc);
Ty hand_arg(Checker& c, const ast::Arg& a, const std::optional<Ty>& want);
bool hand_wrong(Checker& c, const Ty& t, std::initializer_list<Ty::Kind> fine, ast::Pos at);

}  // namespace zyl::check
