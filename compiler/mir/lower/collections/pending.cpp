// An empty `{}` met before its types are known: the table is made at once
// with the placeholder words (-1, 0, 0) and the type Map[?, ?], and the
// first use that fixes its types retypes every value of its variable and
// rewrites the words of the "rt.map_new" call that made it.
#include "ast/walk.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

std::string tick_pending(const std::string& s) { return "`" + s + "`"; }

// The instruction that defines value v, or none.
Inst* def_of(std::vector<Block>& blocks, int64_t v) {
    // A linear scan over each block on every call. The pointer aims into a block's own instruction
    // vector, so it holds only until instructions or blocks are added; use it at once.
    for (auto& b : blocks)
        for (auto& i : b.insts)
            if (i.dst == v) return &i;
    return nullptr;
}

}  // namespace

// The call's arguments are values defined by their own instructions, which patch_table later finds
// and edits. The key word -1 marks the table as still open.
OptVal pending_table(Lower& lw) {
    Ty t = Ty::Map(Ty::Unknown(), Ty::Unknown());
    int64_t k = lw.konst(-1, Ty::Int());
    int64_t a = lw.konst(0, Ty::Int());
    int64_t b = lw.konst(0, Ty::Int());
    return Val{lw.call("rt.map_new", {k, a, b}, t), t};
}

// Searches the value lists of the variables for v; none means v is a temporary that no variable
// holds.
std::optional<std::string> var_of(Lower& lw, int64_t v) {
    for (const auto& [key, ids] : lw.var_vals)
        for (int64_t x : ids)
            if (x == v) return key;
    return std::nullopt;
}

// Settles by variable, not by single value: a variable may have held several values, and each one
// made by its own "rt.map_new" needs its words rewritten. Values defined in another way are left
// alone by patch_table but still take the new type.
void settle_pending(Lower& lw, int64_t v, const Ty& t) {
    auto key = var_of(lw, v);
    // A temporary has no sibling values, so only v itself is patched and retyped.
    if (!key) {
        patch_table(lw, v, t);
        if (v >= 0 && v < (int64_t)lw.vals.size()) lw.vals[v] = t;
        return;
    }
    Ids ids = lw.var_vals.get_or(*key, {});
    for (int64_t x : ids)
        patch_table(lw, x, t);
    lw.var_ty.set(*key, t);
    for (int64_t x : ids)
        if (x >= 0 && x < (int64_t)lw.vals.size()) lw.vals[x] = t;
}

void patch_table(Lower& lw, int64_t v, const Ty& t) {
    // From here on, a type that is not a Map is treated as a set.
    if (v < 0 || !t.is_coll()) return;
    Inst* c = def_of(lw.blocks, v);
    if (!c || c->opcode != Opcode::Call || c->name != "rt.map_new") return;
    int64_t k = c->arg(0), a = c->arg(1), b = c->arg(2);
    Inst* kc = def_of(lw.blocks, k);
    // Only a key word that is still the constant -1 is rewritten, so settling a table whose key
    // has become a shape string changes nothing.
    if (!kc || kc->opcode != Opcode::Const || kc->imm != -1) return;
    const Ty& kt = t.tag == TyTag::Map ? t.k() : t.e();
    // A set of a scalar key type ends with the words (its key kind, 3, 0), where 3 is SET_VALUES.
    auto mode = t.tag == TyTag::Map ? value_mode(t.v()) : std::pair<int64_t, int64_t>{SET_VALUES, 0};
    // The constants are edited where they stand, before the call that reads them, so no
    // instruction has to move.
    if (Inst* ac = def_of(lw.blocks, a)) ac->imm = mode.first;
    if (Inst* bc = def_of(lw.blocks, b)) bc->imm = mode.second;
    if (is_scalar_key(kt)) {
        kc->imm = key_kind(kt);
        return;
    }
    // A composite key is described by its shape's text. The string instruction takes the
    // constant's place and defines the same value k, so the call's argument stays valid; k's
    // recorded type must change with it.
    Inst s = packed(k, Opcode::Str, {}, lw.str_lit(key_shape(lw, kt)), 0.0, "", -1);
    *kc = s;
    lw.vals[k] = Ty::Str();
}

// Both types are checked before anything is rewritten, so a refused assignment leaves the table
// pending.
bool settle_map_assign(Lower& lw, const Val& m, const Ty& kt, const Ty& vt, const ast::Pos& pos) {
    if (!is_key_type(lw, kt) || !is_storable(vt)) {
        lw.unsupported(pos, "a map of " + tick_pending(kt.name()) + " to " + tick_pending(vt.name()));
        return false;
    }
    settle_pending(lw, m.id, Ty::Map(kt, vt));
    return true;
}

namespace {

bool reads(const ast::Expr& e, const std::string& n) {
    OrderedSet names;
    ast::expr_names(e, names);
    return names.has(n);
}

// The value type of `m[k] = e` where e reads m, from the parts of e that
// don't, as the checker settles it: `(m.get(k) else 0) + 1` is an int.
std::optional<Ty> self_read_guess(Lower& lw, const ast::Expr& e, const std::string& n) {
    // Stays empty when no part yields a known type.
    std::optional<Ty> out;
    ast::self_read_parts(e, n, [&](const ast::Expr& part) {
        // Lowered aside, into a block nothing reaches, only for its type.
        int64_t back = lw.cur;
        // Lowering emits instructions, so the part goes into a block of its own. That block is
        // closed as unreachable unless the part already ended it, and the current block is then
        // restored.
        lw.dead_block();
        auto v = lw.lower_value(part, std::nullopt);
        if (!lw.done()) lw.finish(unreachable_term());
        lw.cur = back;
        if (v && !v->ty.is_unknown()) out = v->ty;
        return out.has_value();
    });
    return out;
}

}  // namespace

