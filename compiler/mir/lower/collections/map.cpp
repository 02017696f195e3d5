// Maps and sets: their types and tables, literals, `m[k]` and its trap,
// assignment into entries, the `else` forms of `get` and `remove`, methods
// and set algebra, printing, and pair loops `for k, v in m`.
#include <algorithm>
#include <functional>
#include "ast/walk.hpp"

#include "host/text.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/opt/switch_words.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "rules/rules.hpp"

namespace zyl::mir {

namespace {

const std::string& RULE_MAP_KEY = rules::code(Rule::type_map_3);

ast::Expr map_local(const std::string& n, const ast::Pos& p) { return ast::Expr{ast::Expr::Name{n, p}}; }

ast::Expr method_of(const ast::Expr& recv, const std::string& name, const ast::Pos& p) {
    return ast::Expr{ast::Expr::Method{recv, name, p, {}}};
}

std::string tick(const std::string& s) { return "`" + s + "`"; }

std::string method_text(const std::string& name) { return "`." + name + "()`"; }

}  // namespace

// Structs, and tables held in lists, are copied by a generated function:
// the runtime's copies of lists and tables copy only words, lists and
// tables of words.
bool needs_copy_fn(const Ty& t) {
    switch (t.tag) {
        case TyTag::Struct: return true;
        case TyTag::List: return t.e().is_coll() || needs_copy_fn(t.e());
        case TyTag::Map: return needs_copy_fn(t.v());
        // A tuple holding a list, map, set, struct or another tuple, and an
        // `any` value, own storage of their own that a copy must not share.
        case TyTag::Tuple: return std::any_of(t.ts.begin(), t.ts.end(), [](const Ty& x) { return is_shared_ty(x); });
        case TyTag::Any: return true;
        default: return false;
    }
}

bool is_pending_map(const Ty& t) { return t.tag == TyTag::Map && t.k().is_unknown(); }

bool is_storable(const Ty& t) {
    if (t.tag == TyTag::Opt) return is_shared_opt(t);
    return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Char, TyTag::F32, TyTag::Sized, TyTag::Str,
                      TyTag::Bytes, TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Enum, TyTag::Tuple,
                      TyTag::Any, TyTag::Tensor, TyTag::Ref, TyTag::Fn, TyTag::Chan, TyTag::Mutex, TyTag::Atomic});
}

int64_t scalar_kind(const Ty& t) {
    switch (t.tag) {
        case TyTag::Int: return 0;
        // u64 words print unsigned, through the value text.
        case TyTag::Sized: return t.is_sized(IntKind::U64) ? -1 : 0;
        case TyTag::Float: return 3;
        case TyTag::Bool: return 2;
        case TyTag::Str: return 1;
        case TyTag::Bytes: return 5;
        case TyTag::Char: return 4;
        default: return -1;
    }
}

std::pair<int64_t, int64_t> value_mode(const Ty& v) {
    if (needs_copy_fn(v)) return {0, 0};
    if (v.is_coll()) return {2, 0};
    if (v.tag == TyTag::List) {
        const Ty* t = &v.e();
        int64_t depth = 0;
        while (t->tag == TyTag::List) {
            depth++;
            t = &t->e();
        }
        return {1, depth * 256 + t->elem_bytes()};
    }
    return {0, 0};
}

// ---- Types and tables ----

std::optional<Ty> coll_type_of(Lower& lw, const std::string& name, const std::vector<ast::TypeRef>& args) {
    if (name == "Map" && args.size() == 2) {
        auto k = lw.type_of(args[0]);
        if (!k) return std::nullopt;
        auto v = lw.type_of(args[1]);
        if (!v) return std::nullopt;
        if (!is_key_type(lw, *k) || !is_storable(*v)) return std::nullopt;
        return Ty::Map(*k, *v);
    }
    if (name == "Set" && args.size() == 1) {
        auto e = lw.type_of(args[0]);
        if (!e || !is_key_type(lw, *e)) return std::nullopt;
        return Ty::Set(*e);
    }
    return std::nullopt;
}

OptVal lower_coll_new(Lower& lw, const std::string& name, const std::vector<ast::TypeRef>& args, const ast::Pos& pos) {
    auto t = coll_type_of(lw, name, args);
    if (!t) return lw.unsupported(pos, tick(name) + " with these type arguments");
    return Val{new_table(lw, *t), *t};
}

int64_t new_table(Lower& lw, const Ty& t) {
    if (t.tag == TyTag::Map) {
        auto [mode, spec] = value_mode(t.v());
        int64_t k = kind_val(lw, t.k());
        int64_t a = lw.konst(mode, Ty::Int());
        int64_t b = lw.konst(spec, Ty::Int());
        return lw.call("rt.map_new", {k, a, b}, t);
    }
    if (t.tag == TyTag::Set) {
        int64_t k = kind_val(lw, t.e());
        int64_t a = lw.konst(SET_VALUES, Ty::Int());
        int64_t b = lw.konst(0, Ty::Int());
        return lw.call("rt.map_new", {k, a, b}, t);
    }
    return -1;
}

int64_t copy_table(Lower& lw, const Val& t) {
    if (t.ty.tag == TyTag::Map && needs_copy_fn(t.ty.v())) {
        std::string name = "copy." + t.ty.name();
        if (!lw.sigs.has(name)) {
            lw.sigs.set(name, Sig{{t.ty}, t.ty, false});
            lw.copy_tys.set(name, t.ty);
        }
        return call_guarded(lw, name, {t.id}, t.ty);
    }
    return lw.call("rt.map_copy", {t.id}, t.ty);
}

// The table's own copy, then each live entry's value copied in turn.
void gen_map_copy(Lower& lw, const std::string& name, const Ty& t) {
    Ids ps = lw.begin_fn(name, t, {t});
    int64_t r = lw.call("rt.map_copy", {ps[0]}, t);
    int64_t n = lw.call("rt.map_used", {r}, Ty::Int());
    index_loop(lw, n, [&](int64_t i) {
        int64_t e = lw.call("rt.map_live", {r, i}, Ty::Int());
        int64_t live = lw.new_block();
        int64_t next = lw.new_block();
        lw.branch(lw.op(Opcode::Ne, {e, lw.konst(0, Ty::Int())}, Ty::Bool()), live, {}, next, {});
        lw.seal(live);
        lw.cur = live;
        int64_t v = copy_value(lw, Val{entry_value(lw, e, t.v()), t.v()});
        store_word(lw, e, 16, v);
        lw.jump(next, {});
        lw.seal(next);
        lw.cur = next;
    });
    lw.finish(return_of(r));
    for (size_t b = 0; b < lw.sealed.size(); b++)
        lw.sealed[b] = true;
    lw.end_fn(name, {1, 1});
}

int64_t rawop(Lower& lw, Prim p, const Ids& args, const Ty& t) {
    Inst i = prim_inst(p, args);
    if (!t.is_unit()) return lw.emit(i, t);
    lw.emit_void(i);
    return -1;
}

int64_t entry_value(Lower& lw, int64_t e, const Ty& vt) {
    int64_t a = lw.op(Opcode::Add, {e, lw.konst(16, Ty::Int())}, Ty::Int());
    if (vt.tag == TyTag::Float || vt.tag == TyTag::F32) {
        int64_t w = rawop(lw, Prim::Load64, {a}, Ty::Int());
        return rawop(lw, Prim::BitsFloat, {w}, Ty::Float());
    }
    return rawop(lw, Prim::Load64, {a}, vt);
}

int64_t value_word(Lower& lw, int64_t x, const Ty& vt) {
    if (vt.tag == TyTag::Float || vt.tag == TyTag::F32) return rawop(lw, Prim::FloatBits, {x}, Ty::Int());
    return x;
}

int64_t word_call(Lower& lw, const std::string& name, const Ids& args, const Ty& t) {
    if (t.tag == TyTag::Float || t.tag == TyTag::F32)
        return rawop(lw, Prim::BitsFloat, {lw.call(name, args, Ty::Int())}, Ty::Float());
    return lw.call(name, args, t);
}

