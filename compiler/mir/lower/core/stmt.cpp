// Blocks and statements, and the value-copy rules of bindings and returns.
#include <tuple>
#include <functional>

#include "ast/limits.hpp"
#include "ast/walk.hpp"
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

// A path through a tree the parser accepts holds at most CHAIN_LIMIT
// operator and postfix links and, beside them, at most EXPR_DEPTH_LIMIT
// nested expressions, BLOCK_DEPTH_LIMIT nested blocks and HOLE_TOTAL_LIMIT
// nested holes. The lowering counts one level per expression and one per
// statement, so it spends at most two on each of those; four leaves a margin,
// and only a tree built by hand reaches the bound.
int64_t lower_depth_limit() {
    return ast::CHAIN_LIMIT + 4 * (ast::EXPR_DEPTH_LIMIT + ast::BLOCK_DEPTH_LIMIT + ast::HOLE_TOTAL_LIMIT);
}

bool names_var(const ast::Expr& e, const std::string& var, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    if (const auto* n = std::get_if<ast::Expr::Name>(&e.v); n && n->name == var) return true;
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return names_var(x, var, depth + 1); },
        [&](const ast::Stmt& x) { return names_var(x, var, depth + 1); });
}

bool names_var(const ast::Stmt& s, const std::string& var, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return names_var(x, var, depth + 1); },
        [&](const ast::Stmt& x) { return names_var(x, var, depth + 1); });
}

bool Lower::enter_nest(const ast::Pos& pos) {
    if (depth >= lower_depth_limit()) {
        if (!too_deep_seen)
            unsupported(pos, "code nested more than " + std::to_string(lower_depth_limit()) + " levels deep");
        too_deep_seen = true;
        broken = true;
        return false;
    }
    ++depth;
    return true;
}

std::optional<ast::Expr> final_expr(const ast::Stmt& s) {
    if (s.kind() == ast::Stmt::Kind::Eval) return std::get<ast::Stmt::Eval>(s.v).value;
    if (s.kind() == ast::Stmt::Kind::Handle) {
        const auto& h = std::get<ast::Stmt::Handle>(s.v);
        return ast::handle_expr(h.value, *h.otherwise);
    }
    return std::nullopt;
}

std::optional<ast::Expr> str_to_int_recv(Lower& lw, const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Method) return std::nullopt;
    const auto& m = std::get<ast::Expr::Method>(e.v);
    if (m.name != "to_int" || !m.args.empty()) return std::nullopt;
    // A `to_int` of another type (a struct's own method) is an ordinary call;
    // so is one of an operator's result, which is never a text (`+` joins
    // none) but may be a struct's, as `(a - b).to_int()` of big integers.
    auto rk = m.recv->kind();
    if (rk == ast::Expr::Kind::Binary || rk == ast::Expr::Kind::Unary) return std::nullopt;
    auto t = recv_ty(lw, *m.recv);
    if (t && t->tag != TyTag::Str && t->tag != TyTag::Unknown) return std::nullopt;
    // `o?.to_int() else d`: the `?` leaves for the `else`, whatever `to_int` is.
    if (receiver_try(lw, *m.recv)) return std::nullopt;
    if (auto key = method_key(lw, *m.recv, "to_int"); key && lw.sigs.has(*key)) return std::nullopt;
    return *m.recv;
}

ast::Pos stmt_pos(const ast::Stmt& s) {
    using K = ast::Stmt::Kind;
    switch (s.kind()) {
        case K::Let: return std::get<ast::Stmt::Let>(s.v).pos;
        case K::Assign: return std::get<ast::Stmt::Assign>(s.v).pos;
        case K::While: return std::get<ast::Stmt::While>(s.v).pos;
        case K::For: return std::get<ast::Stmt::For>(s.v).pos;
        case K::Break: return std::get<ast::Stmt::Break>(s.v).pos;
        case K::Continue: return std::get<ast::Stmt::Continue>(s.v).pos;
        case K::Return: return std::get<ast::Stmt::Return>(s.v).pos;
        case K::Eval: return expr_pos(std::get<ast::Stmt::Eval>(s.v).value);
        case K::Handle: return expr_pos(std::get<ast::Stmt::Handle>(s.v).value);
        case K::Defer: return std::get<ast::Stmt::Defer>(s.v).pos;
        case K::With: return std::get<ast::Stmt::With>(s.v).pos;
        case K::Unsafe: return std::get<ast::Stmt::Unsafe>(s.v).pos;
        case K::LetTuple: return std::get<ast::Stmt::LetTuple>(s.v).pos;
        case K::LocalFn: return std::get<ast::Stmt::LocalFn>(s.v).decl->pos;
        case K::Select: return std::get<ast::Stmt::Select>(s.v).pos;
    }
    return {};
}

