#pragma once
// Optionals and errors: fallible calls, propagation, error unions and their
// matches, `else` handlers, inferred error types.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// The test of `else`: the value, whether it is present or the call did not
// fail, whether it is an optional, and the error type of a fallible call.
struct Maybe {
    Val val;
    int64_t ok = -1;
    bool opt = false;
    Ty err = Ty::Unknown();
};

struct UnionMember {
    std::string key;
    std::string variant;  // empty when the pattern names the whole type
};

void note_failure(Lower& lw, const Ty& e);
void restart_sets(Lower& lw, bool final);
void settle_inferred(Lower& lw, const std::vector<Source>& srcs, int64_t n);
void note_generic_errs(Lower& lw, const ast::FnDecl& f, const std::string& key);
bool infers_errors(Lower& lw, const ast::TypeRef& r);
std::optional<Ty> callee_fn_ty(Lower& lw, const ast::Expr& callee);
std::optional<Ty> fn_item_ty(Lower& lw, const ast::Expr& e);
Val some(Lower& lw, const Val& v);
Val unwrap(Lower& lw, const Val& v);
int64_t zero_of(Lower& lw, const Ty& t);
OptVal out_opt_list(Lower& lw, const Val& v, const ast::Pos& pos);
OptVal lower_none_cmp(Lower& lw, ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos);
bool left_since(const Lower& lw, int64_t b);
std::optional<int64_t> assign_open_opt(Lower& lw, const ast::Expr& target, const ast::Expr& value, const Ty& ty,
                                       const ast::Pos& pos);
int64_t failure_flag(Lower& lw);
int64_t trace_line(Lower& lw, const ast::Pos& pos);
void add_context(Lower& lw, const ast::Expr* context);
void return_zero(Lower& lw);
Val propagate_result(Lower& lw, const Val& v, const ast::Expr* context, const ast::Pos& pos);
bool lower_fail_return(Lower& lw, const ast::OptBox<ast::Expr>& value, const ast::Pos& pos);
bool return_fallible_call(Lower& lw, const ast::Expr& e);
bool tail_error(Lower& lw, const ast::Expr& e);
void note_tail_call(Lower& lw, const ast::Expr& e);
std::optional<ast::Expr> passed_wait(Lower& lw, const ast::Expr& e);
OptVal lower_try(Lower& lw, const ast::Expr::Try& t);
void note_std_errors(Lower& lw, const ast::Program& prog);
bool is_error_name(Lower& lw, const std::string& name);
bool is_error_ty(const Lower& lw, const Ty& t);
bool is_error_variant(Lower& lw, const std::string& n);
bool is_error_expr(Lower& lw, const ast::Expr& e);
bool error_call(Lower& lw, const ast::Expr& callee);
bool names_error_type(Lower& lw, const ast::Expr& e);
bool module_error_type(Lower& lw, const ast::Expr& r, const std::string& name);
bool returns_error(const Lower& lw, const Sig* s);
std::string resolve_fn_key(Lower& lw, const std::string& n);
// at is the name's position, where the check may have told which of two
// methods of that name the call runs.
std::optional<std::string> method_key(Lower& lw, const ast::Expr& recv, const std::string& m, ast::Pos at = {});
std::optional<Ty> held_ty(Lower& lw, const ast::Expr& e);
std::optional<Ty> result_ty_of(Lower& lw, const ast::Expr& e);
std::optional<Ty> static_ty(Lower& lw, const ast::Expr& e);
bool fallible_call(Lower& lw, const ast::Expr& e);
Ty call_error_ty(Lower& lw, const ast::Expr& e);
std::optional<std::string> generic_method_owner(Lower& lw, const ast::Expr& recv);
bool generic_method_fails(Lower& lw, const ast::Expr& recv, const std::string& name);
// The generic type a record literal builds, `Box[int](v: 1)`, `Box(v: 1)` or
// `geo.Box(v: 1)`, or a variant of a generic enum, `Mb.Just(3)`, whose
// method is called on the new value.
std::optional<std::string> literal_generic_owner(Lower& lw, const ast::Expr& recv);
Ty error_ty_of(Lower& lw, const ast::TypeRef& r);
std::optional<Ty> ok_ty_of(Lower& lw, const ast::TypeRef& r);
OptVal field_text(Lower& lw, const Ty& t, int64_t f);
bool put_field_text(Lower& lw, int64_t b, const Ty& t, int64_t f, const ast::Pos& pos);
bool put_fields(Lower& lw, int64_t b, const std::string& head, const std::vector<std::pair<std::string, Ty>>& slots,
                int64_t obj, int64_t skip, const ast::Pos& pos);

