// Struct values, as far as the data lowering needs them: the slot table,
// literals with labelled fields and defaults, and field reads. A struct is
// a record object holding slot k in word k.
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

// A served request's body text is made from its bytes when first read:
// word 4 of a `net.Request` holds 0 until then, so every read of it, by
// name or by a generated walk of the record, asks the runtime.
bool lazy_body_slot(const Lower& lw, int64_t obj, int64_t word) {
    return word == 4 && obj >= 0 && (size_t)obj < lw.vals.size() && lw.vals[(size_t)obj].tag == TyTag::Struct &&
           lw.vals[(size_t)obj].n == "net.Request";
}

int64_t load(Lower& lw, int64_t obj, int64_t word, const Ty& t) {
    if (lazy_body_slot(lw, obj, word)) return lw.call("rt.serve_body_text", {obj}, t);
    return lw.emit(packed(-1, Opcode::Load, {obj}, 8 * word, 0.0, "", -1), t);
}

void store(Lower& lw, int64_t obj, int64_t word, int64_t v) {
    lw.emit_void(packed(-1, Opcode::Store, {obj, v}, 8 * word, 0.0, "", -1));
}

// Every struct and enum has its key before any field type names one.
void declare_structs(Lower& lw, const ast::Program& prog) {
    declare_generic_types(lw, prog);
    note_invariants(lw, prog);
    declare_std_records(lw, false);
    for (const auto& s : prog.structs) {
        if (!s.generics.empty()) continue;
        lw.structs.set(lw.prefix + s.name, {});
        if (s.is_unique) uniq_type(lw, prog, s.name, lw.prefix + s.name);
    }
}

void struct_fields(Lower& lw, const ast::Program& prog) {
    declare_std_records(lw, true);
    for (const auto& s : prog.structs) {
        std::string key = lw.prefix + s.name;
        if (!s.generics.empty() || !lw.structs.has(key)) continue;
        std::vector<std::pair<std::string, Ty>> slots;
        std::vector<std::optional<ast::Expr>> defaults;
        bool any_default = false;
        for (const auto& f : s.fields) {
            auto t = lw.type_of(f.ty);
            if (!t) {
                lw.problem(f.pos, "field `" + f.name + "`: its type isn't in the native subset yet");
                t = Ty::Unknown();
            }
            slots.push_back({f.name, *t});
            defaults.push_back(std::optional<ast::Expr>(f.default_));
            any_default = any_default || f.default_.has_value();
        }
        lw.structs.set(key, slots);
        if (any_default) lw.field_defaults.set(key, defaults);
    }
}

// The slot of each argument: by label, by a bare name equal to a field's
// (or the `self.` member a bare field name becomes inside a method, which
// carries the member's own position), else the next slot no argument
// holds; -1 for none. The checker matches them alike.
std::vector<int64_t> arg_fields(const std::vector<std::string>& names, const std::vector<ast::Arg>& args) {
    auto field_at = [&](const std::string& n) -> int64_t {
        for (size_t k = 0; k < names.size(); k++)
            if (names[k] == n) return (int64_t)k;
        return -1;
    };
    std::vector<int64_t> out(args.size(), -1);
    std::vector<bool> positional(args.size(), false);
    for (size_t a = 0; a < args.size(); a++) {
        if (args[a].label) {
            out[a] = field_at(args[a].label->name);
            continue;
        }
        if (auto* n = std::get_if<ast::Expr::Name>(&args[a].value.v)) {
            out[a] = field_at(n->name);
        } else if (auto* m = std::get_if<ast::Expr::Member>(&args[a].value.v)) {
            auto* r = std::get_if<ast::Expr::Name>(&m->recv->v);
            if (r && r->name == "self" && r->pos == m->name_pos) out[a] = field_at(m->name);
        }
        positional[a] = out[a] < 0;
    }
    size_t cursor = 0;
    auto held = [&](size_t k) {
        for (int64_t s : out)
            if (s == (int64_t)k) return true;
        return false;
    };
    for (size_t a = 0; a < args.size(); a++) {
        if (!positional[a]) continue;
        while (cursor < names.size() && held(cursor))
            cursor++;
        if (cursor < names.size()) out[a] = (int64_t)cursor++;
    }
    return out;
}

