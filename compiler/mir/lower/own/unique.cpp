// Unique ownership: a local that owns a value of a unique type has a
// `bool` flag, true while it still owns the value. A move clears it. The
// owner's drop marker waits in its block's defer scope beside the `defer`s,
// so every exit of the block (its end, `return`, a failure, `break`,
// `continue`) releases it in turn, dropping the value only where the flag is
// still true; each value is dropped once. While owned, the value is also on
// the unwind stack, so that a trap drops it too.
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

const std::string* uniq_flag_of(const Lower& lw, const std::string& key) {
    return lw.uniq.flags.find(lw.fn_name + "|" + key);
}

void uniq_flag(Lower& lw, const std::string& key) {
    lw.nvars++;
    std::string flag = "live#" + std::to_string(lw.nvars);
    lw.var_ty.set(flag, Ty::Bool());
    lw.uniq.flags.set(lw.fn_name + "|" + key, flag);
    lw.write_var(flag, lw.cur, lw.konst(1, Ty::Bool()));
}

// A binding that reads a field or an element, or a local that owns nothing
// (a borrowed parameter), borrows the value: its owner drops it.
bool uniq_borrows(Lower& lw, const ast::Expr& value) {
    using K = ast::Expr::Kind;
    if (value.kind() == K::Member || value.kind() == K::Index) return true;
    if (value.kind() != K::Name) return false;
    auto key = lw.lookup(std::get<ast::Expr::Name>(value.v).name);
    return key && !uniq_flag_of(lw, *key);
}

void uniq_declared(Lower& lw, const std::string& name, const ast::Expr* value) {
    if (lw.uniq_types.size() == 0 || lw.defers.empty()) return;
    if (value && uniq_borrows(lw, *value)) return;
    auto key = lw.lookup(name);
    if (!key) return;
    const Ty* t = lw.var_ty.find(*key);
    if (!t || !is_uniq(lw, *t)) return;
    uniq_flag(lw, *key);
    // A name bound in a scope that no block opened waits for the next block.
    if (lw.uniq.depths.empty() || lw.uniq.depths.back() != lw.scopes.size()) {
        lw.uniq.pending.push_back(*key);
        return;
    }
    lw.defers.back().push_back(drop_marker(*key));
    unwind_own(lw, *key);
}

// A `move` parameter (or `move self`) is owned by the body: released at
// every exit of the body.
void uniq_own_param(Lower& lw, const std::string& name) {
    auto key = lw.lookup(name);
    if (!key || !is_uniq(lw, lw.var_ty.get_or(*key, Ty::Unknown()))) return;
    uniq_flag(lw, *key);
    lw.uniq.pending.push_back(*key);
}

void uniq_release(Lower& lw, const std::string& key) {
    const std::string* flag = uniq_flag_of(lw, key);
    if (!flag) return;
    int64_t live = lw.read_var(*flag, lw.cur);
    int64_t held = lw.read_var(key, lw.cur);
    int64_t yes = lw.new_block(), next = lw.new_block();
    lw.branch(live, yes, {}, next, {});
    lw.seal(yes);
    lw.cur = yes;
    drop_call(lw, held, lw.var_ty.get_or(key, Ty::Unknown()));
    lw.jump(next, {});
    lw.seal(next);
    lw.cur = next;
}

void uniq_take(Lower& lw, const std::string& key, const std::string& flag) {
    lw.write_var(flag, lw.cur, lw.konst(0, Ty::Bool()));
    unwind_disarm(lw, key);
}

void uniq_move(Lower& lw, const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Name) return;
    auto key = lw.lookup(std::get<ast::Expr::Name>(e.v).name);
    if (!key) return;
    if (const std::string* flag = uniq_flag_of(lw, *key)) uniq_take(lw, *key, *flag);
}

void uniq_type(Lower& lw, const ast::Program& prog, const std::string& name, const std::string& key) {
    lw.uniq_types.add(key);
    for (const auto& f : prog.fns) {
        if (f.owner && f.owner->name == name && f.receiver && f.receiver->moved) lw.uniq.consuming.add(key + "." + f.name);
        std::string fk = f.owner ? prefix_name(f.owner->name, lw.prefix) + "." + f.name : lw.prefix + f.name;
        for (size_t i = 0; i < f.params.size(); i++)
            if (f.params[i].moved) lw.uniq.moving.add(fk + "#" + std::to_string(i));
    }
}

// A unique temporary lent to a parameter without `move` is dropped by the
// caller once the call is over; a `move` parameter takes it over.
bool uniq_lent(Lower& lw, const std::string& fn_key, size_t i, const ast::Arg& a, const Ty& p) {
    using K = ast::Expr::Kind;
    if (a.moved || !is_uniq(lw, p) || lw.uniq.moving.has(fn_key + "#" + std::to_string(i))) return false;
    K k = a.value.kind();
    return k != K::Name && k != K::Member && k != K::Index;
}

