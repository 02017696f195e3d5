// In-place lists of structs: a list of a small struct keeps the records in
// its own storage, 8 bytes per field, and an element is addressed by
// arithmetic on the data pointer; the address serves as the struct value,
// so field loads and stores work unchanged. A tuple of numbers is a record
// of one word per element too, so its lists go the same way, keyed by the
// tuple type's name. The choice holds per struct or tuple type for
// a whole round. A finished function is scanned for uses that need one
// object per element; such a struct is boxed and the round runs again.
#include <algorithm>
#include <set>

#include "host/text.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

inline constexpr size_t FLAT_MAX_FIELDS = 16;

bool number_field(const Ty& t) { return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Char}); }

bool tuple_part(const Ty& t) { return number_field(t) || tag_in(t, {TyTag::Sized, TyTag::U8}); }

bool text_part(const Ty& t) { return tag_in(t, {TyTag::Str, TyTag::Bytes}); }

// A tuple type whose lists may keep their elements in place: its name, the
// key of its records, is noted with the type itself.
std::optional<std::string> tuple_key(const Lower& lw, const Ty& t) {
    if (t.tag != TyTag::Tuple || t.ts.empty() || t.ts.size() > FLAT_MAX_FIELDS || !lw.flat.tuples) return std::nullopt;
    for (const Ty& e : t.ts)
        if (!tuple_part(e) && !(text_part(e) && lw.flat.by_ref && lw.flat.text_tuples)) return std::nullopt;
    std::string key = t.name();
    if (!lw.flat.tuple_tys.has(key)) lw.flat.tuple_tys.set(key, t);
    return key;
}

// The record key of a list element type, whether or not it is boxed.
std::optional<std::string> record_key(const Lower& lw, const Ty& elem) {
    if (elem.tag == TyTag::Struct) return elem.n;
    return tuple_key(lw, elem);
}

bool admitted_ref(const Ty& t) {
    return tag_in(t, {TyTag::Str, TyTag::Bytes, TyTag::List, TyTag::Map, TyTag::Set, TyTag::Opt, TyTag::Struct,
                      TyTag::Enum, TyTag::Tuple});
}

bool deep_field(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Tuple, TyTag::Any});
}

bool flat_leaf(const Ty& t) {
    return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Bytes, TyTag::U8, TyTag::Char,
                      TyTag::F32, TyTag::Unknown, TyTag::Unit, TyTag::Group, TyTag::GroupOf, TyTag::Sized,
                      TyTag::Vec2});
}

// Runtime entries that move a list's element words and never look into an
// element: a value that holds an in-place list deeper down passes through
// them as it is; only a list of the records themselves needs objects.
bool shallow_list_entry(const std::string& name) {
    static const OrderedSet t{"rt.list_new",     "rt.list_grow",      "rt.list_push",   "rt.list_copy",
                              "rt.list_slice",   "rt.list_drop_last", "rt.list_clear",  "rt.list_reserve",
                              "rt.list_extend",  "rt.list_insert",    "rt.list_remove_at", "rt.list_reverse",
                              "rt.list_swap",    "rt.list_take",      "rt.list_new_leaf"};
    return t.has(name);
}

// Map entries that hold a value as one word and never look into it: a list
// of records kept as a map's value stays in place while only these reach it
// (a copy of the map copies its list values, so `map_copy` is not one).
bool shallow_map_entry(const std::string& name) {
    static const OrderedSet t{"rt.map_new",     "rt.map_new_for", "rt.map_set",    "rt.map_set_absent",
                              "rt.map_at",      "rt.map_find",    "rt.map_find_str", "rt.map_find_hashed",
                              "rt.map_has",     "rt.map_remove",  "rt.map_keys",   "rt.map_keys_n",
                              "rt.map_values",  "rt.map_values_n", "rt.map_used",  "rt.map_live",
                              "rt.map_adopt"};
    return t.has(name);
}