bool is_place_expr(const ast::Expr& e) {
    auto k = e.kind();
    return k == ast::Expr::Kind::Name || k == ast::Expr::Kind::Member || k == ast::Expr::Kind::Index;
}

namespace {

// Whether some branch of an `if` or `match` ends with a place read; a bare
// name counts when `name_counts` says so. With lw, a name a `match` arm binds
// of a dying enum (dying_enum) is the arm's own and counts for nothing.
using NameCounts = std::function<bool(const std::string&)>;
bool place_tail(const ast::Expr& e, const NameCounts& name_counts, int64_t depth, Lower* lw = nullptr);

bool body_place_tail(const std::vector<ast::Stmt>& body, const NameCounts& name_counts, int64_t depth, Lower* lw) {
    if (body.empty()) return false;
    auto x = final_expr(body.back());
    return x && place_tail(*x, name_counts, depth + 1, lw);
}

// The names a pattern binds to the matched variant's own fields; not those
// of a value inside a field (another enum's, which others may hold too).
void pattern_binds(const ast::Pattern& p, std::vector<std::string>& out, int64_t depth) {
    if (depth > lower_depth_limit()) return;
    auto direct = [&](const std::vector<ast::Pattern>& fields) {
        for (const auto& f : fields)
            if (const auto* b = std::get_if<ast::Pattern::BindName>(&f.v)) out.push_back(b->name);
    };
    using K = ast::Pattern::Kind;
    switch (p.kind()) {
        case K::Variant: {
            const auto& v = std::get<ast::Pattern::Variant>(p.v);
            if (v.bindings)
                for (const auto& b : *v.bindings)
                    out.push_back(b.name);
            return;
        }
        case K::Alt:
            for (const auto& a : std::get<ast::Pattern::Alt>(p.v).alts)
                pattern_binds(a, out, depth + 1);
            return;
        case K::Nested: direct(std::get<ast::Pattern::Nested>(p.v).fields); return;
        case K::StructPat: direct(std::get<ast::Pattern::StructPat>(p.v).fields); return;
        default: return;
    }
}

bool place_tail(const ast::Expr& e, const NameCounts& name_counts, int64_t depth, Lower* lw) {
    if (depth > lower_depth_limit()) return true;
    switch (e.kind()) {
        case ast::Expr::Kind::Name: return name_counts(std::get<ast::Expr::Name>(e.v).name);
        case ast::Expr::Kind::Member:
        case ast::Expr::Kind::Index: return true;
        case ast::Expr::Kind::If: {
            const auto& i = std::get<ast::Expr::If>(e.v);
            for (const auto& b : i.branches)
                if (body_place_tail(b.body, name_counts, depth, lw)) return true;
            return i.els && body_place_tail(*i.els, name_counts, depth, lw);
        }
        case ast::Expr::Kind::Match: {
            const auto& m = std::get<ast::Expr::Match>(e.v);
            // Names can't be shadowed: an arm's tail naming what its pattern
            // binds names that binding, also inside a nested `if` or `match`.
            bool dies = lw && dying_enum(*lw, *m.scrutinee);
            for (const auto& a : m.arms) {
                std::vector<std::string> own;
                if (dies) pattern_binds(a.pat, own, 0);
                NameCounts counts = [&](const std::string& n) {
                    return std::find(own.begin(), own.end(), n) == own.end() && name_counts(n);
                };
                if (body_place_tail(a.body, own.empty() ? name_counts : counts, depth, lw)) return true;
            }
            return false;
        }
        // `x else y` and `x?` give what x or the fallback holds.
        case ast::Expr::Kind::OrElse: {
            const auto& o = std::get<ast::Expr::OrElse>(e.v);
            if (place_tail(*o.value, name_counts, depth + 1, lw)) return true;
            const auto* f = std::get_if<ast::Else::Fallback>(&o.otherwise->v);
            return f && place_tail(f->value, name_counts, depth + 1, lw);
        }
        case ast::Expr::Kind::Try: return place_tail(*std::get<ast::Expr::Try>(e.v).expr, name_counts, depth + 1, lw);
        // An element read out of a list or a map: `m.get(k)`, `xs.first()`.
        case ast::Expr::Kind::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            static const char* const reads[] = {"first", "last", "get", "get_or", "min", "max"};
            return std::find(std::begin(reads), std::end(reads), m.name) != std::end(reads) &&
                   place_tail(*m.recv, name_counts, depth + 1, lw);
        }
        default: return false;
    }
}

