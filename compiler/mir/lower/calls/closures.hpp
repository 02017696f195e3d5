#pragma once
// Function values, closures, nested functions, and list methods that take a function.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// A variable a nested function captures, and its value when captured.
struct Capture {
    std::string name;
    Ty ty = Ty::Unknown();
    int64_t val = -1;
};

// The keys of a `by:` argument: the list length, the key list and its type.
struct Keys {
    int64_t len = -1;
    int64_t list = -1;
    Ty ty = Ty::Int();
    int64_t width = 1;  // words a key: a tuple key of whole numbers and texts lies in the list word by word
    int64_t texts = 0;  // the bits of the words that are texts
};

FnState save_fn(Lower& lw);
void restore_fn(Lower& lw, FnState& s);
Ids begin_nested(Lower& lw, const std::string& name, const Ty& result, const std::vector<Ty>& params, bool can_fail);
void settle_zeros(Lower& lw, const Ty& r);
bool raises_error(const Lower& lw);
// A closure literal `lit` may hold a local's storage (capture_shares).
std::optional<std::vector<Capture>> captures_of(Lower& lw, const OrderedSet& free, const OrderedSet& skip, bool copy = true,
                                                const ast::Expr::Closure* lit = nullptr);
Val closure_object(Lower& lw, const std::string& name, const std::vector<Capture>& caps, const Ty& t);
void load_captures(Lower& lw, int64_t env, const std::vector<Capture>& caps);
bool nested_made(Lower& lw, const std::string& name, const ast::Pos& pos, size_t before);
OptVal lower_closure_lit(Lower& lw, const ast::Expr::Closure& c, const std::optional<Ty>& want);
void lower_local_fn(Lower& lw, const ast::FnDecl& decl);
OptVal fn_name_value(Lower& lw, const std::string& name, const ast::Pos& pos);
// A function as a value by its full key (a module's `geo.twice`), shown as name.
OptVal fn_key_value(Lower& lw, const std::string& key, const std::string& name, const ast::Pos& pos);
OptVal icall_vals(Lower& lw, const Val& f, const Ids& args, const ast::Pos& pos);
void count_loop(Lower& lw, int64_t n, const std::function<void(int64_t)>& body);
OptVal apply_elem(Lower& lw, const ast::Expr& fn, const Val& x, const std::optional<Ty>& want, const ast::Pos& pos);
OptVal lower_list_fn(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);
OptVal lower_group_by(Lower& lw, const Val& r, const ast::Expr& fn, const ast::Pos& pos);
int64_t key_lt(Lower& lw, const Ty& kt);
int64_t group_table(Lower& lw, const std::string& tbl, const Ty& mt);
OptVal lower_sorted(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);
std::optional<Keys> collect_keys(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                                 const ast::Pos& pos);
OptVal found_elem(Lower& lw, const Val& r, int64_t idx, bool copy, const ast::Pos& pos);
Val found_or_none(Lower& lw, int64_t idx, const Ty& ot, const ast::Pos& pos, const std::function<Val()>& found_val);
OptVal lower_extreme_by(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                        const ast::Pos& pos);
Ids icall_head(Lower& lw, const Val& f);
OptVal call_fn_value(Lower& lw, const Val& f, const std::vector<ast::Arg>& args, const ast::Pos& pos);

}  // namespace zyl::mir