// Runtime entries that take in-place lists as they are.
bool flat_aware_entry(const std::string& name) {
    static const OrderedSet t{"rt.obj_new",       "rt.list_new",     "rt.par_gather",     "rt.flat_push",
                              "rt.flat_copy",     "rt.flat_push_refs", "rt.flat_copy_refs", "rt.flat_new_refs",
                              "rt.flat_gather",   "rt.flat_new",       "rt.flat_empty",
                              "rt.flat_lit_refs",   "rt.flat_slice",     "rt.flat_slice_refs",
                              "rt.list_truncate",   "rt.flat_drop_front", "rt.list_release",
                              "rt.flat_insert",     "rt.flat_insert_refs", "rt.flat_remove_at", "rt.flat_reverse",
                              "rt.flat_take",       "rt.flat_take_refs",  "rt.flat_runs",       "rt.flat_runs_refs",
                              "rt.flat_flatten",    "rt.flat_flatten_refs"};
    return t.has(name);
}

}  // namespace

bool flat_is_tuple(const std::string& s) { return !s.empty() && s[0] == '('; }

std::vector<std::pair<std::string, Ty>> flat_slots(const Lower& lw, const std::string& s) {
    if (!flat_is_tuple(s)) return lw.structs.get_or(s, {});
    std::vector<std::pair<std::string, Ty>> out;
    if (const Ty* t = lw.flat.tuple_tys.find(s))
        for (size_t k = 0; k < t->ts.size(); k++)
            out.push_back({std::to_string(k), t->ts[k]});
    return out;
}

Ty flat_ty(const Lower& lw, const std::string& s) {
    if (!flat_is_tuple(s)) return Ty::Struct(s);
    const Ty* t = lw.flat.tuple_tys.find(s);
    return t ? *t : Ty::Unknown();
}

std::optional<std::string> flat_key_of(const Lower& lw, const Ty& elem) {
    auto k = record_key(lw, elem);
    if (!k || !flat_ok(lw, *k)) return std::nullopt;
    return k;
}

bool flat_ok(const Lower& lw, const std::string& s) {
    if (flat_is_tuple(s)) return lw.flat.tuples && lw.flat.tuple_tys.has(s);
    const auto* slots = lw.structs.find(s);
    if (!slots || slots->empty() || slots->size() > FLAT_MAX_FIELDS || lw.uniq_types.has(s)) return false;
    for (const auto& f : *slots) {
        if (number_field(f.second)) continue;
        if (!lw.flat.by_ref || !admitted_ref(f.second) || is_uniq(lw, f.second)) return false;
    }
    return true;
}

std::optional<std::string> flat_struct_of(const Lower& lw, const Ty& elem) {
    if (!lw.flat.on || lw.in_rt) return std::nullopt;
    auto k = record_key(lw, elem);
    if (!k || lw.flat.boxed.has(*k) || !flat_ok(lw, *k)) return std::nullopt;
    return k;
}

std::optional<std::string> flat_list_struct(const Lower& lw, const Ty& t) {
    if (t.tag != TyTag::List) return std::nullopt;
    return flat_struct_of(lw, t.e());
}

bool reads_flat_element(Lower& lw, const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Index) return false;
    const auto& ix = std::get<ast::Expr::Index>(e.v);
    auto t = place_ty(lw, *ix.recv);
    if (!t && ix.recv->kind() == ast::Expr::Kind::Name)
        if (auto key = lw.lookup(std::get<ast::Expr::Name>(ix.recv->v).name)) t = lw.var_ty.get_or(*key, Ty::Unknown());
    return t && flat_list_struct(lw, *t).has_value();
}

bool flat_has_refs(const Lower& lw, const std::string& s) {
    for (const auto& f : flat_slots(lw, s))
        if (flat_is_tuple(s) ? text_part(f.second) : !number_field(f.second)) return true;
    return false;
}

bool flat_deep(const Lower& lw, const std::string& s) {
    for (const auto& f : flat_slots(lw, s))
        if (deep_field(f.second)) return true;
    return false;
}

namespace {

int64_t flat_width(const Lower& lw, const std::string& s) { return 8 * (int64_t)flat_slots(lw, s).size(); }

}  // namespace

