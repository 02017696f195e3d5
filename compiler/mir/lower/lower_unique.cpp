// Unique ownership: a local that owns a value of a unique type has a
// `bool` flag, true while it still owns the value. A move clears it; the end
// of the local's block and every return release the local, dropping the
// value only where the flag is still true, so each value is dropped once.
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

void Lower::uniq_declared(const std::string& name) {
    if (uniq_types.size() == 0) return;
    auto key = lookup(name);
    if (!key) return;
    const Ty* t = var_ty.find(*key);
    if (!t || !is_uniq(*t)) return;
    uniq_flag(*key);
    uniq.owned.push_back({scopes.size(), *key});
}

// A `move` parameter is owned by the body: released when the body ends.
void Lower::uniq_own_param(const std::string& name) {
    auto key = lookup(name);
    if (!key || !is_uniq(var_ty.get_or(*key, Ty::Unknown()))) return;
    uniq_flag(*key);
    uniq.owned.push_back({scopes.size() + 1, *key});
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

void Lower::uniq_move(const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Name) return;
    auto key = lookup(std::get<ast::Expr::Name>(e.v).name);
    if (!key) return;
    if (const std::string* flag = uniq_flag_of(*key)) write_var(*flag, cur, konst(0, Ty::Bool()));
}

// The end of a block releases its own owners, last declared first.
void Lower::uniq_block_end() {
    size_t depth = scopes.size();
    auto& owned = uniq.owned;
    size_t keep = owned.size();
    while (keep > 0 && owned[keep - 1].first >= depth)
        keep--;
    if (!done())
        for (size_t k = owned.size(); k-- > keep;)
            uniq_release(owned[k].second);
    owned.resize(keep);
}

// A return leaves every block of the function.
void Lower::uniq_return() {
    for (size_t k = uniq.owned.size(); k-- > 0;)
        uniq_release(uniq.owned[k].second);
}

// `break` and `continue` leave the blocks opened inside the loop.
void Lower::uniq_leave(size_t depth) {
    for (size_t k = uniq.owned.size(); k-- > 0 && uniq.owned[k].first > depth;)
        uniq_release(uniq.owned[k].second);
}

// x = v on an owner drops the old value (when still owned); x then owns v.
void Lower::uniq_reassign(const std::string& key) {
    if (!uniq_flag_of(key)) return;
    uniq_release(key);
    uniq_flag(key);
}

void Lower::uniq_discard(const ast::Expr& e, const OptVal& v) {
    if (!v || v->id < 0 || !is_uniq(v->ty)) return;
    using K = ast::Expr::Kind;
    if (e.kind() == K::Name || e.kind() == K::Member || e.kind() == K::Index) return;
    drop_call(v->id, v->ty);
}

}  // namespace zyl::mir