OptVal new_struct(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    const auto* found = lw.structs.find(key);
    if (!found) return lw.unsupported(pos, "building the struct `" + key + "`");
    auto slots = *found;
    Ids vs(slots.size(), -1);
    std::vector<std::string> names;
    for (const auto& sl : slots)
        names.push_back(sl.first);
    std::vector<int64_t> at_slot = arg_fields(names, args);
    std::vector<bool> lent = take_lent_fields(lw, args);
    for (size_t a = 0; a < args.size(); a++) {
        const ast::Arg& arg = args[a];
        size_t k = at_slot[a] < 0 ? slots.size() : (size_t)at_slot[a];
        ast::Pos at = arg.label ? arg.label->pos : expr_pos(arg.value);
        if (k == slots.size()) {
            if (arg.label)
                lw.problem(at, "`" + key + "` has no field `" + arg.label->name + "`");
            else
                lw.problem(at, "`" + key + "` has " + std::to_string(slots.size()) + " fields");
            return std::nullopt;
        }
        // A field named twice would leave one of its values nowhere.
        if (vs[k] != -1) {
            lw.problem(at, "field `" + slots[k].first + "` is given twice");
            return std::nullopt;
        }
        // A slice of an unchanging list into a field no code changes shares
        // the list's elements, as the list itself would be shared.
        const auto* ix = std::get_if<ast::Expr::Index>(&arg.value.v);
        bool slice_shares = ix && ix->index->kind() == ast::Expr::Kind::Range && lw.opts.on("frozenslice") &&
                            !(a < lent.size() && lent[a]) && slots[k].second.tag == TyTag::List &&
                            !field_changed(lw, key, slots[k].first) && get_share_ty(lw, slots[k].second) &&
                            shares_frozen_field(lw, *ix->recv);
        if (slice_shares) lw.lent_slice = &*ix->index;
        auto v = lw.lower_value(arg.value, slots[k].second);
        if (slice_shares) {
            lw.lent_slice = nullptr;
            lw.lent_made = -1;
        }
        if (!v) return std::nullopt;
        // An `any` field takes a record as a field of its own type would: a
        // place's copy, or a fresh record itself. Boxing copied every value, so
        // records nested in literals were copied again at each level.
        const Ty& want = slots[k].second;
        if (want.tag == TyTag::Any && v->ty.tag == TyTag::Struct && !(a < lent.size() && lent[a]) &&
            !lw.opts.off("anyfield")) {
            vs[k] = box_any(lw, Val{lw.copy_if_place(arg.value, *v), v->ty}, want.n, expr_pos(arg.value), true);
            continue;
        }
        int64_t id = lw.convert(*v, slots[k].second, expr_pos(arg.value));
        // A field no code changes may share what an unchanging local holds.
        bool shared = (a < lent.size() && lent[a]) ||
                      (!field_changed(lw, key, slots[k].first) && get_share_ty(lw, slots[k].second) &&
                       !(lw.opts.on("flatpiece") && reads_flat_element(lw, arg.value)) &&
                       shares_frozen_field(lw, arg.value));
        vs[k] = shared ? id : lw.copy_if_place(arg.value, Val{id, slots[k].second});
    }
    if (!fill_defaults(lw, key, slots, vs)) return std::nullopt;
    fill_response(lw, key, slots, vs);
    // Declared defaults first; what a std record literal still leaves out is zero.
    if (std_partial(lw, key, args) && !fill_private(lw, slots, vs, pos)) return std::nullopt;
    for (size_t k = 0; k < slots.size(); k++)
        if (vs[k] == -1) {
            lw.problem(pos, "field `" + slots[k].first + "` of `" + key + "` is missing");
            return std::nullopt;
        }
    own_groups(lw, slots, vs);
    int64_t size = lw.konst(8 * (int64_t)std::max<size_t>(slots.size(), 1), Ty::Int());
    int64_t kind = lw.konst(RECORD_KIND, Ty::Int());
    Ty t = Ty::Struct(key);
    int64_t obj = lw.call("rt.obj_new", {size, kind}, t);
    for (size_t k = 0; k < slots.size(); k++)
        store(lw, obj, (int64_t)k, vs[k]);
    check_invariants(lw, key, obj, pos, "", pos);
    return Val{obj, t};
}