// The display text of a struct or enum value; none for other types and
// for a type whose text would contain itself.
std::optional<int64_t> display_call(Lower& lw, const Val& v, const ast::Pos& pos);
// The message of the prelude's `Cancelled` and `Absent`, which show as it.
std::optional<std::string> fixed_error_text(const Ty& t);
std::optional<int64_t> default_text(Lower& lw, const std::string& k, const Val& v, const ast::Pos& pos);
// The same texts appended to the builder b; false when a part has none.
bool put_display(Lower& lw, int64_t b, const Val& v, const ast::Pos& pos);
bool put_default_text(Lower& lw, int64_t b, const std::string& k, const Val& v, const ast::Pos& pos);
void register_err_tag(Lower& lw, const std::string& key, const ast::Pos& pos);
void set_err_tag(Lower& lw, const Ty& t);
void bind_union_error(Lower& lw, const std::string& n);
void bind_error(Lower& lw, const std::string& name, const Ty& t);
std::optional<std::string> union_scrutinee(const Lower& lw, const ast::Expr& e);
std::optional<std::string> member_key(Lower& lw, const std::string& name);
std::optional<UnionMember> union_member(Lower& lw, const ast::Pattern& pat);
Ty member_ty(const Lower& lw, const std::string& key);
OptVal member_value(Lower& lw, const std::string& n, const std::string& key);
bool union_test(Lower& lw, const std::string& n, const ast::Pattern& pat, int64_t tag, int64_t yes, int64_t no);
void union_bind(Lower& lw, const std::string& n, const ast::Pattern& pat);
OptVal lower_union_match(Lower& lw, const std::string& n, const std::vector<ast::Arm>& arms, const ast::Pos& pos,
                         const std::optional<Ty>& want);
std::optional<Maybe> lower_maybe(Lower& lw, const ast::Expr& e);
OptVal lower_or_else(Lower& lw, const ast::Expr::OrElse& o);
OptVal lower_else(Lower& lw, const ast::Expr& e, const ast::Else& otherwise, const ast::Pos& pos);
OptVal else_part(Lower& lw, const ast::Else& otherwise, bool opt, const Ty& err, int64_t join, int64_t r, const Ty& t,
                 const ast::Pos& pos);
bool receiver_try(Lower& lw, const ast::Expr& e);
bool chain_try(Lower& lw, const ast::Expr& e);
OptVal lower_else_chain(Lower& lw, const ast::Expr& e, const ast::Else& otherwise, const ast::Pos& pos);
void lower_bind_else(Lower& lw, const std::string& name, const ast::Pos& pos, const ast::Expr& value,
                     const ast::Else& otherwise);
void lower_handle(Lower& lw, const ast::Expr& value, const ast::Else& otherwise);
void handler_jump(Lower& lw, const ast::Else::Handler& h, const Ty& want, int64_t join);

// Text failures (errors/failconv.cpp).
std::optional<std::vector<ast::TypeRef>> declared_errors(Lower& lw);
std::optional<std::vector<int64_t>> fail_union_tags(Lower& lw);
bool fails_with_str(Lower& lw);
void text_to_fail(Lower& lw);
bool str_error_return(Lower& lw, const ast::Expr& e, const ast::Pos& pos);
bool raise_returned_text(Lower& lw, const Val& v, const ast::Pos& pos);
bool absent_as_text(Lower& lw, const ast::Expr* context, const ast::Pos& pos);
void else_part(Lower& lw, const ast::Else& els, const Ty& t, int64_t join, const ast::Pos& pos);
int64_t convert_opt(Lower& lw, const Val& v, const Ty& want, const ast::Pos& pos);
OptVal out_opt(Lower& lw, const Val& v, const ast::Pos& pos);

// Error types (errors/err.cpp, errors/errmatch.cpp): the `ToStr` methods of
// error types belong to the type; the tag of an error type's key.
// None when no unit has such a method, so the units are used as they are.
void with_error_owners(std::vector<Source>& units);
bool is_error_impl(const ast::Program& prog, const ast::ImplDecl& i);
int64_t err_tag_hash(const std::string& name);
bool is_main_text_fail(const ast::FnDecl& f);
// Whether two inferred error sets hold the same types (errors/infer_errs.cpp).
bool same_sets(const OrderedMap<std::string, Ty>& a, const OrderedMap<std::string, Ty>& b);

}  // namespace zyl::mir