int64_t flat_at(Lower& lw, int64_t list, int64_t index, const std::string& s, int64_t site) {
    FlatSpot& sp = lw.flat.spot;
    if (site >= 0 && sp.fn == lw.fn_name && sp.block == lw.cur && sp.list == list && sp.index == index && sp.addr >= 0 &&
        sp.addr < (int64_t)lw.vals.size() && lw.blocks[lw.cur].insts.size() >= sp.count) {
        bool clean = true;
        const auto& insts = lw.blocks[lw.cur].insts;
        for (size_t k = sp.count; k < insts.size() && clean; k++) {
            const Inst& i = insts[k];
            if (i.opcode == Opcode::Call || i.opcode == Opcode::Icall || i.opcode == Opcode::Prim) clean = false;
            if (i.opcode == Opcode::Store && i.argc() > 0 && i.arg(0) >= 0 && lw.vals[i.arg(0)].tag == TyTag::List) clean = false;
        }
        if (clean) return sp.addr;
    }
    if (site >= 0) {
        int64_t len = lw.op(Opcode::Len, {list}, Ty::Int());
        lw.emit_void(packed(-1, Opcode::Bounds, {index, len}, 0, 0.0, "", site));
    }
    int64_t data = lw.op(Opcode::Data, {list}, Ty::Int());
    int64_t off = lw.op(Opcode::Mul, {index, lw.konst(flat_width(lw, s), Ty::Int())}, Ty::Int());
    int64_t addr = lw.op(Opcode::Add, {data, off}, flat_ty(lw, s));
    if (site >= 0) sp = FlatSpot{lw.fn_name, lw.cur, lw.blocks[lw.cur].insts.size(), list, index, addr};
    return addr;
}

void flat_fill(Lower& lw, int64_t dst, int64_t src, const std::string& s) {
    const auto slots = flat_slots(lw, s);
    Ids words;
    for (size_t j = 0; j < slots.size(); j++)
        words.push_back(load(lw, src, (int64_t)j, slots[j].second));
    for (size_t j = 0; j < slots.size(); j++)
        store(lw, dst, (int64_t)j, words[j]);
}

void flat_swap(Lower& lw, int64_t list, int64_t i, int64_t j, const std::string& s, int64_t site) {
    const auto slots = flat_slots(lw, s);
    int64_t a = flat_at(lw, list, i, s, site);
    int64_t b = flat_at(lw, list, j, s, site);
    Ids wa, wb;
    for (size_t k = 0; k < slots.size(); k++) {
        wa.push_back(load(lw, a, (int64_t)k, slots[k].second));
        wb.push_back(load(lw, b, (int64_t)k, slots[k].second));
    }
    for (size_t k = 0; k < slots.size(); k++) {
        store(lw, a, (int64_t)k, wb[k]);
        store(lw, b, (int64_t)k, wa[k]);
    }
}

bool flat_assign(Lower& lw, const Val& list, const ast::Expr& index, const std::optional<ast::BinOp>& opr,
                        const ast::Expr& value, const ast::Pos& pos) {
    auto s = flat_list_struct(lw, list.ty);
    if (!s) return false;
    if (opr) {
        if (lw.flat.explain) lw.flat.cause = "`" + lw.fn_name + "` assigns to an element with an operator (`xs[i] += s`)";
        flat_box(lw, *s);
        return false;
    }
    ast::Pos ipos = expr_pos(index);
    auto i = lw.lower_value(index, Ty::Int());
    if (!i) return true;
    int64_t iv = lw.convert(*i, Ty::Int(), ipos);
    Ty st = flat_ty(lw, *s);
    auto v = lw.lower_value(value, st);
    if (!v) return true;
    int64_t src = lw.convert(*v, st, pos);
    if (flat_deep(lw, *s)) src = lw.copy_if_place(value, Val{src, st});
    flat_fill(lw, flat_at(lw, list.id, iv, *s, lw.bounds_site(ipos)), src, *s);
    return true;
}

// Every word is read before the push, which may move the storage the
// value itself lives in (`xs.push(xs[0])`). Without an expression the
// value is a copy already.
void flat_push_value(Lower& lw, const Val& list, const std::string& s, const Val& v, const ast::Expr* value) {
    Ty st = flat_ty(lw, s);
    int64_t src = v.id;
    if (value) {
        src = lw.convert(v, st, expr_pos(*value));
        if (flat_deep(lw, s)) src = lw.copy_if_place(*value, Val{src, st});
    }
    const auto slots = flat_slots(lw, s);
    Ids words;
    for (size_t j = 0; j < slots.size(); j++)
        words.push_back(load(lw, src, (int64_t)j, slots[j].second));
    const char* entry = flat_has_refs(lw, s) ? "rt.flat_push_refs" : "rt.flat_push";
    int64_t at = lw.call(entry, {list.id, lw.konst(flat_width(lw, s), Ty::Int())}, st);
    for (size_t j = 0; j < slots.size(); j++)
        store(lw, at, (int64_t)j, words[j]);
}