bool is_branching(const ast::Expr& e) { return e.kind() == ast::Expr::Kind::If || e.kind() == ast::Expr::Kind::Match; }

bool gives_inner(const ast::Expr& e) {
    return is_branching(e) || e.kind() == ast::Expr::Kind::OrElse || e.kind() == ast::Expr::Kind::Try;
}

}  // namespace

bool list_slice_expr(const Lower& lw, const ast::Expr& e, const Ty& t) {
    return lw.opts.on("freshslice") && t.tag == TyTag::List && e.kind() == ast::Expr::Kind::Index &&
           std::get<ast::Expr::Index>(e.v).index->kind() == ast::Expr::Kind::Range;
}

namespace {

// A value read from a variable, field or element, also through `?` and
// `else`.
bool aliases_place(const ast::Expr& e) {
    const ast::Expr* x = &e;
    while (true) {
        if (is_place_expr(*x)) return true;
        if (x->kind() == ast::Expr::Kind::Try) {
            x = &*std::get<ast::Expr::Try>(x->v).expr;
            continue;
        }
        if (x->kind() == ast::Expr::Kind::OrElse) {
            x = &*std::get<ast::Expr::OrElse>(x->v).value;
            continue;
        }
        return false;
    }
}

}  // namespace

std::optional<Val> Lower::lower_block(const std::vector<ast::Stmt>& body, bool value) {
    std::optional<Ty> tt = tail_ty;
    tail_ty.reset();
    bool decide = decide_tail;
    decide_tail = false;
    // A function body that returns nothing: an error value that ends it is
    // the function's failure.
    bool body_end = scopes.size() == 1 && fails;
    bool fn_tail = body_end && ret.is_unit();
    // The function's own statements: what follows the one lowered.
    bool top = scopes.size() == 1;
    auto rest_was = std::make_tuple(rest_body, rest_at, rest_fn);
    if (top) rest_body = &body, rest_fn = fn_name;
    push_scope();
    defer_enter(*this);
    Val result{NO_VALUE, Ty::Unit()};
    for (size_t i = 0; i < body.size(); i++) {
        // A binding of a getter's result reads the getter's place.
        LentScope lent_scope(*this);
        std::optional<ast::Stmt> lent;
        if (const auto* l = std::get_if<ast::Stmt::Let>(&body[i].v); l && !l->mutable_ && !l->otherwise)
            if (auto v = lent_chain(*this, l->value)) {
                lent = body[i];
                std::get<ast::Stmt::Let>(lent->v).value = std::move(*v);
            }
        const ast::Stmt& s = lent ? *lent : body[i];
        if (top) rest_at = i;
        // The statement's line is open while it is lowered (instr/instr.cpp).
        struct Open {
            std::vector<std::string>& open;
            size_t n;
            ~Open() { open.resize(n); }
        } opened{instr.open, instr.open.size()};
        if (done()) dead_block();
        if (size_t n = reversed_prefix(*this, body, i)) {
            i += n - 1;
            continue;
        }
        note_let_rest(*this, body, i, s);
        note_json_owner(*this, body, i);
        note_take_rest(*this, body, i);
        if (fork_stmt(*this, body, i)) continue;
        stmt_hooks_before(*this, s);
        if (fn_tail && i + 1 == body.size())
            if (auto e = final_expr(s); e && tail_error(*this, *e)) continue;
        if (value && i + 1 == body.size()) {
            if (auto e = final_expr(s)) {
                if (tail_error(*this, *e)) continue;
                if (body_end) note_tail_call(*this, *e);
                auto w = body_end ? passed_wait(*this, *e) : std::nullopt;
                auto r = lower_expr(w ? *w : *e, tt);
                result = r ? *r : Val{NO_VALUE, Ty::Unit()};
                // The block's value leaves with its owner.
                if (r && is_uniq(*this, r->ty)) uniq_move(*this, *e);
                continue;
            }
            if (s.kind() == ast::Stmt::Kind::Unsafe) {
                auto r = lower_block(std::get<ast::Stmt::Unsafe>(s.v).body, true);
                result = r ? *r : Val{NO_VALUE, Ty::Unit()};
                continue;
            }
        }
        bool kept = note_kept_record(*this, body, i, s);
        lower_stmt(s);
        if (kept) {
            lend_args = nullptr;
            kept_record_bound(*this, std::get<ast::Stmt::Let>(s.v).name);
        }
        stmt_hook_after(*this, s);
    }
    defer_exit(*this);
    end_scope_exits(*this, body);
    if (decide && value && !body.empty()) {
        if (auto e = final_expr(body.back()); e && e->kind() == ast::Expr::Kind::Name) {
            auto key = lookup(std::get<ast::Expr::Name>(e->v).name);
            tail_name_copies = !key || param_keys.has(*key);
        } else if (e && e->kind() == ast::Expr::Kind::Member) {
            tail_field_moves = returns_own_field(*this, *e, body);
        }
    }
    pop_scope();
    unpin_scope(*this);
    if (top) std::tie(rest_body, rest_at, rest_fn) = rest_was;
    if (result.id == NO_VALUE) return std::nullopt;
    return result;
}