OptVal struct_field(Lower& lw, const Val& obj, const std::string& name, const ast::Pos& pos) {
    const auto* slots = lw.structs.find(obj.ty.n);
    if (slots)
        for (size_t k = 0; k < slots->size(); k++)
            if ((*slots)[k].first == name) {
                const Ty& t = (*slots)[k].second;
                return Val{load(lw, obj.id, (int64_t)k, t), t};
            }
    lw.problem(pos, "`" + obj.ty.name() + "` has no field `" + name + "`");
    return std::nullopt;
}

OptVal lower_member_expr(Lower& lw, const ast::Expr::Member& m, const std::optional<Ty>& want) {
    if (auto g = generic_enum_ref(lw, *m.recv)) {
        // Written type arguments win; else the wanted instance (`Tree.Leaf`
        // where a `Tree[int]` goes) binds the parameters.
        std::optional<Ty> w = want;
        if (m.recv->kind() == ast::Expr::Kind::TypeArgs) {
            const auto& ta = std::get<ast::Expr::TypeArgs>(m.recv->v);
            w = generic_type(lw, ta.name, ta.args);
        }
        return generic_variant(lw, *g, m.name, nullptr, m.name_pos, w);
    }
    if (auto en = enum_ref(lw, *m.recv)) return variant_member(lw, *en, m.name, m.name_pos);
    // A module constant written with its module's alias: a scalar one is
    // its defining expression, any other a global slot.
    if (auto mod = lw.is_module_expr(*m.recv)) {
        std::string key = *mod + "." + m.name;
        if (lw.consts.has(key)) return lw.lower_const(key, want, expr_pos(*m.recv));
        if (lw.const_files.has(key) && lw.globals.has(key)) return const_global_value(lw, key, m.name_pos);
        // A module's function as a value: `xs.map(geo.twice)`.
        if (lw.sigs.has(key)) return fn_key_value(lw, key, std::get<ast::Expr::Name>(m.recv->v).name + "." + m.name, m.name_pos);
    }
    auto r = lw.lower_value(*m.recv, std::nullopt);
    if (!r) return std::nullopt;
    r = deref_use(lw, *r, m.name_pos);
    if (r->ty.tag == TyTag::Struct) return struct_field(lw, *r, m.name, m.name_pos);
    if (r->ty.tag == TyTag::Tuple) return tuple_member(lw, *r, m.name, m.name_pos);
    if (is_enum_name(lw, r->ty, m.name, {})) return lower_enum_name(lw, *r, m.name_pos);
    return lw.unsupported(m.name_pos, "a member access");
}

namespace {

// Whether a value of this type holds a struct anywhere, or lists of tuples
// kept in place: lists of such values need a copy function of their own
// instead of the runtime's.
bool holds_struct(const Lower& lw, const Ty& t) {
    const Ty* x = &t;
    while (x->tag == TyTag::List)
        x = &x->e();
    return x->tag == TyTag::Struct || (x->tag == TyTag::Tuple && flat_struct_of(lw, *x));
}

}  // namespace

// Copies of struct values and of lists that hold them go through one
// generated "copy." function per type. A recursive type copies as deep as
// its value: each copy function calls the next with the stack check of a
// program call, so a value nested too deep traps instead of overflowing.
int64_t copy_value(Lower& lw, const Val& v) {
    if (auto c = flat_copy_of(lw, v)) return *c;
    if (v.ty.is_coll()) return copy_table(lw, v);
    if (v.ty.tag == TyTag::Tuple) return copy_tuple(lw, v);
    bool list = v.ty.tag == TyTag::List;
    if (list && !holds_struct(lw, v.ty) && !needs_copy_fn(v.ty)) {
        const Ty& e = v.ty.e();
        if (e.tag != TyTag::List) return lw.copy_list(v);
    } else if (!list && v.ty.tag != TyTag::Struct && v.ty.tag != TyTag::Any) {
        // Maps, sets, tuples and `any` values are copied by the subsystems
        // that build them.
        lw.unsupported(lw.tail_at, "copying a `" + v.ty.name() + "`");
        return v.id;
    }
    std::string name = "copy." + v.ty.name();
    if (!lw.copy_tys.has(name)) {
        lw.copy_tys.set(name, v.ty);
        lw.sigs.set(name, Sig{{v.ty}, v.ty, false});
    }
    return call_guarded(lw, name, {v.id}, v.ty);
}