// `xs.pop()` of an in-place list: the last record's words go into a record
// of their own before the length drops, since the next push reuses the
// storage they leave; an empty list gives none.
Val flat_pop(Lower& lw, const Val& list, const std::string& s) {
    Ty et = flat_ty(lw, s), ot = Ty::Opt(et);
    int64_t n = lw.op(Opcode::Len, {list.id}, Ty::Int());
    int64_t yes = lw.new_block(), join = lw.new_block();
    int64_t res = lw.new_value(ot, "");
    lw.blocks[join].params.push_back(res);
    lw.branch(lw.op(Opcode::Lt, {lw.konst(0, Ty::Int()), n}, Ty::Bool()), yes, {}, join, {lw.konst(0, ot)});
    lw.seal(yes);
    lw.cur = yes;
    int64_t last = lw.op(Opcode::Sub, {n, lw.konst(1, Ty::Int())}, Ty::Int());
    int64_t at = flat_at(lw, list.id, last, s, -1);
    int64_t o = -1;
    if (flat_is_tuple(s)) {
        Ids words;
        const auto slots = flat_slots(lw, s);
        for (size_t j = 0; j < slots.size(); j++)
            words.push_back(load(lw, at, (int64_t)j, slots[j].second));
        o = new_tuple(lw, words, et).id;
    } else {
        o = copy_value(lw, Val{at, et});
    }
    lw.call("rt.list_truncate", {list.id, last}, Ty::Unit());
    lw.jump(join, {some(lw, Val{o, et}).id});
    lw.seal(join);
    lw.cur = join;
    return Val{res, ot};
}

int64_t list_elem_in_range(Lower& lw, int64_t list, int64_t index, const Ty& elem) {
    if (auto s = flat_struct_of(lw, elem)) return flat_at(lw, list, index, *s, -1);
    return lw.emit(packed(-1, Opcode::Get, {list, index}, 0, 0.0, "", -1), elem);
}

namespace {

// A record's field that its list's copy copies: one of nested values that
// some code may change (a tuple's parts are all copied).
bool copied_slot(Lower& lw, const std::string& s, const std::pair<std::string, Ty>& slot) {
    if (!deep_field(slot.second)) return false;
    return flat_is_tuple(s) || !lw.opts.on("flatfrozen") || !frozen_slot(lw, s, slot.first, slot.second);
}

}  // namespace

std::optional<int64_t> flat_copy_of(Lower& lw, const Val& v) {
    auto s = flat_list_struct(lw, v.ty);
    if (!s) return std::nullopt;
    // Records with no nested values, or none that code changes, copy as
    // their words.
    const auto slots = flat_slots(lw, *s);
    if (std::none_of(slots.begin(), slots.end(), [&](const auto& k) { return copied_slot(lw, *s, k); }))
        return flat_copy_plain(lw, v);
    std::string name = "copy." + v.ty.name();
    if (!lw.sigs.has(name)) {
        lw.sigs.set(name, Sig{{v.ty}, v.ty, false});
        lw.copy_tys.set(name, v.ty);
    }
    return call_guarded(lw, name, {v.id}, v.ty);
}

std::optional<int64_t> flat_copy_plain(Lower& lw, const Val& v) {
    auto s = flat_list_struct(lw, v.ty);
    if (!s) return std::nullopt;
    const char* entry = flat_has_refs(lw, *s) ? "rt.flat_copy_refs" : "rt.flat_copy";
    return lw.call(entry, {v.id, lw.konst(flat_width(lw, *s), Ty::Int())}, v.ty);
}