void Lower::lower_stmt(const ast::Stmt& s) {
    if (!enter_nest(stmt_pos(s))) return;
    using K = ast::Stmt::Kind;
    switch (s.kind()) {
        case K::Let: lower_let(std::get<ast::Stmt::Let>(s.v)); break;
        case K::Assign: {
            const auto& a = std::get<ast::Stmt::Assign>(s.v);
            lower_assign(*this, *a.target, a.op, a.value, a.pos);
            break;
        }
        case K::While: {
            const auto& w = std::get<ast::Stmt::While>(s.v);
            lower_while(*this, w.cond, w.body, w.pos);
            break;
        }
        case K::For: {
            const auto& f = std::get<ast::Stmt::For>(s.v);
            std::string key = ast::place_text(path, f.pos);
            if (f.is_par || auto_par.count(key)) {
                // A `for mut`, written `par` or found independent by the
                // analysis, runs in order: its iterations touch only their
                // own elements, so the order doesn't show.
                if (f.mutable_)
                    lower_for(*this, f.var, *f.iter, f.body, true, f.pos);
                else
                    lower_par_for(*this, f, !f.is_par);
                break;
            }
            if (f.mutable_)
                lower_for(*this, f.var, *f.iter, f.body, true, f.pos);
            else
                lower_for_lent(*this, f);
            break;
        }
        case K::Break: {
            const auto& b = std::get<ast::Stmt::Break>(s.v);
            lower_leave(b.pos, b.target, true);
            break;
        }
        case K::Continue: {
            const auto& c = std::get<ast::Stmt::Continue>(s.v);
            lower_leave(c.pos, c.target, false);
            break;
        }
        case K::Return: lower_return(std::get<ast::Stmt::Return>(s.v)); break;
        case K::Eval:
            if (!lower_pop_stmt(*this, std::get<ast::Stmt::Eval>(s.v).value)) {
                const ast::Expr& x = std::get<ast::Stmt::Eval>(s.v).value;
                uniq_discard(*this, x, lower_expr(x, Ty::Unit()));
            }
            break;
        case K::Handle: {
            const auto& h = std::get<ast::Stmt::Handle>(s.v);
            lower_handle(*this, h.value, *h.otherwise);
            break;
        }
        case K::Defer: defer_note(*this, std::get<ast::Stmt::Defer>(s.v)); break;
        case K::With: lower_with(*this, std::get<ast::Stmt::With>(s.v)); break;
        case K::Unsafe: lower_block(std::get<ast::Stmt::Unsafe>(s.v).body, false); break;
        case K::LetTuple: lower_let_tuple(*this, std::get<ast::Stmt::LetTuple>(s.v)); break;
        case K::LocalFn: lower_local_fn(*this, *std::get<ast::Stmt::LocalFn>(s.v).decl); break;
        case K::Select: lower_select(*this, std::get<ast::Stmt::Select>(s.v)); break;
    }
    leave_nest();
}