std::optional<Ty> self_read_value_ty(Lower& lw, const Val& m, const ast::Expr& value) {
    auto key = var_of(lw, m.id);
    if (!key) return std::nullopt;
    // The variable's key may carry a suffix from '#' on: "m#2" gives "m", and a key without '#' is
    // taken whole.
    std::string n = key->substr(0, key->find('#'));
    if (!reads(value, n)) return std::nullopt;
    return self_read_guess(lw, value, n);
}

// The element is lowered first because its type is what settles the set; the table is then patched
// before the add is emitted.
OptVal settle_set_add(Lower& lw, const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    auto x = lw.lower_value(args[0].value, std::nullopt);
    if (!x) return std::nullopt;
    if (!is_key_type(lw, x->ty)) return lw.unsupported(pos, "a set of " + tick_pending(x->ty.name()));
    settle_pending(lw, m.id, Ty::Set(x->ty));
    int64_t key = stored_key(lw, args[0].value, *x, x->ty, pos);
    return Val{lw.call("rt.map_add", {m.id, key}, Ty::Bool()), Ty::Bool()};
}

OptVal settle_map_push(Lower& lw, const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    auto k = lw.lower_value(args[0].value, std::nullopt);
    if (!k) return std::nullopt;
    auto x = lw.lower_value(args[1].value, std::nullopt);
    if (!x) return std::nullopt;
    // A push stores lists, so pushing an int makes the map's values lists of int.
    Ty vt = Ty::List(x->ty);
    if (!is_key_type(lw, k->ty) || !list_elem_ok(x->ty))
        return lw.unsupported(pos, "a map of " + tick_pending(k->ty.name()) + " to " + tick_pending(vt.name()));
    Ty t = Ty::Map(k->ty, vt);
    settle_pending(lw, m.id, t);
    int64_t kid = stored_key(lw, args[0].value, *k, k->ty, pos);
    // m still carries the open type it was passed with, so the push gets a new Val with the
    // settled one.
    return map_push_vals(lw, Val{m.id, t}, vt, kid, *x, args[1].value, pos);
}

OptVal settle_map_get_or(Lower& lw, const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    auto k = lw.lower_value(args[0].value, std::nullopt);
    if (!k) return std::nullopt;
    auto d = lw.lower_value(args[1].value, std::nullopt);
    if (!d) return std::nullopt;
    if (!is_key_type(lw, k->ty) || !is_storable(d->ty))
        return lw.unsupported(pos, "a map of " + tick_pending(k->ty.name()) + " to " + tick_pending(d->ty.name()));
    // The default stands for the value type: a string key with default 0 settles the table as a
    // map of strings to ints.
    Ty t = Ty::Map(k->ty, d->ty);
    settle_pending(lw, m.id, t);
    int64_t kid = key_word(lw, lw.convert(*k, k->ty, pos), k->ty);
    return Val{map_get_or(lw, Val{m.id, t}, kid, lw.convert(*d, d->ty, pos), d->ty), d->ty};
}

// Does not settle the table, since a lookup tells nothing of the value type. A scalar key is
// passed as its own word; a composite one is refused.
OptVal pending_contains(Lower& lw, const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    auto k = lw.lower_value(args[0].value, std::nullopt);
    if (!k) return std::nullopt;
    if (!is_scalar_key(k->ty))
        return lw.unsupported(pos, "`.contains(k)` on an empty `{}` with a " + tick_pending(k->ty.name()) + " key");
    return Val{lw.call("rt.map_has", {m.id, k->id}, Ty::Bool()), Ty::Bool()};
}

// `x = e` where x is still pending: a settled table settles every value x
// has held.
std::optional<int64_t> settle_coll(Lower& lw, const std::string& key, const ast::Expr& value, const ast::Pos& pos) {
    auto r = lw.lower_value(value, std::nullopt);
    if (!r) return std::nullopt;
    Ty t = lw.var_ty.get_or(key, Ty::Unknown());
    bool settled_list = r->ty.tag == TyTag::List && !r->ty.e().is_unknown();
    // If the new value is itself still open, the variable keeps its present type and nothing is
    // patched.
    if ((r->ty.is_coll() && !is_pending_map(r->ty)) || settled_list) {
        t = r->ty;
        Ids ids = lw.var_vals.get_or(key, {});
        for (int64_t x : ids) {
            patch_table(lw, x, t);
            if (x >= 0 && x < (int64_t)lw.vals.size()) lw.vals[x] = t;
        }
        lw.var_ty.set(key, t);
    }
    return lw.stored_value(value, *r, t, pos);
}

// Returns true only if the table was settled here; an open target or a type that cannot be a key
// leaves v untouched.
bool settle_on_convert(Lower& lw, const Val& v, const Ty& want) {
    if (!is_pending_map(v.ty) || !want.is_coll() || is_pending_map(want)) return false;
    const Ty& k = want.tag == TyTag::Map ? want.k() : want.e();
    if (!is_key_type(lw, k)) return false;
    settle_pending(lw, v.id, want);
    return true;
}

}  // namespace zyl::mir