// The body of "copy.List[S]" for an in-place S with nested values: each
// record's nested values are copied before its new record is pushed.
bool flat_gen_copy(Lower& lw, int64_t src, const Ty& t) {
    auto s = flat_list_struct(lw, t);
    if (!s) return false;
    int64_t eb = flat_width(lw, *s);
    int64_t n = lw.op(Opcode::Len, {src}, Ty::Int());
    int64_t out = lw.call("rt.flat_new_refs", {n, lw.konst(eb, Ty::Int())}, t);
    const auto slots = flat_slots(lw, *s);
    index_loop(lw, n, [&](int64_t i) {
        int64_t at = flat_at(lw, src, i, *s, -1);
        Ids words;
        for (size_t j = 0; j < slots.size(); j++) {
            int64_t w = load(lw, at, (int64_t)j, slots[j].second);
            if (copied_slot(lw, *s, slots[j])) w = copy_value(lw, Val{w, slots[j].second});
            words.push_back(w);
        }
        int64_t r = lw.call("rt.flat_push_refs", {out, lw.konst(eb, Ty::Int())}, flat_ty(lw, *s));
        for (size_t j = 0; j < slots.size(); j++)
            store(lw, r, (int64_t)j, words[j]);
    });
    lw.finish(return_of(out));
    for (size_t b = 0; b < lw.sealed.size(); b++)
        lw.sealed[b] = true;
    return true;
}

// ---- The scan and the report ----

void flat_box(Lower& lw, const std::string& s) {
    if (lw.flat.boxed.has(s)) return;
    lw.flat.boxed.set(s, true);
    lw.flat.retry = true;
    if (lw.flat.explain) lw.flat.reasons.set(s, lw.flat.cause);
}

void flat_walk(const Lower& lw, const Ty& t, std::set<std::string>& seen, std::vector<std::string>& found) {
    if (flat_leaf(t)) return;
    switch (t.tag) {
        case TyTag::List:
            if (auto k = record_key(lw, t.e())) {
                if (flat_ok(lw, *k) && std::find(found.begin(), found.end(), *k) == found.end()) found.push_back(*k);
                if (t.e().tag == TyTag::Struct) return;
            }
            flat_walk(lw, t.e(), seen, found);
            return;
        case TyTag::Map:
            flat_walk(lw, t.ts[0], seen, found);
            flat_walk(lw, t.ts[1], seen, found);
            return;
        case TyTag::Set:
        case TyTag::Opt:
        case TyTag::Ptr:
        case TyTag::Ref:
        case TyTag::Atomic:
        case TyTag::Chan:
        case TyTag::Mutex:
            if (!t.ts.empty()) flat_walk(lw, t.ts[0], seen, found);
            return;
        case TyTag::Struct:
            if (const auto* known = lw.flat.held.find(t.n)) {
                for (const auto& s : *known)
                    if (std::find(found.begin(), found.end(), s) == found.end()) found.push_back(s);
                return;
            }
            if (!seen.insert(t.n).second) return;
            for (const auto& f : lw.structs.get_or(t.n, {}))
                flat_walk(lw, f.second, seen, found);
            return;
        case TyTag::Enum:
            if (const auto* known = lw.flat.held.find(t.n)) {
                for (const auto& s : *known)
                    if (std::find(found.begin(), found.end(), s) == found.end()) found.push_back(s);
                return;
            }
            if (!seen.insert("enum " + t.n).second) return;
            for (const auto& c : lw.enums.get_or(t.n, {}))
                for (const auto& f : c.fields)
                    flat_walk(lw, f.ty, seen, found);
            return;
        case TyTag::Tuple:
            for (const auto& e : t.ts)
                flat_walk(lw, e, seen, found);
            return;
        default: return;
    }
}

// The in-place records a value holds, walked once per type.
const std::vector<std::string>& flat_held_by(Lower& lw, const Ty& t) {
    static const std::vector<std::string> none;
    if (flat_leaf(t)) return none;
    std::string key = t.name();
    if (!lw.flat.held.has(key)) {
        std::set<std::string> seen;
        std::vector<std::string> found;
        flat_walk(lw, t, seen, found);
        // With nothing found, every type the walk looked into holds no such
        // list either: answered once, a chain of N records is walked once
        // rather than once for each of them.
        if (found.empty())
            for (const auto& n : seen) lw.flat.held.set(text::starts_with(n, "enum ") ? n.substr(5) : n, {});
        lw.flat.held.set(key, found);
    }
    return *lw.flat.held.find(key);
}