void Lower::lower_let(const ast::Stmt::Let& s) {
    if (s.value.kind() == ast::Expr::Kind::Unary && std::get<ast::Expr::Unary>(s.value.v).op == ast::UnOp::Spawn) {
        lower_spawn_let(*this, s.name, s.pos, s.value);
        return;
    }
    if (s.otherwise) {
        lower_let_else(s.name, s.pos, s.value, *s.otherwise);
        if (auto key = lookup(s.name)) note_handle_get(*this, *key, s.value);
        return;
    }
    auto v = lower_value(s.value, std::nullopt);
    if (!v) {
        declare(s.name, Ty::Unknown(), -1);
        return;
    }
    end_called_group(*this, s.value, *v);
    // A pair walk's value read where it lies (collections/map.cpp): the
    // map stays its owner.
    if (const auto* m = std::get_if<ast::Expr::Method>(&s.value.v); m && m->name == "#lent") {
        std::string key = declare(s.name, v->ty, v->id);
        param_keys.add(key);
        note_read_only(*this, key);
        stable.add(fn_name + "|" + key);
        return;
    }
    // Every binding of a place copies; a copy whose source is not read
    // again becomes a move at the end of the function.
    if (bind_shared(*this, s, *v) || bind_temp_field(*this, s, *v)) {
        if (auto key = lookup(s.name)) note_handle_let(*this, *key, s.value);
        uniq_declared(*this, s.name, &s.value);
        return;
    }
    // A place the block stores into again gives its value up.
    bool take = (s.value.kind() == ast::Expr::Kind::Member || s.value.kind() == ast::Expr::Kind::Index) &&
                takes_place(*this, s.value);
    int64_t copied = take ? v->id : copy_if_place(s.value, *v);
    std::string key = declare(s.name, v->ty, copied);
    note_handle_list(*this, key, v->id);
    note_handle_let(*this, key, s.value);
    if (!s.mutable_) note_read_only(*this, key);
    // One its block only rebinds whole may come to hold others' storage.
    if (!s.mutable_ || take || !rebind_fresh(*this, key, s.value, v->ty)) {
        note_owned_let(*this, key, s.mutable_, v->ty);
        note_let_move(*this, s.name, s.value, *v);
    }
    json_owner_declared(*this, s, key);
    uniq_declared(*this, s.name, &s.value);
}

void Lower::lower_return(const ast::Stmt::Return& s) {
    if (auto w = s.value ? passed_wait(*this, *s.value) : std::nullopt) {
        ast::Stmt::Return tried = s;
        tried.value = std::move(*w);
        return lower_return(tried);
    }
    if (lower_fail_return(*this, s.value, s.pos)) return;
    if (!s.value && !ret.is_unit() && !ret.is_unknown()) {
        problems.push_back(Problem{RULE_RETURN_VALUE, s.pos,
                                   "this function returns `" + ret.name() + "`, so `return` needs a value"});
        finish(unreachable_term());
        return;
    }
    if (!s.value) {
        defer_all(*this);
        check_ensures(*this, -1, s.pos);
        finish(return_of(-1));
        return;
    }
    if (ret.is_unit()) {
        lower_expr(*s.value, Ty::Unit());
        defer_all(*this);
        check_ensures(*this, -1, s.pos);
        finish(return_of(-1));
        return;
    }
    auto v = lower_value(*s.value, ret);
    if (!v) return;
    if (raise_returned_text(*this, *v, s.pos)) return;
    int64_t id = returned(*s.value, *v, ret, s.pos, !returns_own_field(*this, *s.value, {}));
    defer_all(*this);
    check_ensures(*this, id, s.pos);
    finish(return_of(id));
}

void Lower::lower_let_else(const std::string& name, const ast::Pos& pos, const ast::Expr& value,
                           const ast::Else& otherwise) {
    if (auto recv = str_to_int_recv(*this, value)) {
        auto v = lower_str_to_int_else(*recv, otherwise, pos);
        if (v)
            declare(name, v->ty, v->id);
        else
            declare(name, Ty::Unknown(), -1);
        return;
    }
    // The element a read gives is copied for the binding.
    auto owns = [&](const OptVal& v, const std::string& key) {
        if (v) note_else_owner(*this, key, otherwise, v->ty);
    };
    // A record read out of a mutex's storage is the binding's own.
    bool share = get_marked(*this, value) && !with_copied(value);
    if (is_get_else(*this, value)) {
        auto v = lower_get_else(*this, value, otherwise, pos, share);
        std::string key = declare(name, v ? v->ty : Ty::Unknown(), v ? v->id : -1);
        if (share && v && share_got(*this, value, key, v->ty)) return;
        if (std::get<ast::Expr::Method>(value.v).name == "get") owns(v, key);
        return;
    }
    OptVal got;
    if (list_or_else(*this, value, otherwise, pos, got, share)) {
        std::string key = declare(name, got ? got->ty : Ty::Unknown(), got ? got->id : -1);
        if (share && got && share_got(*this, value, key, got->ty)) return;
        if (std::get<ast::Expr::Method>(value.v).name != "pop") owns(got, key);
        // A popped element leaves the list: the binding owns it. The other
        // reads leave it in the list, which stays its owner.
        if (std::get<ast::Expr::Method>(value.v).name == "pop") uniq_declared(*this, name, &value);
        return;
    }
    lower_bind_else(*this, name, pos, value, otherwise);
    uniq_declared(*this, name, &value);
}

