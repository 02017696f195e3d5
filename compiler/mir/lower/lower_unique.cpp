// Unique ownership: a local that owns a value of a unique type has a
// `bool` flag, true while it still owns the value. A move clears it. The
// owner's drop marker waits in its block's defer scope beside the `defer`s,
// so every exit of the block (its end, `return`, a failure, `break`,
// `continue`) releases it in turn, dropping the value only where the flag is
// still true; each value is dropped once. While owned, the value is also on
// the unwind stack, so that a trap drops it too.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

const std::string* Lower::uniq_flag_of(const std::string& key) const {
    return uniq.flags.find(fn_name + "|" + key);
}

void Lower::uniq_flag(const std::string& key) {
    nvars++;
    std::string flag = "live#" + std::to_string(nvars);
    var_ty.set(flag, Ty::Bool());
    uniq.flags.set(fn_name + "|" + key, flag);
    write_var(flag, cur, konst(1, Ty::Bool()));
}

// A binding that reads a field or an element, or a local that owns nothing
// (a borrowed parameter), borrows the value: its owner drops it.
bool Lower::uniq_borrows(const ast::Expr& value) {
    using K = ast::Expr::Kind;
    if (value.kind() == K::Member || value.kind() == K::Index) return true;
    if (value.kind() != K::Name) return false;
    auto key = lookup(std::get<ast::Expr::Name>(value.v).name);
    return key && !uniq_flag_of(*key);
}

void Lower::uniq_declared(const std::string& name, const ast::Expr* value) {
    if (uniq_types.size() == 0 || defers.empty()) return;
    if (value && uniq_borrows(*value)) return;
    auto key = lookup(name);
    if (!key) return;
    const Ty* t = var_ty.find(*key);
    if (!t || !is_uniq(*t)) return;
    uniq_flag(*key);
    // A name bound in a scope that no block opened waits for the next block.
    if (uniq.depths.empty() || uniq.depths.back() != scopes.size()) {
        uniq.pending.push_back(*key);
        return;
    }
    defers.back().push_back(drop_marker(*key));
    unwind_own(*key);
}

// A `move` parameter (or `move self`) is owned by the body: released at
// every exit of the body.
void Lower::uniq_own_param(const std::string& name) {
    auto key = lookup(name);
    if (!key || !is_uniq(var_ty.get_or(*key, Ty::Unknown()))) return;
    uniq_flag(*key);
    uniq.pending.push_back(*key);
}

void Lower::uniq_release(const std::string& key) {
    const std::string* flag = uniq_flag_of(key);
    if (!flag) return;
    int64_t live = read_var(*flag, cur);
    int64_t held = read_var(key, cur);
    int64_t yes = new_block(), next = new_block();
    branch(live, yes, {}, next, {});
    seal(yes);
    cur = yes;
    drop_call(held, var_ty.get_or(key, Ty::Unknown()));
    jump(next, {});
    seal(next);
    cur = next;
}

void Lower::uniq_take(const std::string& key, const std::string& flag) {
    write_var(flag, cur, konst(0, Ty::Bool()));
    unwind_disarm(key);
}

void Lower::uniq_move(const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Name) return;
    auto key = lookup(std::get<ast::Expr::Name>(e.v).name);
    if (!key) return;
    if (const std::string* flag = uniq_flag_of(*key)) uniq_take(*key, *flag);
}

void Lower::uniq_type(const ast::Program& prog, const std::string& name, const std::string& key) {
    uniq_types.add(key);
    for (const auto& f : prog.fns) {
        if (f.owner && f.owner->name == name && f.receiver && f.receiver->moved) uniq.consuming.add(key + "." + f.name);
        std::string fk = f.owner ? prefix_name(f.owner->name, prefix) + "." + f.name : prefix + f.name;
        for (size_t i = 0; i < f.params.size(); i++)
            if (f.params[i].moved) uniq.moving.add(fk + "#" + std::to_string(i));
    }
}

// A unique temporary lent to a parameter without `move` is dropped by the
// caller once the call is over; a `move` parameter takes it over.
bool Lower::uniq_lent(const std::string& fn_key, size_t i, const ast::Arg& a, const Ty& p) {
    using K = ast::Expr::Kind;
    if (a.moved || !is_uniq(p) || uniq.moving.has(fn_key + "#" + std::to_string(i))) return false;
    K k = a.value.kind();
    return k != K::Name && k != K::Member && k != K::Index;
}

