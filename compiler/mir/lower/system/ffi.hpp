#pragma once
// Calls into C and C callbacks: the bodies of `extern c fn` declarations,
// the C calls lowered at their call site (variadic functions, callback
// parameters), the struct-capable path through "rt.ffi_cs", and the "cb#"
// functions that C calls back.
#include <optional>
#include <string>

#include "mir/lower/system/ffi_names.hpp"
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Bindings one program may take; indexes run from 0 below this.
inline constexpr int64_t FFI_BINDINGS = 4096;
// The name prefix of a generated callback function.
inline const char* const CB_PREFIX = "cb#";

std::optional<std::string> c_sized_code(IntKind k);
std::optional<std::string> c_code(Lower& lw, const Ty& t);
bool cs_needed(const Sig& s);

// The body of a function declared without one.
void lower_extern_body(Lower& lw, const ast::FnDecl& f, const std::string& name, const Ids& ps);
void lower_extern_dyn(Lower& lw, const ast::FnDecl& f, const std::string& name, const Ids& ps);
void extern_cs_body(Lower& lw, const ast::FnDecl& f, const std::string& name, const Ids& ps, const Sig& s);

// C calls (system/ffi.cpp).
int64_t ffi_bound(Lower& lw, const std::optional<std::string>& lib, const std::string& name, const ast::Pos& pos);
void ffi_trap(Lower& lw, const std::string& rule, int64_t msg, const ast::Pos& pos);
bool is_variadic_c(Lower& lw, const std::string& key);
bool needs_c_call(Lower& lw, const std::string& key);
// The first call of `main` in a program that calls C: under grants that
// don't accept C (rt.pol_c_calls) the program ends before anything runs.
inline constexpr const char* C_GUARD = "rt.pol_c_calls";
void call_c_guard(Lower& lw);
OptVal lower_variadic(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                      const ast::Pos& npos);
OptVal cs_call(Lower& lw, int64_t addr, const Sig& s, const Ids& vs, const ast::Pos& pos);
int64_t from_c(Lower& lw, int64_t v, const Ty& t);

// C callbacks (system/ffi_cb.cpp).
std::optional<int64_t> cb_value(Lower& lw, const std::string& name, const ast::Pos& pos);
OptVal cb_arg(Lower& lw, const ast::Expr& e);
void lower_cb_body(Lower& lw, const ast::FnDecl& f, const std::string& name, const Ids& ps);

}  // namespace zyl::mir