OptVal Lower::lower_str_to_int_else(const ast::Expr& recv, const ast::Else& otherwise, const ast::Pos& pos) {
    int64_t bad = new_block();
    auto r = lower_value(recv, Ty::Str());
    if (!r) return std::nullopt;
    if (r->ty.tag != TyTag::Str) {
        problem(pos, "`.to_int()` on `" + r->ty.name() + "`");
        return std::nullopt;
    }
    int64_t n = call("rt.str_to_int", {r->id}, Ty::Int());
    int64_t ok = call("rt.parse_ok", {}, Ty::Bool());
    int64_t join = new_block();
    int64_t p = new_value(Ty::Int(), "");
    blocks[join].params.push_back(p);
    branch(ok, join, {n}, bad, {});
    seal(bad);
    cur = bad;
    else_path(otherwise, Ty::Int(), join, pos);
    seal(join);
    cur = join;
    return Val{p, Ty::Int()};
}

// The path of an `else` part: a fallback value to join, a statement that
// leaves (`break` and `continue` leave into a fresh unreachable block), or
// the handler of an error.
void Lower::else_path(const ast::Else& otherwise, const Ty& t, int64_t join, const ast::Pos& pos) {
    switch (otherwise.kind()) {
        case ast::Else::Kind::Fallback:
            fallback_jump(std::get<ast::Else::Fallback>(otherwise.v).value, t, join, pos);
            break;
        case ast::Else::Kind::Leave: {
            int64_t from = cur;
            lower_stmt(*std::get<ast::Else::Leave>(otherwise.v).stmt);
            if (!done() && cur == from) problem(pos, "this `else` must leave: `return`, `break` or `continue`");
            break;
        }
        case ast::Else::Kind::Handler: handler_jump(*this, std::get<ast::Else::Handler>(otherwise.v), t, join); break;
    }
}

void Lower::fallback_jump(const ast::Expr& x, const Ty& t, int64_t join, const ast::Pos& pos) {
    auto v = lower_expr(x, t);
    if (!v || done()) return;
    if (v->id < 0) {
        problem(expr_pos(x), "this expression has no value");
        return;
    }
    jump(join, {convert(Val{fallback_copy(*this, x, *v), v->ty}, t, pos)});
}

// A fallback read from a place is copied as a binding of it would be.
int64_t fallback_copy(Lower& lw, const ast::Expr& x, const Val& v) {
    if (aliases_place(x) || place_tail(x, [](const std::string&) { return true; }, 0, &lw)) return own_copy(lw, v);
    return v.id;
}

int64_t handler_copy(Lower& lw, const std::vector<ast::Stmt>& body, const Val& v) {
    auto tail = body.empty() ? std::nullopt : final_expr(body.back());
    return tail ? fallback_copy(lw, *tail, v) : v.id;
}

bool gives_place(const ast::Expr& e) {
    return aliases_place(e) || (gives_inner(e) && place_tail(e, [](const std::string&) { return true; }, 0));
}