// A returned owner hands its value to the caller. A borrowed value (a
// parameter without `move`) or a part of a local stays its owner's:
// returning it would give the caller a second owner, so it is refused.
void Lower::uniq_return_value(const ast::Expr& src) {
    using K = ast::Expr::Kind;
    const ast::Expr* root = &src;
    while (root->kind() == K::Member || root->kind() == K::Index)
        root = root->kind() == K::Member ? &*std::get<ast::Expr::Member>(root->v).recv
                                         : &*std::get<ast::Expr::Index>(root->v).recv;
    if (root->kind() == K::Name && !in_rt) {
        const std::string& n = std::get<ast::Expr::Name>(root->v).name;
        auto key = lookup(n);
        if (key && root != &src) {
            problem(expr_pos(src), "a unique value inside `" + n + "` can't be returned: `" + n + "` still owns it");
            return;
        }
        if (key && !uniq_flag_of(*key) && (param_keys.has(*key) || n == "self")) {
            problem(expr_pos(src),
                    "`" + n + "` is only borrowed here, so its unique value can't be returned; take it with `move`");
            return;
        }
    }
    uniq_move(src);
}

// A `move self` method takes the receiver's value over.
void Lower::uniq_consume(const std::string& method_key, const ast::Expr* recv) {
    if (recv && uniq.consuming.has(method_key)) uniq_move(*recv);
}

// x = v on an owner drops the old value (when still owned); x then owns v,
// which a trap drops as it would have dropped the old one.
void Lower::uniq_reassign(const std::string& key, int64_t v) {
    if (!uniq_flag_of(key)) return;
    unwind_disarm(key);
    uniq_release(key);
    uniq_flag(key);
    unwind_own(key, v);
}

void Lower::uniq_discard(const ast::Expr& e, const OptVal& v) {
    if (!v || v->id < 0 || !is_uniq(v->ty)) return;
    using K = ast::Expr::Kind;
    if (e.kind() == K::Name || e.kind() == K::Member || e.kind() == K::Index) return;
    drop_call(v->id, v->ty);
}

// l[i] = v drops the element it overwrites; the checked read traps on an
// index out of range before anything is stored.
void Lower::uniq_drop_elem(int64_t list, int64_t index, const Ty& et, const ast::Pos& pos) {
    if (!is_uniq(et)) return;
    int64_t old = checked(Opcode::Get, {list, index}, bounds_site(pos), et);
    drop_call(old, et);
}

// m[k] = v drops the value it overwrites, when k is present.
void Lower::uniq_drop_entry(int64_t map, int64_t key, const Ty& vt) {
    if (!is_uniq(vt)) return;
    int64_t e = call("rt.map_find", {map, key}, Ty::Int());
    int64_t yes = new_block(), next = new_block();
    branch(op(Opcode::Ne, {e, konst(0, Ty::Int())}, Ty::Bool()), yes, {}, next, {});
    seal(yes);
    cur = yes;
    drop_call(entry_value(e, vt), vt);
    jump(next, {});
    seal(next);
    cur = next;
}

// ---- Unwinding ----

void Lower::unwind_own(const std::string& key, int64_t v) {
    if (in_rt || unwind_counts.empty()) return;
    Ty t = var_ty.get_or(key, Ty::Unknown());
    int64_t code = emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, drop_fn(t), -1), Ty::Int());
    int64_t handle = call("rt.unwind_push", {code, v < 0 ? read_var(key, cur) : v}, Ty::Int());
    std::string hidden = "unwind#" + std::to_string(++nvars);
    var_ty.set(hidden, Ty::Int());
    write_var(hidden, cur, handle);
    uniq.handles.set(fn_name + "|" + key, hidden);
    unwind_counts.back()++;
}

void Lower::unwind_disarm(const std::string& key) {
    const std::string* hidden = uniq.handles.find(fn_name + "|" + key);
    if (!hidden || !var_ty.has(*hidden)) return;
    call("rt.unwind_disarm", {read_var(*hidden, cur)}, Ty::Unit());
}

}  // namespace zyl::mir