void flat_box_held(Lower& lw, const Ty& t) {
    std::vector<std::string> held = flat_held_by(lw, t);
    for (const auto& s : held)
        flat_box(lw, s);
}

void flat_scan(Lower& lw) {
    if (lw.in_rt) return;
    if (lw.flat.explain)
        for (const Ty& t : lw.vals)
            if (t.tag == TyTag::List)
                if (auto k = record_key(lw, t.e())) lw.flat.used.add(*k);
    if (!lw.flat.on) return;
    auto ty_of = [&](int64_t v) { return v >= 0 && v < (int64_t)lw.vals.size() ? lw.vals[v] : Ty::Unknown(); };
    // A map taken as a word only to be handed to the map entries that keep
    // its values as words, or to read and write words of its record: its
    // lists keep their layout.
    std::vector<bool> map_word(lw.vals.size(), lw.flat.by_map);
    if (lw.flat.by_map) {
        size_t n = lw.vals.size();
        std::vector<bool> addr(n, true), konst(n, false);
        std::vector<std::vector<std::pair<const Inst*, size_t>>> users(n);
        auto out = [&](int64_t v) { return v < 0 || (size_t)v >= n; };
        for (const auto& b : lw.blocks) {
            for (const auto& i : b.insts) {
                if (i.opcode == Opcode::Const && !out(i.dst)) konst[(size_t)i.dst] = true;
                Ids ops = i.operands();
                for (size_t k = 0; k < ops.size(); k++)
                    if (!out(ops[k])) users[(size_t)ops[k]].push_back({&i, k});
            }
            auto none = [&](int64_t v) {
                if (!out(v)) addr[(size_t)v] = map_word[(size_t)v] = false;
            };
            for (int64_t v : b.term.uses()) none(v);
            for (const auto& edge : b.term.args)
                for (int64_t v : edge) none(v);
        }
        for (size_t v = 0; v < n; v++)
            for (const auto& [u, k] : users[v])
                if (!(u->opcode == Opcode::Prim && k == 0 && (u->name == "load64" || u->name == "store64"))) addr[v] = false;
        for (size_t v = 0; v < n; v++)
            for (const auto& [u, k] : users[v]) {
                bool entry = k == 0 && u->opcode == Opcode::Call && shallow_map_entry(u->name);
                bool field = u->opcode == Opcode::Add && u->argc() == 2 && !out(u->dst) && addr[(size_t)u->dst] &&
                             !out(u->arg(1 - (int64_t)k)) && konst[(size_t)u->arg(1 - (int64_t)k)];
                if (!entry && !field) map_word[v] = false;
            }
    }
    auto plain_keys = [&](const Ty& m) {
        return m.tag == TyTag::Map && m.ts.size() == 2 && flat_held_by(lw, m.ts[0]).empty();
    };
    for (const auto& b : lw.blocks)
        for (const auto& i : b.insts) {
            if (i.opcode == Opcode::Get || i.opcode == Opcode::Set || i.opcode == Opcode::Cap) {
                if (lw.flat.explain)
                    lw.flat.cause = "`" + lw.fn_name + "` reads or writes its elements one by one in a list operation "
                                 "that has no in-place form (`" + std::string(op_text(i.opcode)) + "`)";
                Ty l = i.argc() > 0 ? ty_of(i.arg(0)) : Ty::Unknown();
                if (l.tag == TyTag::List)
                    if (auto k = flat_key_of(lw, l.e())) flat_box(lw, *k);
            } else if (i.opcode == Opcode::Call) {
                if (!text::starts_with(i.name, "rt.") || flat_aware_entry(i.name)) continue;
                // A parallel loop's saved lists are copied and put back by
                // the records' width and kind.
                if ((i.name == "rt.par_save" || i.name == "rt.par_restore") && !lw.opts.off("parflat")) continue;
                // A lent slice is freed as a plain list is: its storage and
                // header, whatever its records hold.
                if (i.name == "rt.list_lent_free" && lw.opts.on("flatlent")) continue;
                // The probe past a lookup's first slot compares keys alone (flatprobe).
                bool probe = i.name == "rt.map_probe_from" && lw.opts.on("flatprobe");
                if (lw.flat.by_map && (shallow_map_entry(i.name) || probe)) {
                    // The keys are hashed and compared by what they hold.
                    Ty m = i.argc() > 0 ? ty_of(i.arg(0)) : Ty::Unknown();
                    if (m.tag != TyTag::Map && i.dst >= 0) m = ty_of(i.dst);
                    if (plain_keys(m)) {
                        // The keys or values listed are words: records among
                        // them are objects.
                        bool listed = text::starts_with(i.name, "rt.map_keys") || text::starts_with(i.name, "rt.map_values");
                        Ty r = listed && i.dst >= 0 ? ty_of(i.dst) : Ty::Unknown();
                        if (r.tag == TyTag::List)
                            if (auto k = flat_key_of(lw, r.e())) flat_box(lw, *k);
                        continue;
                    }
                }
                if (lw.flat.explain)
                    lw.flat.cause = "`" + lw.fn_name + "` gives a value that holds such a list to the runtime's `" +
                                 i.name.substr(3) + "`";
                if (shallow_list_entry(i.name)) {
                    // Only a list of the records itself is read as words; the
                    // element that a push or an insert stores is one word.
                    int64_t word = i.name == "rt.list_push" ? 1 : i.name == "rt.list_insert" ? 2 : -1;
                    auto direct = [&](int64_t v) {
                        Ty t = ty_of(v);
                        if (t.tag == TyTag::List)
                            if (auto k = flat_key_of(lw, t.e())) flat_box(lw, *k);
                    };
                    for (int64_t k = 0; k < i.argc(); k++)
                        if (k != word) direct(i.arg(k));
                    if (i.dst >= 0) direct(i.dst);
                    continue;
                }
                for (int64_t a : i.operands())
                    flat_box_held(lw, ty_of(a));
                if (i.dst >= 0) flat_box_held(lw, ty_of(i.dst));
            } else if (i.opcode == Opcode::Prim && i.argc() > 0) {
                if (lw.flat.by_map && (i.name == "load64" || i.name == "store64") && plain_keys(ty_of(i.arg(0))))
                    continue;
                if (lw.flat.explain) lw.flat.cause = "`" + lw.fn_name + "` reads the memory of a value that holds such a list";
                flat_box_held(lw, ty_of(i.arg(0)));
            } else if (i.opcode == Opcode::Copy && i.dst >= 0 && i.argc() > 0) {
                Ty from = ty_of(i.arg(0)), to = ty_of(i.dst);
                if ((flat_leaf(from) && flat_leaf(to)) || from.name() == to.name()) continue;
                if (to.tag == TyTag::Int && plain_keys(from) && map_word[(size_t)i.dst]) continue;
                // Between two types that hold the same in-place lists (a
                // value and its optional), every such list keeps its layout.
                std::vector<std::string> held = flat_held_by(lw, from);
                if (held == flat_held_by(lw, to)) continue;
                if (lw.flat.explain) lw.flat.cause = "`" + lw.fn_name + "` uses a value that holds such a list as another type";
                flat_box_held(lw, from);
                flat_box_held(lw, to);
            }
        }
}