// A returned owner hands its value to the caller. A borrowed value (a
// parameter without `move`) or a part of a local stays its owner's:
// returning it would give the caller a second owner, so it is refused.
void uniq_return_value(Lower& lw, const ast::Expr& src) {
    using K = ast::Expr::Kind;
    const ast::Expr* root = &src;
    while (root->kind() == K::Member || root->kind() == K::Index)
        root = root->kind() == K::Member ? &*std::get<ast::Expr::Member>(root->v).recv
                                         : &*std::get<ast::Expr::Index>(root->v).recv;
    if (root->kind() == K::Name && !lw.in_rt) {
        const std::string& n = std::get<ast::Expr::Name>(root->v).name;
        auto key = lw.lookup(n);
        if (key && root != &src) {
            lw.problem(expr_pos(src), "a unique value inside `" + n + "` can't be returned: `" + n + "` still owns it");
            return;
        }
        if (key && !uniq_flag_of(lw, *key) && (lw.param_keys.has(*key) || n == "self")) {
            lw.problem(expr_pos(src),
                    "`" + n + "` is only borrowed here, so its unique value can't be returned; take it with `move`");
            return;
        }
    }
    uniq_move(lw, src);
}

// A `move self` method takes the receiver's value over.
void uniq_consume(Lower& lw, const std::string& method_key, const ast::Expr* recv) {
    if (recv && lw.uniq.consuming.has(method_key)) uniq_move(lw, *recv);
}

// x = v on an owner drops the old value (when still owned); x then owns v,
// which a trap drops as it would have dropped the old one.
void uniq_reassign(Lower& lw, const std::string& key, int64_t v) {
    if (!uniq_flag_of(lw, key)) return;
    unwind_disarm(lw, key);
    uniq_release(lw, key);
    uniq_flag(lw, key);
    unwind_own(lw, key, v);
}

void uniq_discard(Lower& lw, const ast::Expr& e, const OptVal& v) {
    if (!v || v->id < 0 || !is_uniq(lw, v->ty)) return;
    using K = ast::Expr::Kind;
    if (e.kind() == K::Name || e.kind() == K::Member || e.kind() == K::Index) return;
    drop_call(lw, v->id, v->ty);
}

// l[i] = v drops the element it overwrites; the checked read traps on an
// index out of range before anything is stored.
void uniq_drop_elem(Lower& lw, int64_t list, int64_t index, const Ty& et, const ast::Pos& pos) {
    if (!is_uniq(lw, et)) return;
    int64_t old = lw.checked(Opcode::Get, {list, index}, lw.bounds_site(pos), et);
    drop_call(lw, old, et);
}

// m[k] = v drops the value it overwrites, when k is present.
void uniq_drop_entry(Lower& lw, int64_t map, int64_t key, const Ty& vt) {
    if (!is_uniq(lw, vt)) return;
    int64_t e = lw.call("rt.map_find", {map, key}, Ty::Int());
    int64_t yes = lw.new_block(), next = lw.new_block();
    lw.branch(lw.op(Opcode::Ne, {e, lw.konst(0, Ty::Int())}, Ty::Bool()), yes, {}, next, {});
    lw.seal(yes);
    lw.cur = yes;
    drop_call(lw, entry_value(lw, e, vt), vt);
    lw.jump(next, {});
    lw.seal(next);
    lw.cur = next;
}

// ---- Unwinding ----

void unwind_own(Lower& lw, const std::string& key, int64_t v) {
    if (lw.in_rt || lw.unwind_counts.empty()) return;
    Ty t = lw.var_ty.get_or(key, Ty::Unknown());
    int64_t code = lw.emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, drop_fn(lw, t), -1), Ty::Int());
    int64_t handle = lw.call("rt.unwind_push", {code, v < 0 ? lw.read_var(key, lw.cur) : v}, Ty::Int());
    std::string hidden = "unwind#" + std::to_string(++lw.nvars);
    lw.var_ty.set(hidden, Ty::Int());
    lw.write_var(hidden, lw.cur, handle);
    lw.uniq.handles.set(lw.fn_name + "|" + key, hidden);
    lw.unwind_counts.back()++;
}

void unwind_disarm(Lower& lw, const std::string& key) {
    const std::string* hidden = lw.uniq.handles.find(lw.fn_name + "|" + key);
    if (!hidden || !lw.var_ty.has(*hidden)) return;
    lw.call("rt.unwind_disarm", {lw.read_var(*hidden, lw.cur)}, Ty::Unit());
}

}  // namespace zyl::mir