// The copy of an optional's value where it is present; none stays none.
int64_t copy_present(Lower& lw, const Val& v) {
    int64_t join = lw.new_block();
    int64_t p = lw.new_value(v.ty, "");
    lw.blocks[join].params.push_back(p);
    int64_t yes = lw.new_block();
    lw.branch(lw.op(Opcode::Ne, {v.id, lw.konst(0, Ty::Int())}, Ty::Bool()), yes, {}, join, {v.id});
    lw.seal(yes);
    lw.cur = yes;
    Val inner = unwrap(lw, v);
    lw.jump(join, {some(lw, Val{copy_value(lw, inner), inner.ty}).id});
    lw.seal(join);
    lw.cur = join;
    return p;
}

// Generated functions that walk a value call each other as deep as the
// value is nested: with the stack check of a program call, a value nested
// too deep traps instead of overflowing the stack.
int64_t call_guarded(Lower& lw, const std::string& name, const Ids& args, const Ty& t) {
    int64_t site = lw.add_site(RULE_CALL, SiteKind::Call, name, {1, 1});
    Inst i = packed(-1, Opcode::Call, args, 0, 0.0, name, site);
    if (t.is_unit()) {
        lw.emit_void(i);
        return -1;
    }
    return lw.emit(i, t);
}

bool frozen_slot(Lower& lw, const std::string& record, const std::string& field, const Ty& t) {
    return lw.opts.on("copyfrozen") && lw.fields_scanned && !lw.cells && !lw.in_rt &&
           !field_changed(lw, record, field) && get_share_ty(lw, t);
}

void gen_copy(Lower& lw, const std::string& name, const Ty& t) {
    if (t.is_coll()) return gen_map_copy(lw, name, t);
    Ids ps = lw.begin_fn(name, t, {t});
    int64_t x = ps[0];
    if (t.tag == TyTag::Any) {
        gen_any_copy(lw, x, t.n);
    } else if (t.tag == TyTag::Struct) {
        const auto slots = lw.structs.get_or(t.n, {});
        int64_t size = lw.konst(8 * (int64_t)std::max<size_t>(slots.size(), 1), Ty::Int());
        int64_t o = lw.call("rt.obj_new", {size, lw.konst(RECORD_KIND, Ty::Int())}, t);
        for (size_t k = 0; k < slots.size(); k++) {
            // A copy keeps a body not yet made as it is, with the bytes it comes from.
            int64_t f = lazy_body_slot(lw, x, (int64_t)k)
                            ? lw.emit(packed(-1, Opcode::Load, {x}, 8 * (int64_t)k, 0.0, "", -1), slots[k].second)
                            : load(lw, x, (int64_t)k, slots[k].second);
            // A field no code changes holds storage nothing changes: the copy
            // shares it (copyfrozen), as a record literal shares an unchanging
            // local's.
            if (is_shared_ty(slots[k].second) && !frozen_slot(lw, t.n, slots[k].first, slots[k].second))
                f = copy_value(lw, Val{f, slots[k].second});
            store(lw, o, (int64_t)k, f);
        }
        lw.finish(return_of(o));
    } else if (flat_gen_copy(lw, x, t)) {
    } else if (holds_struct(lw, t) || needs_copy_fn(t)) {
        // A fresh list of the same length, each element copied in turn.
        int64_t r = lw.call("rt.list_copy", {x, lw.konst(8, Ty::Int())}, t);
        int64_t n = lw.op(Opcode::Len, {r}, Ty::Int());
        index_loop(lw, n, [&](int64_t i) {
            int64_t e = copy_value(lw, Val{lw.op(Opcode::Get, {r, i}, t.e()), t.e()});
            lw.emit_void(packed(-1, Opcode::Set, {r, i, e}, 0, 0.0, "", -1));
        });
        lw.finish(return_of(r));
        for (size_t b = 0; b < lw.sealed.size(); b++)
            lw.sealed[b] = true;
    } else {
        lw.finish(return_of(lw.copy_list(Val{x, t})));
    }
    lw.end_fn(name, {1, 1});
}

}  // namespace zyl::mir