// A present optional: words of numbers go in a box, references stand for
// themselves.
// The same boxes as every other present optional: a flat enum's tag 0
// must not read as `none`.
int64_t opt_some(Lower& lw, const Val& v) { return some(lw, v).id; }

// A block with one parameter of type t, for paths that join with a value.
int64_t join_of(Lower& lw, const Ty& t, int64_t& param) {
    int64_t b = lw.new_block();
    param = lw.new_value(t, "");
    lw.blocks[b].params.push_back(param);
    return b;
}

Split split_entry(Lower& lw, int64_t e, const Ty& t) {
    Split s;
    int64_t c = lw.op(Opcode::Ne, {e, lw.konst(0, Ty::Int())}, Ty::Bool());
    if (t.is_unit())
        s.join = lw.new_block();
    else
        s.join = join_of(lw, t, s.r);
    int64_t hit = lw.new_block();
    s.miss = lw.new_block();
    lw.branch(c, hit, {}, s.miss, {});
    lw.seal(hit);
    lw.cur = hit;
    return s;
}

void split_miss(Lower& lw, const Split& s, const Ids& hit_args) {
    lw.jump(s.join, hit_args);
    lw.seal(s.miss);
    lw.cur = s.miss;
}

int64_t split_end(Lower& lw, const Split& s, const std::optional<Ids>& miss_args) {
    if (miss_args) lw.jump(s.join, *miss_args);
    lw.seal(s.join);
    lw.cur = s.join;
    return s.r;
}

// ---- Literals ----

OptVal lower_map_lit(Lower& lw, const ast::Expr::MapLit& m, const std::optional<Ty>& want) {
    std::optional<Ty> w = want;
    if (w && w->tag == TyTag::Opt) w = w->t();
    Ty kt = Ty::Unknown(), vt = Ty::Unknown();
    if (w && w->tag == TyTag::Map) {
        kt = w->k();
        vt = w->v();
    }
    if (w && w->tag == TyTag::Set && m.entries.empty()) return Val{new_table(lw, *w), *w};
    if (m.entries.empty() && kt.is_unknown()) return pending_table(lw);
    Ids keys, values;
    bool has_none = false;
    for (const auto& en : m.entries)
        has_none = has_none || en.value.kind() == ast::Expr::Kind::NoneLit;
    bool tupled = vt.is_unknown() && std::any_of(m.entries.begin(), m.entries.end(),
                                                 [](const auto& en) { return tuple_with_none(en.value); });
    std::vector<Val> got;
    for (const auto& en : m.entries) {
        auto k = lw.lower_value(en.key, kt.is_unknown() ? std::nullopt : std::optional<Ty>(kt));
        if (!k) return std::nullopt;
        if (kt.is_unknown()) kt = k->ty;
        bool open = vt.is_unknown() || (vt.tag == TyTag::Opt && vt.t().is_unknown());
        auto v = lw.lower_value(en.value, vt.is_unknown() || tupled ? std::nullopt : std::optional<Ty>(vt));
        if (!v) return std::nullopt;
        if (tupled) {
            auto s = got.empty() ? std::optional<Ty>(v->ty) : settled_elems(vt, v->ty);
            if (!s) return lw.unsupported(expr_pos(en.value), "a map value of " + tick(v->ty.name()) + " beside the others");
            vt = *s;
        } else if (open) {
            // `none` among the values makes them optional: `{"a": none, "b": 2}`.
            vt = has_none && v->ty.tag != TyTag::Opt && can_be_optional(v->ty) ? Ty::Opt(v->ty) : v->ty;
        } else if (auto s = settled_elems(vt, v->ty)) {
            // An optional of the values before, `{"a": 1, "b": o}`: all are optional.
            vt = *s;
        }
        if (!is_key_type(lw, kt)) return lw.unsupported(m.pos, "a map of " + tick(kt.name()) + " to " + tick(vt.name()));
        int64_t kid = key_word(lw, lw.convert(*k, kt, expr_pos(en.key)), kt);
        if (!is_scalar_key(kt)) kid = lw.copy_if_place(en.key, Val{kid, kt});
        keys.push_back(kid);
        got.push_back(Val{lw.copy_if_place(en.value, *v), v->ty});
    }
    if (!is_storable(vt)) return lw.unsupported(m.pos, "a map of " + tick(kt.name()) + " to " + tick(vt.name()));
    for (size_t i = 0; i < got.size(); i++)
        values.push_back(value_word(lw, settle_tuple(lw, got[i], vt, expr_pos(m.entries[i].value)), vt));
    Ty t = Ty::Map(kt, vt);
    int64_t tab = new_table(lw, t);
    for (size_t i = 0; i < keys.size(); i++)
        lw.call("rt.map_set", {tab, keys[i], values[i]}, Ty::Unit());
    return Val{tab, t};
}

OptVal lower_set_lit(Lower& lw, const ast::Expr::SetLit& s, const std::optional<Ty>& want) {
    std::optional<Ty> w = want;
    if (w && w->tag == TyTag::Opt) w = w->t();
    Ty et = w && w->tag == TyTag::Set ? w->e() : Ty::Unknown();
    if (s.items.empty() && et.is_unknown()) return lw.unsupported(s.pos, "an empty set whose type isn't known");
    Ids items;
    bool has_none = std::any_of(s.items.begin(), s.items.end(),
                                [](const ast::Expr& x) { return x.kind() == ast::Expr::Kind::NoneLit; });
    bool tupled = et.is_unknown() && std::any_of(s.items.begin(), s.items.end(), tuple_with_none);
    has_none = has_none || tupled;
    // `none` among the items makes them optional, `{1, none}`, and so does
    // a later optional of the items before, `{x, o}`; the type is known once
    // every item is, so the items become keys after that.
    bool widen = et.is_unknown() && !has_none;
    std::vector<Val> got;
    for (const auto& x : has_none || widen ? s.items : std::vector<ast::Expr>{}) {
        bool open = et.is_unknown() || (et.tag == TyTag::Opt && et.t().is_unknown());
        auto v = lw.lower_value(x, open || tupled ? std::nullopt : std::optional<Ty>(et));
        if (!v) return std::nullopt;
        if (widen) {
            auto t = got.empty() ? std::optional<Ty>(v->ty) : settled_elems(et, v->ty);
            if (t) et = *t;
        } else if (tupled) {
            auto t = got.empty() ? std::optional<Ty>(v->ty) : settled_elems(et, v->ty);
            if (!t) return lw.unsupported(expr_pos(x), "a set item of " + tick(v->ty.name()) + " beside the others");
            et = *t;
        } else if (open) {
            et = v->ty.tag != TyTag::Opt && can_be_optional(v->ty) ? Ty::Opt(v->ty) : v->ty;
        }
        got.push_back(Val{lw.copy_if_place(x, *v), v->ty});
    }
    if ((has_none || widen) && !is_key_type(lw, et)) return lw.unsupported(s.pos, "a set of " + tick(et.name()));
    for (size_t i = 0; i < got.size(); i++)
        items.push_back(key_word(lw, settle_tuple(lw, got[i], et, expr_pos(s.items[i])), et));
    // The items the loop above lowered are keys already.
    for (const auto& x : has_none || widen ? std::vector<ast::Expr>{} : s.items) {
        auto v = lw.lower_value(x, et.is_unknown() ? std::nullopt : std::optional<Ty>(et));
        if (!v) return std::nullopt;
        if (et.is_unknown()) et = v->ty;
        if (!is_key_type(lw, et)) return lw.unsupported(s.pos, "a set of " + tick(et.name()));
        int64_t id = key_word(lw, lw.convert(*v, et, expr_pos(x)), et);
        if (!is_scalar_key(et)) id = lw.copy_if_place(x, Val{id, et});
        items.push_back(id);
    }
    Ty t = Ty::Set(et);
    int64_t tab = new_table(lw, t);
    for (int64_t x : items)
        lw.call("rt.map_add", {tab, x}, Ty::Unit());
    return Val{tab, t};
}