int64_t Lower::copy_if_place(const ast::Expr& src, const Val& v) {
    if (is_uniq(*this, v.ty)) {
        uniq_move(*this, src);
        return v.id;
    }
    if (reads_element(*this, src)) return own_copy(*this, v);
    // An optional record or list that a branch reads from a place is copied
    // as the value alone would be (`if k then xs[0] else none`).
    // So is one an `else` gives (`(if k then m.get(1) else none) else d`).
    bool branching = is_branching(src) || src.kind() == ast::Expr::Kind::OrElse;
    if (v.ty.tag == TyTag::Opt && is_shared_ty(v.ty.t()) && !is_uniq(*this, v.ty.t()) && branching &&
        place_tail(src, [](const std::string&) { return true; }, 0, this))
        return copy_present(*this, v);
    if (!is_shared_ty(v.ty) || list_slice_expr(*this, src, v.ty) || stores_taken(*this, src)) return v.id;
    if (branching && place_tail(src, [](const std::string&) { return true; }, 0, this)) return copy_value(*this, v);
    if (aliases_place(src)) {
        int64_t copied = copy_value(*this, v);
        note_copy(*this, src, v.id, copied);
        return copied;
    }
    return v.id;
}

// A value read from a place is copied as its own type, then converted to
// the type of where it is stored (an `any`, an optional, a float).
int64_t Lower::stored_value(const ast::Expr& src, const Val& v, const Ty& t, const ast::Pos& pos) {
    return convert(Val{copy_if_place(src, v), v.ty}, t, pos);
}

int64_t Lower::returned(const ast::Expr& src, const Val& v, const Ty& ret, const ast::Pos& pos, bool copy,
                        std::optional<bool> name_copies) {
    // A record made `any` is copied by its box; a copy of the box made as
    // the record's would read the box as the record.
    bool boxed = ret.tag == TyTag::Any && v.ty.tag != TyTag::Any;
    int64_t id = copy && !boxed ? return_copy(src, v, name_copies) : v.id;
    return convert(Val{id, v.ty}, ret, pos);
}

// A runtime function hands back the list word it computed: rt.list_copy
// itself ends by returning its fresh list.
int64_t Lower::return_copy(const ast::Expr& src, const Val& v, std::optional<bool> name_copies_known) {
    if (is_uniq(*this, v.ty)) {
        uniq_return_value(*this, src);
        return v.id;
    }
    // An optional list or record read from a place is copied as the value
    // alone would be: the caller owns what it gets back.
    bool opt = v.ty.tag == TyTag::Opt && is_shared_ty(v.ty.t()) && !is_uniq(*this, v.ty.t());
    if ((!is_shared_ty(v.ty) && !opt) || in_rt) return v.id;
    if (reads_element(*this, src)) return own_copy(*this, v);
    auto copy = [&] { return opt ? copy_present(*this, v) : copy_value(*this, v); };
    auto name_copies = [&](const std::string& name) {
        auto key = lookup(name);
        return !key || param_keys.has(*key);
    };
    if (src.kind() == ast::Expr::Kind::Name) {
        bool copies = name_copies_known ? *name_copies_known : name_copies(std::get<ast::Expr::Name>(src.v).name);
        return copies ? copy() : v.id;
    }
    if (list_slice_expr(*this, src, v.ty)) return v.id;
    if (src.kind() == ast::Expr::Kind::Member || src.kind() == ast::Expr::Kind::Index) return copy();
    if (gives_inner(src) && place_tail(src, name_copies, 0, this)) return copy();
    return v.id;
}

int64_t Lower::copy_list(const Val& v) {
    if (auto c = flat_copy_plain(*this, v)) return *c;
    int64_t levels = 0;
    Ty inner = v.ty.tag == TyTag::List ? v.ty.e() : Ty::Unknown();
    while (inner.tag == TyTag::List) {
        levels++;
        inner = inner.e();
    }
    int64_t size = konst(inner.elem_bytes(), Ty::Int());
    if (levels == 0) return call("rt.list_copy", {v.id, size}, v.ty);
    int64_t d = konst(levels, Ty::Int());
    return call("rt.list_copy_deep", {v.id, d, size}, v.ty);
}

void Lower::lower_leave(const ast::Pos& pos, const std::optional<ast::Pos>& target, bool is_break) {
    const LoopRec* rec = nullptr;
    size_t at = 0;
    for (size_t k = loops.size(); k-- > 0;) {
        if (!target || loops[k].pos == *target) {
            rec = &loops[k];
            at = k;
            break;
        }
    }
    if (!rec) {
        unsupported(pos, is_break ? "`break` outside a loop" : "`continue` outside a loop");
        return;
    }
    defer_loop_exit_to(*this, (int64_t)at + 1);
    unwind_loop_to(*this, (int64_t)at + 1);
    jump(is_break ? rec->exit : rec->cont, {});
    dead_block();
}

}  // namespace zyl::mir