// An empty literal of in-place records shares one header outside the heap
// (length, capacity and storage 0) when no function of the program can grow
// a list of those records: a tree's leaves then cost no object at all. A
// list grows through an entry or a store that takes it; lists those entries
// just made are new objects and may grow. Entries that leave an empty list
// as it is (copies, slices, truncations) read it or write its zeros again.
void flat_share_empty(Lower& lw) {
    if (lw.opts.off("flatshare") || !lw.sigs.has("rt.flat_none")) return;
    static const OrderedSet made{"rt.flat_new",        "rt.flat_new_refs", "rt.flat_lit_refs", "rt.flat_copy",
                                 "rt.flat_copy_refs",  "rt.flat_slice",    "rt.flat_slice_refs", "rt.list_new",
                                 "rt.flat_take",       "rt.flat_take_refs", "rt.flat_flatten",   "rt.flat_flatten_refs"};
    static const OrderedSet keeps{"rt.flat_empty", "rt.list_truncate", "rt.flat_drop_front", "rt.list_release",
                                  "rt.obj_new", "rt.flat_runs", "rt.flat_runs_refs"};
    std::set<std::string> grown;
    for (const Func& f : lw.funcs) {
        std::set<int64_t> fresh;
        for (const auto& b : f.blocks)
            for (const auto& i : b.insts)
                if (i.opcode == Opcode::Call && i.dst >= 0 && made.has(i.name)) fresh.insert(i.dst);
        auto note = [&](int64_t v) {
            if (v < 0 || v >= (int64_t)f.vals.size() || fresh.count(v)) return;
            const Ty& t = f.vals[v];
            if (t.tag == TyTag::List)
                if (auto k = record_key(lw, t.e())) grown.insert(*k);
        };
        for (const auto& b : f.blocks)
            for (const auto& i : b.insts) {
                if (i.opcode == Opcode::Call && text::starts_with(i.name, "rt.") && !made.has(i.name) &&
                    !keeps.has(i.name)) {
                    for (int64_t a : i.operands()) note(a);
                } else if ((i.opcode == Opcode::Store || i.opcode == Opcode::Stx || i.opcode == Opcode::Set ||
                            i.opcode == Opcode::Vstx) &&
                           i.argc() > 0) {
                    note(i.arg(0));
                }
            }
    }
    for (Func& f : lw.funcs)
        for (auto& b : f.blocks)
            for (auto& i : b.insts) {
                if (i.opcode != Opcode::Call || i.name != "rt.flat_empty" || i.dst < 0 || i.dst >= (int64_t)f.vals.size())
                    continue;
                const Ty& t = f.vals[i.dst];
                if (t.tag != TyTag::List) continue;
                if (auto k = record_key(lw, t.e()); k && !grown.count(*k)) i.name = "rt.flat_none";
            }
}