// A set or map comprehension fills a hidden table, made empty (or of the
// wanted type) and settled by its first `add` or entry assignment.
OptVal lower_keyed_comp(Lower& lw, const ast::Expr::Comp& c, const std::optional<Ty>& want) {
    lw.nvars++;
    std::string acc = "#kcomp" + std::to_string(lw.nvars);
    bool set = c.form == ast::CompKind::SetComp;
    std::optional<Ty> w = want && want->tag == TyTag::Opt ? std::optional<Ty>(want->t()) : want;
    bool fits_want = w && (set ? w->tag == TyTag::Set : w->tag == TyTag::Map);
    lw.push_scope();
    OptVal tab = fits_want ? OptVal(Val{new_table(lw, *w), *w}) : pending_table(lw);
    std::string key = lw.declare(acc, tab->ty, tab->id);
    ast::Expr name{ast::Expr::Name{acc, c.pos}};
    ast::Stmt step;
    if (set)
        step = ast::Stmt{ast::Stmt::Eval{ast::Expr{ast::Expr::Method{
            name, "add", c.pos, {ast::Arg{std::nullopt, false, false, *c.elem, std::nullopt}}}}}};
    else
        step = ast::Stmt{ast::Stmt::Assign{ast::Expr{ast::Expr::Index{name, *c.elem, c.pos}}, std::nullopt,
                                           c.value ? **c.value : *c.elem, c.pos}};
    size_t mark = lw.problems.size();
    size_t sites = lw.tk.sites.size();
    std::vector<ast::Stmt> body{step};
    // A map of tasks, one started per entry.
    auto spawns = !set && c.value ? spawn_binding(lw, **c.value, c.pos) : std::nullopt;
    if (spawns) {
        std::get<ast::Stmt::Assign>(body[0].v).value = spawns->second;
        body.insert(body.begin(), spawns->first);
    }
    for (const auto& s : comp_loops(body, c.clauses, c.pos))
        lw.lower_stmt(s);
    Ty got = lw.var_ty.get_or(key, tab->ty);
    int64_t v = lw.read_var(key, lw.cur);
    lw.pop_scope();
    if (lw.problems.size() > mark) return std::nullopt;
    if (spawns) note_spawn_comp(lw, sites, v);
    if (is_pending_map(got)) {
        if (set) return lw.unsupported(c.pos, "a set comprehension whose element type isn't known");
        return lw.unsupported(c.pos, "a map comprehension whose types aren't known");
    }
    return Val{v, got};
}

// ---- Access ----

OptVal lower_coll_index(Lower& lw, const Val& m, const ast::Expr& index, const ast::Pos& pos) {
    if (is_pending_map(m.ty)) return lw.unsupported(pos, "an empty `{}` whose type isn't known");
    if (m.ty.tag != TyTag::Map) return lw.unsupported(pos, "indexing a " + tick(m.ty.name()));
    const Ty kt = m.ty.k(), vt = m.ty.v();
    auto k = lw.lower_value(index, kt);
    if (!k) return std::nullopt;
    *k = join_key(lw, m, *k);
    Ids slice;
    if (auto e = slice_found(lw, m, index, *k, &slice)) {
        // A missing key's trap names it: its text is made then.
        Ids texts = trap_texts(lw, RULE_MAP_KEY, pos);
        Split sp = split_entry(lw, *e, vt.tag == TyTag::F32 ? Ty::Float() : vt);
        split_miss(lw, sp, {entry_value(lw, *e, vt)});
        int64_t key = key_word(lw, lw.call("rt.str_slice", slice, Ty::Str()), kt);
        return Val{split_end(lw, sp, Ids{word_call(lw, "rt.map_at", {m.id, key, texts[0], texts[1]}, vt)}), vt};
    }
    int64_t kid = key_word(lw, lw.convert(*k, kt, expr_pos(index)), kt);
    Ids texts = trap_texts(lw, RULE_MAP_KEY, pos);
    if (is_scalar_key(kt)) return map_at_fast(lw, m, kid, vt, texts);
    return composite_at(lw, m, kid, kt, vt, texts);
}

// The head ("file:line:col: trap[code]: ") and the tail (excerpt, caret
// line and the frame line of this function) of a checked site.
Ids trap_texts(Lower& lw, const std::string& code, const ast::Pos& pos) {
    bool in_files = lw.file >= 0 && lw.file < (int64_t)lw.src_paths.size();
    std::string where = in_files ? lw.src_paths[lw.file] : lw.path;
    std::vector<std::string> none;
    const std::vector<std::string>& lines = in_files && lw.file < (int64_t)lw.src_lines.size() ? lw.src_lines[lw.file] : none;
    std::string line = pos.line >= 1 && pos.line <= (int64_t)lines.size() ? lines[pos.line - 1] : std::string();
    std::string tail = excerpt(line, pos.line, pos.col) + trap_frame(lw, pos);
    return {lw.str_value(mir::trap_head(where, pos.line, pos.col, code)), lw.str_value(tail)};
}

OptVal map_get(Lower& lw, const Val& m, int64_t kid, const Ty& vt, const ast::Pos& pos) {
    if (!can_be_optional(vt)) return lw.unsupported(pos, "`.get(k)` on a map of " + tick(vt.name()));
    return map_get_found(lw, find_entry_of(lw, m, kid, true), vt, pos);
}

OptVal map_get_found(Lower& lw, int64_t e, const Ty& vt, const ast::Pos& pos) {
    if (!can_be_optional(vt)) return lw.unsupported(pos, "`.get(k)` on a map of " + tick(vt.name()));
    Ty ot = Ty::Opt(vt);
    Split sp = split_entry(lw, e, ot);
    split_miss(lw, sp, {opt_some(lw, Val{entry_value(lw, e, vt), vt})});
    return Val{split_end(lw, sp, Ids{lw.konst(0, ot)}), ot};
}

int64_t map_get_or(Lower& lw, const Val& m, int64_t kid, int64_t d, const Ty& vt) {
    int64_t e = find_entry_of(lw, m, kid, true);
    return entry_or(lw, e, vt, d);
}

OptVal map_remove_value(Lower& lw, const Val& m, int64_t kid, const Ty& vt, const ast::Pos& pos) {
    if (!can_be_optional(vt)) return lw.unsupported(pos, "`.remove(k)` on a map of " + tick(vt.name()));
    Ty ot = Ty::Opt(vt);
    int64_t e = lw.call("rt.map_find", {m.id, kid}, Ty::Int());
    Split sp = split_entry(lw, e, ot);
    // The value is read before the entry is removed.
    int64_t v = opt_some(lw, Val{entry_value(lw, e, vt), vt});
    lw.call("rt.map_remove", {m.id, kid}, Ty::Unit());
    split_miss(lw, sp, {v});
    return Val{split_end(lw, sp, Ids{lw.konst(0, ot)}), ot};
}

int64_t entry_or(Lower& lw, int64_t e, const Ty& vt, int64_t d) {
    int64_t c = lw.op(Opcode::Ne, {e, lw.konst(0, Ty::Int())}, Ty::Bool());
    int64_t r = -1;
    int64_t join = join_of(lw, vt, r);
    int64_t hit = lw.new_block();
    lw.branch(c, hit, {}, join, {d});
    lw.seal(hit);
    lw.cur = hit;
    lw.jump(join, {entry_value(lw, e, vt)});
    lw.seal(join);
    lw.cur = join;
    return r;
}

// ---- Assignment ----

