#pragma once
// Calls and the arguments they take: what a call names, in a fixed order
// of precedence; the matching of arguments to a signature with the
// inference of its type parameters; `print`; struct and variant literals
// (whose fields literals.cpp matches).
#include <functional>

#include "check/checker.hpp"

namespace zyl::check {

// Calls and literals built by calls.
Ty call(Checker& ck, const ast::Expr::Call& c, const std::optional<Ty>& want);
void args_only(Checker& c, const std::vector<ast::Arg>& args);
void move_arg(Checker& c, const ast::Arg& a, bool moves);
Ty check_call(Checker& c, const std::string& name, const Sig& s, std::vector<Bind> b, const std::vector<ast::Arg>& args,
              const ast::Expr* recv, ast::Pos at, const std::optional<Ty>& want);
std::optional<std::vector<size_t>> arg_slots(Checker& c, const std::string& name, const Sig& s,
                                             const std::vector<ast::Arg>& args, ast::Pos at);
void finish(Checker& c, const std::string& name, const std::vector<int64_t>& ids, std::vector<Bind>& b, ast::Pos at,
            bool reported);
void refuse_label(Checker& c, const ast::Ident& label);
// An argument or field value judged while the type parameters of its
// declared type were still open, to be judged again once they are bound.
struct OpenArg {
    const Ty* decl;
    const ast::Expr* value;
    Ty got;
    size_t field = 0;
};
bool errors_since(const Checker& c, size_t before);
void judge_open_args(Checker& c, const std::vector<OpenArg>& open, const std::vector<Bind>& b,
                     const std::function<void(const OpenArg&, const Ty&)>& refuse);
// Notes a call of the generic function `callee` from a generic body that
// passes the body's type parameters on; `refuse_growing_generics` then
// refuses the functions, structs and enums whose instances would nest
// ever deeper.
void note_generic_call(Checker& c, int64_t callee, const std::vector<Bind>& b);
void refuse_growing_generics(Checker& c);
void refuse_opt_any_binds(Checker& c);
// Calls binding a parameter that a generic body makes a channel or mutex of
// to a type neither can hold.
void refuse_held_binds(Checker& c);
// type.opt.4 at a `none` that gets no optional type: `want` is the plain
// type expected there, if any.
void refuse_untyped_none(Checker& c, ast::Pos at, const std::optional<Ty>& want = std::nullopt);
bool refuse_unsettled_none(Checker& c, const Ty& t, ast::Pos at);
// Where a value's untyped `none` is written: the first bare `none` among
// the elements of a tuple, list or set literal, or the value's own place.
ast::Pos none_place(const ast::Expr& e);
// Whether a value of the type has a text (`print` and `any ToStr` take it):
// a function, a raw pointer, a channel, a mutex or a task group has none.
bool has_text(const Checker& c, const Ty& t);
bool refuse_textless(Checker& c, const Ty& t, const ast::Expr& v, Rule rule, const std::string& to);
// A call of the program's function `name` that gives nothing where a value
// goes ("to print", "to put in a string"); offered its result type where
// its body ends with a value.
void no_value_call(Checker& c, const std::string& name, ast::Pos at, const std::string& to);
Ty print_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at);
std::vector<Bind> explicit_args(Checker& c, const std::string& name, const std::vector<int64_t>& ids,
                                const std::vector<ast::TypeRef>& targs, ast::Pos at);
Ty collection_constructor(Checker& c, const std::string& name, const std::vector<ast::TypeRef>& targs, ast::Pos at);
Ty struct_literal(Checker& c, int64_t index, const std::optional<std::vector<Bind>>& given, const std::vector<ast::Arg>& args,
                  ast::Pos at, const std::optional<Ty>& want);
Ty variant_literal(Checker& c, int64_t e, int64_t v, const std::optional<std::vector<Bind>>& given,
                   const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want);

}  // namespace zyl::check