std::string flat_why_not(const Lower& lw, const std::string& s) {
    if (flat_is_tuple(s)) return lw.flat.tuples ? "" : "`ZYL_OPT_OFF=flattuple` keeps tuples as objects";
    const auto* slots = lw.structs.find(s);
    if (!slots) return "it is not a struct of the program";
    if (lw.uniq_types.has(s)) return "it is a unique type";
    if (slots->empty()) return "it has no fields";
    if (slots->size() > FLAT_MAX_FIELDS)
        return "it has " + std::to_string(slots->size()) + " fields, and at most " + std::to_string(FLAT_MAX_FIELDS) +
               " are kept in place";
    for (const auto& f : *slots) {
        if (number_field(f.second)) continue;
        if (!lw.flat.by_ref)
            return "`ZYL_OPT_OFF=flatref` keeps structs with a field that is not a number as objects (`" + f.first +
                   "`)";
        if (!admitted_ref(f.second) || is_uniq(lw, f.second))
            return "its field `" + f.first + "` is a `" + f.second.name() + "`, which is not kept in place";
    }
    return "";
}

void flat_report(Lower& lw) {
    if (!lw.flat.explain) return;
    std::vector<std::string> names = lw.flat.used.keys();
    text::sort(names);
    for (const auto& s : names) {
        std::string head = "lists of `" + s + "` ";
        std::string text;
        if (!lw.flat.on) {
            text = head + "hold one object per element: in-place lists are off (`ZYL_OPT_OFF=flat`, or more than 3 "
                          "rounds of lowering)";
        } else if (lw.flat.boxed.has(s)) {
            std::string why = lw.flat.reasons.get_or(s, "");
            text = head + "hold one object per element: " + (why.empty() ? "a use needs objects" : why) +
                   " (" + RULE_FLAT_BOXED + ")";
        } else if (flat_ok(lw, s)) {
            text = head + "keep their elements in place (" + (flat_has_refs(lw, s) ? RULE_FLAT_REFS : RULE_FLAT_BOXED) +
                   ")";
        } else {
            text = head + "hold one object per element: " + flat_why_not(lw, s) + " (" + RULE_FLAT_BOXED + ")";
        }
        lw.remarks.push_back("perf\t" + lw.path + "\t0\tfunc\t" + text);
    }
}

}  // namespace zyl::mir