void lower_map_assign(Lower& lw, const Val& m0, const ast::Expr& index, const std::optional<ast::BinOp>& opr,
                             const ast::Expr& value, const ast::Pos& pos, const ast::Pos& ipos, int64_t log_mx) {
    Val m = m0;
    if (m.ty.tag != TyTag::Map) {
        lw.problem(ipos, "assigning into a " + tick(m.ty.name()));
        return;
    }
    bool pending = is_pending_map(m.ty);
    auto k = lw.lower_value(index, pending ? std::nullopt : std::optional<Ty>(m.ty.k()));
    if (!k) return;
    if (!pending) {
        *k = join_key(lw, m, *k);
        // A slice's key that goes in at once would come in before the log.
        if (opr && log_mx < 0) {
            slice_key_added(lw, *k, *opr, value);
            if (slice_entry_added(lw, m, index, *k, *opr, value, pos)) return;
        }
    }
    OptVal r;
    if (pending) {
        // A value that reads the map itself (`(m.get(k) else 0) + 1`) needs
        // the map's types before it is lowered.
        if (auto g = self_read_value_ty(lw, m, value)) {
            if (!settle_map_assign(lw, m, k->ty, *g, ipos)) return;
            m.ty = Ty::Map(k->ty, *g);
        } else {
            r = lw.lower_value(value, std::nullopt);
            if (!r) return;
            if (!settle_map_assign(lw, m, k->ty, r->ty, ipos)) return;
            m.ty = Ty::Map(k->ty, r->ty);
        }
    }
    const Ty kt = m.ty.k(), vt = m.ty.v();
    int64_t kid = stored_key(lw, index, *k, kt, ipos);
    if (!r) {
        r = lw.lower_value(value, vt);
        if (!r) return;
    }
    if (opr) {
        // A missing key starts at the value type's zero, sized types too.
        int64_t zero = -1;
        if (vt.is_float() || vt.tag == TyTag::Int || vt.tag == TyTag::U8 || vt.is_sized())
            zero = zero_of(lw, vt);
        else {
            lw.problem(pos, tick(vt.name()) + " has no `op=` for a missing key");
            return;
        }
        // The log's lookup gives the entry (conc/withlog.cpp).
        int64_t e = log_mx >= 0 ? lw.call("rt.mutex_map_log", {log_mx, m.id, kid}, Ty::Int())
                                : find_entry(lw, m.id, kid, kt, false);
        int64_t old = entry_or(lw, e, vt, zero);
        auto n = lw.binary(*opr, Val{old, vt}, *r, pos);
        if (!n) return;
        int64_t nid = lw.convert(*n, vt, pos);
        set_found(lw, m.id, kid, e, value_word(lw, nid, vt));
        return;
    }
    int64_t c = lw.convert(*r, vt, pos);
    int64_t c2 = lw.copy_if_place(value, Val{c, vt});
    if (log_mx >= 0) {
        int64_t e = lw.call("rt.mutex_map_log", {log_mx, m.id, kid}, Ty::Int());
        set_found(lw, m.id, kid, e, value_word(lw, c2, vt));
    } else {
        uniq_drop_entry(lw, m.id, kid, vt);
        set_noted(lw, m.id, kid, value_word(lw, c2, vt));
    }
    watch_note(lw, pos, m, "set", Val{c2, vt}, "key", *k);
}

// ---- `else` forms ----

bool is_get_else(Lower& lw, const ast::Expr& x) {
    if (x.kind() != ast::Expr::Kind::Method) return false;
    const auto& mc = std::get<ast::Expr::Method>(x.v);
    if (mc.args.size() != 1) return false;
    // `o?.get(k) else d`: the `?` leaves for the `else`, whatever `get` is.
    if (receiver_try(lw, *mc.recv)) return false;
    if (mc.name == "get") {
        if (lw.std_module_of(*mc.recv, "env") || lw.std_module_of(*mc.recv, "net")) return false;
        // A type's own `get` is an ordinary call, wherever its value is.
        if (auto key = method_key(lw, *mc.recv, "get"); key && lw.sigs.has(*key)) return false;
        // So is a trait's, on an element or field of a known type.
        if (auto t = path_ty(lw, *mc.recv); t && t->tag != TyTag::Map && t->tag != TyTag::List) return false;
        // A local of a known type other than a map (a list, or a type with
        // its own `get`) keeps its own `else` form.
        if (mc.recv->kind() == ast::Expr::Kind::Name)
            if (auto key = lw.lookup(std::get<ast::Expr::Name>(mc.recv->v).name)) {
                Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
                return t.is_unknown() || t.tag == TyTag::Map;
            }
        return true;
    }
    if (mc.name == "remove") {
        if (mc.recv->kind() != ast::Expr::Kind::Name) return false;
        auto key = lw.lookup(std::get<ast::Expr::Name>(mc.recv->v).name);
        if (!key) return false;
        // A type's own `remove` is an ordinary call.
        if (auto own = method_key(lw, *mc.recv, "remove"); own && lw.sigs.has(*own)) return false;
        Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
        return t.is_unknown() || t.tag == TyTag::Map;
    }
    return false;
}

// `if v := m.get(k)` on a local map of scalar values: the key's entry (0
// when it is absent), read where the value is bound, with no optional
// boxed between; -1 when the read takes its usual form.
int64_t map_get_entry(Lower& lw, const ast::Expr& value, Ty& vt) {
    if (!lw.opts.on("rawread") || !is_get_else(lw, value)) return -1;
    const auto& mc = std::get<ast::Expr::Method>(value.v);
    if (mc.name != "get" || mc.recv->kind() != ast::Expr::Kind::Name) return -1;
    auto key = lw.lookup(std::get<ast::Expr::Name>(mc.recv->v).name);
    if (!key) return -1;
    Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
    if (t.tag != TyTag::Map || is_pending_map(t)) return -1;
    if (!tag_in(t.v(), {TyTag::Int, TyTag::Char, TyTag::Sized, TyTag::Bool, TyTag::Float})) return -1;
    auto m = lw.lower_value(*mc.recv, std::nullopt);
    if (!m || m->ty.tag != TyTag::Map) return -1;
    const Ty kt = m->ty.k();
    vt = m->ty.v();
    auto k = lw.lower_value(mc.args[0].value, kt);
    if (!k) return -1;
    *k = join_key(lw, *m, *k);
    if (auto e = slice_found(lw, *m, mc.args[0].value, *k, nullptr)) return *e;
    int64_t kid = key_word(lw, lw.convert(*k, kt, expr_pos(mc.args[0].value)), kt);
    return find_entry(lw, m->id, kid, kt, true);
}

bool scalar_get_else(Lower& lw, const ast::Expr& value) {
    if (lw.opts.off("getelse") || !is_get_else(lw, value)) return false;
    const auto& mc = std::get<ast::Expr::Method>(value.v);
    if (mc.name != "get") return false;
    auto t = path_ty(lw, *mc.recv);
    if (!t || t->tag != TyTag::Map || is_pending_map(*t)) return false;
    return tag_in(t->v(), {TyTag::Int, TyTag::Char, TyTag::Sized, TyTag::Bool, TyTag::Float});
}

OptVal lower_get_else(Lower& lw, const ast::Expr& callx, const ast::Else& otherwise, const ast::Pos& pos,
                      bool share) {
    const auto& mc = std::get<ast::Expr::Method>(callx.v);
    const ast::Expr& key = mc.args[0].value;
    bool remove = mc.name == "remove";
    auto m = lw.lower_value(*mc.recv, std::nullopt);
    if (!m) return std::nullopt;
    if (m->ty.tag == TyTag::List && !remove && !m->ty.e().is_unknown())
        return list_get_else(lw, *m, key, m->ty.e(), otherwise, pos, share);
    if (m->ty.tag != TyTag::Map || is_pending_map(m->ty))
        return lw.unsupported(pos, "`." + mc.name + "(k) else` on a " + tick(m->ty.name()));
    const Ty kt = m->ty.k(), vt = m->ty.v();
    auto k = lw.lower_value(key, kt);
    if (!k) return std::nullopt;
    std::optional<int64_t> found;
    if (!remove) {
        *k = join_key(lw, *m, *k);
        found = slice_found(lw, *m, key, *k, nullptr);
    }
    int64_t kid = found ? -1 : key_word(lw, lw.convert(*k, kt, expr_pos(key)), kt);
    if (remove) with_snap(lw, *mc.recv, m->id);
    int64_t e = found ? *found : find_entry(lw, m->id, kid, kt, !remove);
    Split sp = split_entry(lw, e, vt);
    int64_t v = entry_value(lw, e, vt);
    if (remove)
        lw.call("rt.map_remove", {m->id, kid}, Ty::Unit());
    else if ((!(share && get_share_ty(lw, vt)) && !takes_place(lw, callx)) || lw.with_copied(callx))
        v = own_copy(lw, Val{v, vt});
    split_miss(lw, sp, {v});
    lw.else_path(otherwise, vt, sp.join, pos);
    int64_t r = split_end(lw, sp, std::nullopt);
    if (!remove && !found) note_entry(lw, *mc.recv, key, otherwise, k->id, kid, e);
    return Val{r, vt};
}

