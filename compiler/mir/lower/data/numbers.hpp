#pragma once
// Numbers: sized integers, f32, checked arithmetic, integer and float methods,
// primitives.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

OptVal lower_int_lit(Lower& lw, const std::string& text, const ast::Pos& pos, const std::optional<Ty>& want);
// What a number literal takes from the wanted type: an optional's number
// type itself.
std::optional<Ty> number_want(const std::optional<Ty>& want);

// Sized integers (data/sized.cpp).
OptVal negative_sized_lit(Lower& lw, const ast::Expr& x, const std::optional<Ty>& want);
int64_t flip_sign(Lower& lw, int64_t v);
int64_t u64_le(Lower& lw, int64_t x, int64_t y);
void sized_trap_unless(Lower& lw, int64_t cond, const std::string& rule, const std::string& entry, const Ids& args,
                       const ast::Pos& pos);
OptVal sized_binary(Lower& lw, ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos);
int64_t sized_arith(Lower& lw, Opcode name, IntKind kind, int64_t x, int64_t y, const ast::Pos& pos);
int64_t u64_arith(Lower& lw, Opcode name, int64_t x, int64_t y, const Ids& args, const ast::Pos& pos);
Val sized_neg(Lower& lw, const Val& a, const ast::Pos& pos);
int64_t sized_wrap(Lower& lw, IntKind kind, int64_t v);
OptVal sized_conversion(Lower& lw, const Val& r, const std::string& name, const ast::Pos& npos,
                        const std::vector<Val>& vs);
OptVal sized_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& npos,
                    const std::vector<Val>& vs);
Val u64_saturating(Lower& lw, Opcode o, const Val& r, int64_t b);
OptVal float_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& npos, const std::vector<Val>& vs);
OptVal int_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& npos, const std::vector<Val>& vs);
int64_t int_abs(Lower& lw, int64_t x, const ast::Pos& pos);
int64_t int_minmax(Lower& lw, const std::string& name, int64_t a, int64_t b);

// Primitives (core/prim.cpp).
OptVal lower_prim(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args);
// The value every call of the runtime function `key` gives, when the build
// knows its target and the function takes nothing and gives one expression
// of literals, target(), cpu() and calls of such functions; `depth` counts
// the calls that led here.
std::optional<int64_t> rt_const(Lower& lw, const std::string& key, int depth = 0);

// f32 values (data/f32.cpp).
OptVal float_lit(Lower& lw, const std::optional<Ty>& want, double v);
int64_t emit_f32_round(Lower& lw, int64_t v);
Val int_to_f32(Lower& lw, const Val& v);
OptVal f32_operator(Lower& lw, ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
OptVal f32_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos, const std::vector<Val>& args);

// Checked and saturating arithmetic (data/checked.cpp).
OptVal int_checked(Lower& lw, const Val& r, const std::string& name, const std::vector<Val>& vs);
OptVal sized_checked(Lower& lw, const Val& r, int64_t code, const std::vector<Val>& vs);

// The index of an arithmetic opcode in the runtime's sized-integer messages
// (data/sized.cpp).
int64_t sized_op_index(Opcode op);
// An integer literal, or the negation of one (core/expr.cpp).
bool is_int_lit(const ast::Expr& e);
// A float method that is the runtime entry "rt.float_" and its name
// (data/intmeth.cpp).
bool is_float_fn(const std::string& name, size_t nargs);
// Whether runtime code calling `name` calls a primitive (core/prim.cpp).
bool is_rt_prim(const std::string& name);

}  // namespace zyl::mir
