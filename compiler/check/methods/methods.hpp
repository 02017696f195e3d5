#pragma once
// Method calls: a head name (a type, `bytes`, `char`) before the dot, else a
// receiver value whose candidates are its built-in methods, its own methods
// and the methods of traits; a name that matches nothing is reported with
// help of its own.
#include "check/checker.hpp"

namespace zyl::check {

// Method calls and the help for unknown methods.
Ty method_call(Checker& c, const ast::Expr::Method& m, const std::optional<Ty>& want);
std::string type_name_of(const Checker& c, const Ty& t);
bool std_declared(const Checker& c, const Ty& t);
bool names_module_or_kind(const Checker& c, const std::string& head);
bool impl_has_fn(const Checker& c, const std::string& type, const std::string& name);
bool is_distinct_type(const Checker& c, const TypeDef& d);
Ty inherent_call(Checker& c, int64_t f, const ast::Expr& recv, const Ty& rt, const std::string& name, ast::Pos at,
                 const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
Ty associated(Checker& c, const TypeDef& d, const std::optional<std::vector<Bind>>& given, const std::string& name, ast::Pos at,
              const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
Ty bytes_assoc(Checker& c, const std::string& name, ast::Pos at, const std::vector<ast::Arg>& args);
bool chain_reported(const Checker& c, ast::Pos at);
std::optional<std::vector<fix::Edit>> free_call_edits(const Checker& c, const Ty& rt, const std::string& name, ast::Pos at);
std::vector<std::string> known_methods(const Checker& c, const Ty& rt);
// `r.unwrap_or(d)` on a failable r: err.use.1 with the `r else d` fix.
bool failable_fallback(Checker& c, const Ty& rt, const std::string& name, ast::Pos at, const ast::Expr& recv,
                       const std::vector<ast::Arg>& args);
// `r.unwrap()`, `r.is_ok()` on a failable r whose value has no such method.
bool failable_result_method(Checker& c, const Ty& rt, const std::string& name, ast::Pos at, const ast::Expr& recv,
                            const std::vector<ast::Arg>& args);
void no_method(Checker& c, const Ty& rt, const std::string& name, ast::Pos at, const ast::Expr& recv, bool swapped_join,
               const std::vector<ast::Arg>& args);
// The operator that a bit method's call was written with (`a ^ b` is the
// call `a.bit_xor(b)`, `a ^= b` gives "^="), or "" for a call written with
// the method's name.
std::string bit_operator(const Checker& c, const std::string& name, ast::Pos at, const ast::Expr& recv,
                         const std::vector<ast::Arg>& args);
// Whether a call with `argc` arguments fits the signature's parameter count.
bool sig_takes(const Sig& s, int64_t argc);
// Why the call's arguments don't fit the signature (their count, or a label
// that names no parameter); empty when they fit.
std::string sig_misfit(const Sig& s, const std::vector<ast::Arg>& args);
// The did-you-mean of a callee renamed to `near`: the rename as a fix when
// the call's arguments fit it, else the name as a hint only.
Diag rename_or_hint(const Diag& d, const std::string& name, const std::string& near, bool fits, int64_t argc);
Diag rename_or_hint(const Diag& d, const std::string& name, const std::string& near, const std::string& misfit);
void type_args_after_error(Checker& c, const std::vector<ast::Arg>& args);

}  // namespace zyl::check