// ---- Methods ----

OptVal lower_coll_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& npos,
                                const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    // Taken before the arguments are lowered: theirs are their own.
    const int64_t log_mx = std::exchange(lw.set_log_mx, -1);
    for (const auto& a : args)
        if (a.label || a.mutable_) return lw.unsupported(npos, method_text(name) + " with a labelled or `mut` argument");
    auto refuse = [&] { return lw.unsupported(npos, method_text(name) + " on " + tick(r.ty.name())); };
    if (is_pending_map(r.ty)) {
        if (name == "add" && args.size() == 1) return settle_set_add(lw, r, args, npos);
        if (name == "push" && args.size() == 2) return settle_map_push(lw, r, args, npos);
        if (name == "get_or" && args.size() == 2) return settle_map_get_or(lw, r, args, npos);
        if (name == "contains" && args.size() == 1) return pending_contains(lw, r, args, npos);
        if (name != "len") return lw.unsupported(npos, "an empty `{}` whose type isn't known");
    }
    auto count = [&] { return rawop(lw, Prim::Load64, {r.id}, Ty::Int()); };
    if (name == "len" && args.empty()) return Val{count(), Ty::Int()};
    if (name == "is_empty" && args.empty())
        return Val{lw.op(Opcode::Eq, {count(), lw.konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
    if (r.ty.tag == TyTag::Map) {
        const Ty kt = r.ty.k(), vt = r.ty.v();
        if (name == "push" && args.size() == 2) return map_push(lw, r, kt, vt, args, npos);
        std::vector<Val> vs;
        for (size_t i = 0; i < args.size(); i++) {
            std::optional<Ty> w;
            if (name[0] == '#') w = Ty::Int();
            if (name == "contains" || name == "remove" || name == "get" || name == "get_or") w = kt;
            if (name == "get_or" && i == 1) w = vt;
            if (name == "top") w = Ty::Int();
            auto v = lw.lower_value(args[i].value, w);
            if (!v) return std::nullopt;
            vs.push_back(*v);
        }
        if (name == "#used" || ((name == "#live" || name == "#key" || name == "#value" || name == "#lent") && vs.size() == 1))
            return map_entry_read(lw, r, name, vs);
        std::optional<int64_t> found;
        if ((name == "get" || (name == "contains" && lw.opts.on("slicefind"))) && vs.size() == 1) {
            vs[0] = join_key(lw, r, vs[0]);
            found = slice_found(lw, r, args[0].value, vs[0], nullptr);
        }
        if (found && name == "contains")
            return Val{lw.op(Opcode::Ne, {*found, lw.konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
        if (found) return map_get_found(lw, *found, vt, npos);
        auto key = [&] { return key_word(lw, lw.convert(vs[0], kt, expr_pos(args[0].value)), kt); };
        if (name == "contains" && vs.size() == 1) return map_has_fast(lw, r, key(), true);
        if (name == "remove" && vs.size() == 1) {
            int64_t kid = key();
            if (want && want->is_unit()) {
                lw.call("rt.map_remove", {r.id, kid}, Ty::Unit());
                return Val{-1, Ty::Unit()};
            }
            return map_remove_value(lw, r, kid, vt, npos);
        }
        // The lists are the caller's own: records and lists in them are
        // copies, so a change to either side never reaches the other (a key
        // changed in the map's storage would lose its entry). A map's own
        // loop reads them by `#keys` and `#values`, and copies what it binds.
        auto own = [&](int64_t l, const Ty& e) {
            Val list{l, Ty::List(e)};
            return name[0] == '#' ? list : Val{own_elems(lw, list), list.ty};
        };
        if ((name == "keys" || name == "#keys") && vs.empty()) return own(keys_list(lw, r.id, kt), kt);
        if (name == "top" && vs.size() == 1 && vt.tag == TyTag::Int && kt.elem_bytes() == 8) {
            int64_t n = lw.convert(vs[0], Ty::Int(), expr_pos(args[0].value));
            return Val{lw.call("rt.map_top", {r.id, n}, Ty::List(kt)), Ty::List(kt)};
        }
        if ((name == "values" || name == "#values") && vs.empty()) {
            Ty lt = Ty::List(vt);
            int64_t w = vt.elem_bytes();
            if (w < 8) return Val{lw.call("rt.map_values_n", {r.id, lw.konst(w, Ty::Int())}, lt), lt};
            return own(lw.call("rt.map_values", {r.id}, lt), vt);
        }
        if (name == "get" && vs.size() == 1) return map_get(lw, r, key(), vt, npos);
        if (name == "get_or" && vs.size() == 2) {
            int64_t kid = key();
            int64_t d = lw.convert(vs[1], vt, expr_pos(args[1].value));
            return Val{map_get_or(lw, r, kid, d, vt), vt};
        }
        return refuse();
    }
    const Ty e = r.ty.e();
    if (name == "is_subset" && args.size() == 1) {
        auto b = lw.lower_value(args[0].value, std::nullopt);
        if (!b) return std::nullopt;
        auto d = set_op(lw, r, "difference", *b, npos);
        if (!d) return std::nullopt;
        return Val{lw.op(Opcode::Eq, {rawop(lw, Prim::Load64, {d->id}, Ty::Int()), lw.konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
    }
    if ((name == "union" || name == "intersect" || name == "difference") && args.size() == 1) {
        auto b = lw.lower_value(args[0].value, std::nullopt);
        if (!b) return std::nullopt;
        return set_op(lw, r, name, *b, npos);
    }
    std::vector<Val> vs;
    for (const auto& a : args) {
        auto v = lw.lower_value(a.value, name[0] == '#' ? Ty::Int() : e);
        if (!v) return std::nullopt;
        vs.push_back(*v);
    }
    if (name == "#used" || ((name == "#live" || name == "#key") && vs.size() == 1)) return map_entry_read(lw, r, name, vs);
    if (name == "add" && vs.size() == 1) {
        int64_t kid = stored_key(lw, args[0].value, vs[0], e, expr_pos(args[0].value));
        if (log_mx >= 0)
            return Val{lw.call("rt.mutex_set_add", {log_mx, r.id, kid}, Ty::Bool()), Ty::Bool()};
        return Val{lw.call("rt.map_add", {r.id, kid}, Ty::Bool()), Ty::Bool()};
    }
    if (name == "contains" && vs.size() == 1)
        return map_has_fast(lw, r, key_word(lw, lw.convert(vs[0], e, expr_pos(args[0].value)), e), false);
    if (name == "remove" && vs.size() == 1) {
        int64_t kid = key_word(lw, lw.convert(vs[0], e, expr_pos(args[0].value)), e);
        return Val{lw.call("rt.map_remove", {r.id, kid}, Ty::Bool()), Ty::Bool()};
    }
    if (name == "sorted" && vs.empty() && tag_in(e, {TyTag::Int, TyTag::Str, TyTag::Char})) {
        Ty lt = Ty::List(e);
        int64_t w = e.elem_bytes();
        int64_t keys = lw.call("rt.map_keys", {r.id}, w < 8 ? Ty::List(Ty::Int()) : lt);
        lw.call("rt.list_sort", {keys, lw.konst(e.tag == TyTag::Str ? 1 : 0, Ty::Int())}, Ty::Unit());
        if (w == 8) return Val{keys, lt};
        // Chars in narrow storage: the sorted words written at their width.
        int64_t narrow = keys_list(lw, r.id, e);
        lw.call("rt.list_narrow_into", {narrow, keys, lw.konst(w, Ty::Int())}, Ty::Unit());
        return Val{narrow, lt};
    }
    return refuse();
}

OptVal map_push(Lower& lw, const Val& m, const Ty& kt, const Ty& vt, const std::vector<ast::Arg>& args,
                       const ast::Pos& pos) {
    if (vt.tag != TyTag::List) return lw.unsupported(pos, "`.push(k, x)` on " + tick(m.ty.name()));
    auto k = lw.lower_value(args[0].value, kt);
    if (!k) return std::nullopt;
    int64_t kid = stored_key(lw, args[0].value, *k, kt, expr_pos(args[0].value));
    auto x = lw.lower_value(args[1].value, vt.e());
    if (!x) return std::nullopt;
    return map_push_vals(lw, m, vt, kid, *x, args[1].value, pos);
}

OptVal map_push_vals(Lower& lw, const Val& m, const Ty& vt, int64_t kid, const Val& x, const ast::Expr& xe,
                            const ast::Pos& pos) {
    if (vt.tag != TyTag::List) return lw.unsupported(pos, "`.push(k, x)` on " + tick(m.ty.name()));
    return map_push_word(lw, m, vt, kid, Val{lw.copy_if_place(xe, x), x.ty}, pos);
}

// Pushes x onto the list stored under kid, making the list on first use.
OptVal map_push_word(Lower& lw, const Val& m, const Ty& vt, int64_t kid, const Val& x, const ast::Pos& pos) {
    const Ty et = vt.e();
    int64_t xv = x.id;
    int64_t e = find_entry_of(lw, m, kid, false);
    Split sp = split_entry(lw, e, vt);
    split_miss(lw, sp, {entry_value(lw, e, vt)});
    int64_t nl = lw.call(list_new_entry(lw, vt), {lw.konst(0, Ty::Int())}, vt);
    lw.call("rt.map_set", {m.id, kid, nl}, Ty::Unit());
    int64_t l = split_end(lw, sp, Ids{nl});
    lw.call(push_entry(et), {l, lw.convert(Val{xv, x.ty}, et, pos)}, Ty::Unit());
    return Val{-1, Ty::Unit()};
}

OptVal set_op(Lower& lw, const Val& a, const std::string& name, const Val& b, const ast::Pos& pos) {
    bool ok = a.ty.tag == TyTag::Set || a.ty.tag == TyTag::List;
    if (!ok || !is_key_type(lw, a.ty.e())) return lw.unsupported(pos, method_text(name) + " on a " + tick(a.ty.name()));
    const Ty e = a.ty.e();
    auto x = as_set(lw, a, e, pos);
    if (!x) return std::nullopt;
    auto y = as_set(lw, b, e, pos);
    if (!y) return std::nullopt;
    Ty st = Ty::Set(e);
    if (name == "union") return Val{lw.call("rt.set_union", {*x, *y}, st), st};
    return Val{lw.call("rt.set_filter", {*x, *y, lw.konst(name == "intersect" ? 1 : 0, Ty::Int())}, st), st};
}

std::optional<int64_t> as_set(Lower& lw, const Val& v, const Ty& e, const ast::Pos& pos) {
    if (v.ty.tag == TyTag::Set && same_ty(v.ty.e(), e)) return v.id;
    if (v.ty.tag == TyTag::List && same_ty(v.ty.e(), e)) {
        int64_t l = v.id;
        // The runtime reads 8-byte words.
        if (e.elem_bytes() < 8) {
            const char* entry = narrow_signed_elem(e) ? "rt.list_widen_signed" : "rt.list_widen";
            l = lw.call(entry, {v.id, lw.konst(e.elem_bytes(), Ty::Int())}, Ty::List(Ty::Int()));
        }
        return lw.call("rt.set_from_list", {kind_val(lw, e), lw.konst(SET_VALUES, Ty::Int()), l}, Ty::Set(e));
    }
    lw.problem(pos, "expected a set or list of " + tick(e.name()) + ", found " + tick(v.ty.name()));
    return std::nullopt;
}

int64_t keys_list(Lower& lw, int64_t t, const Ty& kt) {
    int64_t w = kt.elem_bytes();
    if (w < 8) return lw.call("rt.map_keys_n", {t, lw.konst(w, Ty::Int())}, Ty::List(kt));
    return lw.call("rt.map_keys", {t}, Ty::List(kt));
}

// ---- Printing ----

namespace {

// The descriptor by which "rt.out_desc" prints a nested value; empty for a
// type it cannot show.
std::string text_desc(const Ty& t) {
    switch (t.tag) {
        case TyTag::Int: return "i";
        case TyTag::Str: return "s";
        case TyTag::Bool: return "b";
        case TyTag::Float: return "f";
        case TyTag::F32: return "g";
        case TyTag::Char: return "c";
        case TyTag::Bytes: return "y";
        case TyTag::Sized:
            if (narrow_signed_elem(t)) return t.elem_bytes() == 1 ? "j" : t.elem_bytes() == 2 ? "k" : "n";
            if (t.elem_bytes() != 8) return std::to_string(t.elem_bytes());
            return t.is_sized(IntKind::U64) ? "" : "i";
        case TyTag::List: {
            std::string e = text_desc(t.e());
            return e.empty() ? e : "L" + e;
        }
        case TyTag::Set: {
            std::string e = text_desc(t.e());
            return e.empty() ? e : "T" + e;
        }
        case TyTag::Map: {
            std::string k = text_desc(t.k()), v = text_desc(t.v());
            return k.empty() || v.empty() ? "" : "M" + k + v;
        }
        default: return "";
    }
}

}  // namespace

OptVal out_table(Lower& lw, const Val& v, const ast::Pos& pos) {
    if (is_pending_map(v.ty)) return lw.unsupported(pos, "an empty `{}` whose type isn't known");
    if (!v.ty.is_coll()) return lw.unsupported(pos, "printing a " + tick(v.ty.name()));
    bool map = v.ty.tag == TyTag::Map;
    int64_t kk = scalar_kind(map ? v.ty.k() : v.ty.e());
    int64_t vk = map ? scalar_kind(v.ty.v()) : 0;
    if (kk >= 0 && vk >= 0) {
        if (map)
            lw.call("rt.out_map", {v.id, lw.konst(kk, Ty::Int()), lw.konst(vk, Ty::Int())}, Ty::Unit());
        else
            lw.call("rt.out_set", {v.id, lw.konst(kk, Ty::Int())}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    std::string d = text_desc(v.ty);
    if (d.empty() && text_gap(lw, v.ty).empty()) {
        lw.call("rt.out_str", {compound_text(lw, v)}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    if (d.empty()) return lw.unsupported(pos, "printing a " + tick(v.ty.name()));
    lw.call("rt.out_desc", {v.id, lw.str_value(d)}, Ty::Unit());
    return Val{-1, Ty::Unit()};
}

// ---- Pair loops ----

namespace {

std::vector<ast::Binder> pair_binders(const std::string& x, const ast::Stmt& s) {
    if (s.kind() != ast::Stmt::Kind::LetTuple) return {};
    const auto& t = std::get<ast::Stmt::LetTuple>(s.v);
    if (t.value.kind() != ast::Expr::Kind::Name || std::get<ast::Expr::Name>(t.value.v).name != x) return {};
    if (t.names.size() != 2) return {};
    return t.names;
}

}  // namespace

namespace {

// Whether an expression only reads locals and literals: it calls nothing,
// so it cannot reach a map.
bool quiet_expr(const ast::Expr& e, int depth) {
    using K = ast::Expr::Kind;
    if (depth > 32) return false;
    switch (e.kind()) {
        case K::Int:
        case K::Float:
        case K::Char:
        case K::Bool:
        case K::Name: return true;
        case K::Unary: return quiet_expr(*std::get<ast::Expr::Unary>(e.v).operand, depth + 1);
        case K::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            return quiet_expr(*b.lhs, depth + 1) && quiet_expr(*b.rhs, depth + 1);
        }
        default: return false;
    }
}

// Statements of quiet expressions that assign only to locals, with `if`,
// `while`, `break` and `continue` around them.
bool quiet_body(const std::vector<ast::Stmt>& body, size_t from, int depth) {
    using K = ast::Stmt::Kind;
    if (depth > 32) return false;
    for (size_t i = from; i < body.size(); i++) {
        const ast::Stmt& s = body[i];
        switch (s.kind()) {
            case K::Let: {
                const auto& l = std::get<ast::Stmt::Let>(s.v);
                if (l.otherwise || !quiet_expr(l.value, depth + 1)) return false;
                break;
            }
            case K::Assign: {
                const auto& a = std::get<ast::Stmt::Assign>(s.v);
                if (a.target->kind() != ast::Expr::Kind::Name || !quiet_expr(a.value, depth + 1)) return false;
                break;
            }
            case K::While: {
                const auto& w = std::get<ast::Stmt::While>(s.v);
                if (!quiet_expr(w.cond, depth + 1) || !quiet_body(w.body, 0, depth + 1)) return false;
                break;
            }
            case K::Break:
            case K::Continue: break;
            case K::Eval: {
                const ast::Expr& e = std::get<ast::Stmt::Eval>(s.v).value;
                if (e.kind() != ast::Expr::Kind::If) return false;
                const auto& f = std::get<ast::Expr::If>(e.v);
                if (f.else_err) return false;
                for (const auto& b : f.branches) {
                    if (b.cond.kind() != ast::Cond::Kind::Test) return false;
                    if (!quiet_expr(std::get<ast::Cond::Test>(b.cond.v).value, depth + 1)) return false;
                    if (!quiet_body(b.body, 0, depth + 1)) return false;
                }
                if (f.els && !quiet_body(*f.els, 0, depth + 1)) return false;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// Key and value words the walk reads as they are.
bool walk_word(const Ty& t) { return tag_in(t, {TyTag::Int, TyTag::Bool, TyTag::Char, TyTag::Str, TyTag::Float}); }

ast::Expr entry_call(const std::string& fm, const std::string& what, const std::string& i, const ast::Pos& p) {
    ast::Expr::Method mc{map_local(fm, p), what, p, {}};
    mc.args.push_back(ast::Arg{std::nullopt, false, false, map_local(i, p), std::nullopt});
    return ast::Expr{mc};
}

// The same path of names and fields, wherever it is written.
bool same_path(const ast::Expr& a, const ast::Expr& b) {
    if (const auto* x = std::get_if<ast::Expr::Name>(&a.v)) {
        const auto* y = std::get_if<ast::Expr::Name>(&b.v);
        return y && x->name == y->name;
    }
    const auto* x = std::get_if<ast::Expr::Member>(&a.v);
    const auto* y = std::get_if<ast::Expr::Member>(&b.v);
    return x && y && x->name == y->name && same_path(*x->recv, *y->recv);
}

// Turns each `iter[key] = v` (or `op=`) of the body, in its blocks of
// `if`, `match` and loops too, into `v` alone, counting them in n: what
// is left shows what else the body may change.
void drop_own_sets(std::vector<ast::Stmt>& body, const ast::Expr& iter, const std::string& key, int& n) {
    for (auto& s : body) {
        if (auto* a = std::get_if<ast::Stmt::Assign>(&s.v)) {
            const auto* ix = std::get_if<ast::Expr::Index>(&a->target->v);
            const auto* k = ix ? std::get_if<ast::Expr::Name>(&ix->index->v) : nullptr;
            if (k && k->name == key && same_path(*ix->recv, iter)) {
                ast::Expr v = a->value;
                s = ast::Stmt{ast::Stmt::Eval{std::move(v)}};
                n++;
            }
        } else if (auto* e = std::get_if<ast::Stmt::Eval>(&s.v)) {
            if (auto* f = std::get_if<ast::Expr::If>(&e->value.v)) {
                for (auto& b : f->branches)
                    drop_own_sets(b.body, iter, key, n);
                if (f->els) drop_own_sets(*f->els, iter, key, n);
            } else if (auto* m = std::get_if<ast::Expr::Match>(&e->value.v)) {
                for (auto& arm : m->arms)
                    drop_own_sets(arm.body, iter, key, n);
            }
        } else if (auto* w = std::get_if<ast::Stmt::While>(&s.v)) {
            drop_own_sets(w->body, iter, key, n);
        } else if (auto* f = std::get_if<ast::Stmt::For>(&s.v)) {
            drop_own_sets(f->body, iter, key, n);
        }
    }
}

// A body whose only changes to the map set the value of the key it is at
// (pairset): no entry moves, so the walk stays in place. The values are
// read as lent, the map their owner: a value the body replaces stays as it
// was for the names that read it.
bool sets_own_key(Lower& lw, const std::vector<ast::Binder>& pair, const std::vector<ast::Stmt>& body,
                  const ast::Expr& iter) {
    if (lw.opts.off("pairset") || pair[0].name == "_" || pair[0].mutable_ || pair[1].mutable_) return false;
    std::vector<ast::Stmt> rest(body.begin() + 1, body.end());
    int n = 0;
    drop_own_sets(rest, iter, pair[0].name, n);
    return n > 0 && !walk_changed(lw, rest, iter);
}

// A body that cannot change the map walks its entries in place: the live
// ones, in order, as the snapshot lists would give them.
void walk_pairs(Lower& lw, const std::vector<ast::Binder>& pair, const std::string& num, const std::vector<ast::Stmt>& body,
                size_t from, const ast::Pos& p, const ast::Pos& pos, bool lent = false) {
    std::string fm = "#fm" + num, fi = "#fi" + num;
    std::vector<ast::Stmt> inner;
    const char* reads[] = {"#key", lent ? "#lent" : "#value"};
    for (size_t b = 0; b < 2; b++) {
        if (pair[b].name == "_") continue;
        inner.push_back(ast::Stmt{ast::Stmt::Let{pair[b].name, pair[b].pos, pair[b].mutable_, entry_call(fm, reads[b], fi, p),
                                                 std::nullopt}});
    }
    for (size_t s = from; s < body.size(); s++)
        inner.push_back(body[s]);
    ast::Expr::If live;
    live.branches.push_back(ast::Branch{ast::Cond{ast::Cond::Test{entry_call(fm, "#live", fi, p)}}, inner});
    live.pos = p;
    ast::Expr lo{ast::Expr::Int{"0", p}};
    ast::Expr hi = method_of(map_local(fm, p), "#used", p);
    ast::Expr range{ast::Expr::Range{Box<ast::Expr>(lo), Box<ast::Expr>(hi), false, p}};
    std::vector<ast::Stmt> loop{ast::Stmt{ast::Stmt::Eval{ast::Expr{live}}}};
    lw.lower_stmt(ast::Stmt{ast::Stmt::For{false, fi, p, false, range, loop, pos, {}, {}}});
}

}  // namespace

// The words of entry i of a map that a pair walk reads: whether it is live,
// its key and its value.
OptVal map_entry_read(Lower& lw, const Val& m, const std::string& name, const std::vector<Val>& args) {
    int64_t mp = lw.op(Opcode::Copy, {m.id}, Ty::Int());
    if (name == "#used") return Val{load_word(lw, mp, 8), Ty::Int()};
    int64_t i = args.at(0).id;
    // A set's entries have no value word.
    bool set = m.ty.tag == TyTag::Set;
    int64_t at = lw.op(Opcode::Mul, {i, lw.konst(set ? 16 : 24, Ty::Int())}, Ty::Int());
    int64_t e = lw.op(Opcode::Add, {load_word(lw, mp, 40), at}, Ty::Int());
    if (name == "#live")
        return Val{lw.op(Opcode::Ne, {load_word(lw, e, 0), lw.konst(-1, Ty::Int())}, Ty::Bool()), Ty::Bool()};
    if (name == "#key") {
        Ty kt = set ? m.ty.e() : m.ty.k();
        return Val{rawop(lw, Prim::Load64, {lw.op(Opcode::Add, {e, lw.konst(8, Ty::Int())}, Ty::Int())}, kt), kt};
    }
    return Val{entry_value(lw, e, m.ty.v()), m.ty.v()};
}

bool is_pair_loop(Lower&, const std::string& x, const Val& m, const std::vector<ast::Stmt>& body) {
    return !body.empty() && m.ty.tag == TyTag::Map && !pair_binders(x, body[0]).empty();
}

namespace {

bool has_continue(const std::vector<ast::Stmt>& body, int depth);

bool stmt_continues(const ast::Stmt& s, int depth) {
    if (s.kind() == ast::Stmt::Kind::Continue) return true;
    if (depth > ast::WALK_DEPTH_LIMIT) return true;
    std::function<bool(const ast::Expr&)> in_expr = [&](const ast::Expr& e) {
        return ast::for_each_child(e, in_expr, [&](const ast::Stmt& t) { return stmt_continues(t, depth + 1); });
    };
    return ast::for_each_child(s, in_expr, [&](const ast::Stmt& t) { return stmt_continues(t, depth + 1); });
}

bool has_continue(const std::vector<ast::Stmt>& body, int depth) {
    for (const auto& s : body)
        if (stmt_continues(s, depth)) return true;
    return false;
}

// A body that ends in `break` or `return` and has no `continue` runs once,
// for the first live entry: what it changes in the map comes after its
// pair was read, so the walk needs no snapshot (`for k, _ in m` then
// `m.remove(k)` and `break`, an ordered map's oldest entry taken off).
bool first_turn_only(const std::vector<ast::Stmt>& body, size_t from) {
    if (body.size() <= from) return false;
    auto last = body.back().kind();
    if (last != ast::Stmt::Kind::Break && last != ast::Stmt::Kind::Return) return false;
    return !has_continue(std::vector<ast::Stmt>(body.begin() + ptrdiff_t(from), body.end()), 0);
}

}  // namespace

// The loop walks snapshot lists of the keys and values with one counter, so
// changes to the map inside the body do not change the pairs visited.
void for_pairs(Lower& lw, const std::string& x, const ast::Expr& iter, const Val& m, const std::vector<ast::Stmt>& body,
                      const ast::Pos& pos) {
    auto pair = pair_binders(x, body[0]);
    int64_t n = ++lw.nvars;
    ast::Pos p = expr_pos(iter);
    std::string num = std::to_string(n);
    std::string fm = "#fm" + num;
    // A map of task handles: its copy and its values list hold them too,
    // so the loop's value variable is a handle that may be waited.
    auto handles = handle_list_of(lw, iter, m.id);
    std::string fm_key = lw.declare(fm, m.ty, m.id);
    if (handles) keep_handle_list(lw, fm_key, *handles);
    // A part the loop names `_` is never read, whatever its type (blankwalk).
    auto walks = [&](size_t b, const Ty& t) {
        return walk_word(t) || (pair[b].name == "_" && lw.opts.on("blankwalk"));
    };
    if (!handles && !lw.in_rt && lw.opts.on("pairwalk") && walks(0, m.ty.k()) && walks(1, m.ty.v()) &&
        (quiet_body(body, 1, 0) || (lw.opts.on("mapwalk") && !walk_changed(lw, body, iter)) ||
         (lw.opts.on("firstwalk") && first_turn_only(body, 1)))) {
        walk_pairs(lw, pair, num, body, 1, p, pos);
        return;
    }
    if (!handles && !lw.in_rt && lw.opts.on("pairwalk") && lw.opts.on("mapwalk") && walk_word(m.ty.k()) &&
        sets_own_key(lw, pair, body, iter)) {
        walk_pairs(lw, pair, num, body, 1, p, pos, !tag_in(m.ty.v(), {TyTag::Int, TyTag::Bool, TyTag::Char, TyTag::Float}));
        return;
    }
    // A body that may change the map reads values of their own (the map's
    // own values list shares its records and lists).
    bool own_values = walk_changed(lw, body, iter);
    for (const char* w : {"keys", "values"}) {
        std::string read = own_values && w[0] == 'v' ? w : std::string("#") + w;
        ast::Stmt::Let let{std::string("#f") + w + num, p, false, method_of(map_local(fm, p), read, p), std::nullopt};
        lw.lower_stmt(ast::Stmt{let});
    }
    ast::Expr i = map_local("#fi" + num, p);
    std::vector<ast::Stmt> inner;
    const char* lists[] = {"#fkeys", "#fvalues"};
    for (size_t b = 0; b < 2; b++) {
        if (pair[b].name == "_") continue;
        ast::Expr at{ast::Expr::Index{map_local(lists[b] + num, p), i, p}};
        inner.push_back(ast::Stmt{ast::Stmt::Let{pair[b].name, pair[b].pos, pair[b].mutable_, at, std::nullopt}});
    }
    for (size_t s = 1; s < body.size(); s++)
        inner.push_back(body[s]);
    ast::Expr lo{ast::Expr::Int{"0", p}};
    ast::Expr hi = method_of(map_local("#fkeys" + num, p), "len", p);
    ast::Expr range{ast::Expr::Range{Box<ast::Expr>(lo), Box<ast::Expr>(hi), false, p}};
    lw.lower_stmt(ast::Stmt{ast::Stmt::For{false, "#fi" + num, p, false, range, inner, pos, {}, {}}});
}

namespace {

// Walks the entries of the table recv names in place, binding what pair
// names; the receiver is read once, as a list of them would be made.
void walk_table(Lower& lw, const ast::Expr& recv, TyTag tag, const std::vector<ast::Binder>& pair,
                const std::vector<ast::Stmt>& body, const ast::Expr& iter, const ast::Pos& pos) {
    auto m = lw.lower_value(recv, std::nullopt);
    if (!m) return;
    if (m->ty.tag != tag) {
        lw.problem(expr_pos(iter), "a `for` over a `" + m->ty.name() + "` isn't in the native subset yet");
        return;
    }
    std::string num = std::to_string(++lw.nvars);
    lw.push_scope();
    lw.declare("#fm" + num, m->ty, m->id);
    walk_pairs(lw, pair, num, body, 0, expr_pos(iter), pos);
    lw.pop_scope();
}

}  // namespace

// `for k in m.keys()` and `for v in m.values()` where the body cannot
// change the map: the walk reads the entries in place, where the lists were
// copies taken before it.
bool for_map_part(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                  bool mutable_, const ast::Pos& pos) {
    const auto* mc = std::get_if<ast::Expr::Method>(&iter.v);
    if (mutable_ || !mc || !mc->args.empty() || (mc->name != "keys" && mc->name != "values")) return false;
    if (lw.in_rt || lw.opts.off("mapwalk") || lw.opts.off("pairwalk")) return false;
    auto t = recv_ty(lw, *mc->recv);
    if (!t || t->tag != TyTag::Map || !walk_word(t->k()) || !walk_word(t->v())) return false;
    if (handle_list_of(lw, *mc->recv, -1) || walk_changed(lw, body, *mc->recv)) return false;
    std::vector<ast::Binder> pair(2, ast::Binder{"_", mc->name_pos, false});
    pair[mc->name == "keys" ? 0 : 1] = ast::Binder{var, pos, false};
    walk_table(lw, *mc->recv, TyTag::Map, pair, body, iter, pos);
    return true;
}

// `for x in s` over a set the body cannot change: the walk reads the
// entries in place, where the loop walked a copy of the keys before (a
// list of them at every loop).
bool for_set_walk(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                  bool mutable_, const ast::Pos& pos) {
    if (mutable_ || lw.in_rt || lw.opts.off("setwalk")) return false;
    auto t = recv_ty(lw, iter);
    if (!t || t->tag != TyTag::Set || !walk_word(t->e())) return false;
    if (handle_list_of(lw, iter, -1) || walk_changed(lw, body, iter)) return false;
    walk_table(lw, iter, TyTag::Set, {ast::Binder{var, pos, false}, ast::Binder{"_", pos, false}}, body, iter, pos);
    return true;
}

}  // namespace zyl::mir
