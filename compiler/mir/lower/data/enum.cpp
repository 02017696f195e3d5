// Enum values. A flat enum (no variant has fields) is its tag; any other
// enum value is an object of kind 5 with the tag in word 0 and field j in
// word j + 1, and its variants without fields are one shared object each,
// made by "init.enums" and kept in a global slot; so are the values of a
// variant built from constant scalars, which nothing can change.
#include <cstring>

#include "host/num.hpp"
#include "host/text.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

// Registers enums in lw.enums, resolves written names to an enum key and variant position, and
// emits the code that builds variant values. Declaration takes two passes: declare_enums enters
// each non-generic enum with an empty case list, then enum_fields fills the lists, so a field may
// name an enum declared later. The name lookups yield a VariantRef, which new_variant turns into a
// constant tag, a load from a global slot or a fresh object. Slots are only reserved during
// lowering; gen_init_enums emits the function that fills them, so it must run after the variants
// were lowered.
void declare_enums(Lower& lw, const ast::Program& prog) {
    declare_std_kinds(lw);
    for (const auto& e : prog.enums) {
        if (!e.generics.empty()) continue;
        lw.enums.set(lw.prefix + e.name, {});
        if (e.is_unique) uniq_type(lw, prog, e.name, lw.prefix + e.name);
    }
}

// The order of the cases fixes the tags: the comparison code tests for 0, 1 and 2 directly, so
// reordering them would silently change every result. An Ordering that is already registered is
// kept.
void declare_ordering(Lower& lw) {
    if (lw.enums.has("Ordering")) return;
    lw.enums.set("Ordering", {Case{"Less", {}}, Case{"Equal", {}}, Case{"Greater", {}}});
}

void enum_fields(Lower& lw, const ast::Program& prog) {
    for (const auto& e : prog.enums) {
        std::string key = lw.prefix + e.name;
        if (!e.generics.empty() || !lw.enums.has(key)) continue;
        std::vector<Case> cases;
        for (const auto& v : e.variants) {
            Case c{v.name, {}};
            for (const auto& f : v.fields) {
                auto t = lw.type_of(f.ty);
                if (!t) {
                    // The field keeps its place with an unknown type, so later fields of the
                    // variant don't move to a lower position and its field count stays right.
                    lw.problem(f.pos, "field `" + f.name + "`: its type isn't in the native subset yet");
                    t = Ty::Unknown();
                }
                c.fields.push_back(Slot{f.name, *t});
            }
            cases.push_back(c);
        }
        lw.enums.set(key, cases);
    }
}

// An enum that isn't registered counts as flat, and so does one that declare_enums has entered but
// enum_fields hasn't filled yet. Ask only after the fields are known, or a value that is an object
// would be taken for a bare tag.
bool is_flat(const Lower& lw, const std::string& en) {
    const auto* cs = lw.enums.find(en);
    if (!cs) return true;
    for (const auto& c : *cs)
        if (!c.fields.empty()) return false;
    return true;
}

// The position in the case list is the variant's tag. An unknown enum and an unknown variant both
// give -1, so callers must check before indexing.
int64_t case_index(const Lower& lw, const std::string& en, const std::string& name) {
    const auto* cs = lw.enums.find(en);
    if (!cs) return -1;
    for (size_t k = 0; k < cs->size(); k++)
        if ((*cs)[k].name == name) return (int64_t)k;
    return -1;
}

// For a flat enum this hands back v itself and emits nothing, so the result still has the enum's
// type rather than Int.
int64_t enum_tag(Lower& lw, const std::string& en, int64_t v) {
    if (is_flat(lw, en)) return v;
    return load(lw, v, 0, Ty::Int());
}

// Emits n arms with n - 1 tests: for n = 3 it compares with 0 and 1, and arm 2 runs untested as
// what is left, so the tag must be below n. Nothing here jumps out of an arm, so each arm must end
// its own block before lw.cur moves to the next test. An arm that returns false stops the chain at
// once, with the remaining blocks unfilled.
bool tag_chain(Lower& lw, int64_t tag, size_t n, const std::function<bool(size_t)>& arm) {
    for (size_t c = 0; c < n; c++) {
        int64_t next = -1;
        if (c + 1 < n) {
            int64_t yes = lw.new_block();
            next = lw.new_block();
            lw.branch(lw.op(Opcode::Eq, {tag, lw.konst((int64_t)c, Ty::Int())}, Ty::Bool()), yes, {}, next, {});
            lw.seal(yes);
            lw.seal(next);
            lw.cur = yes;
        }
        if (!arm(c)) return false;
        if (next >= 0) lw.cur = next;
    }
    return true;
}

std::optional<std::string> enum_key(Lower& lw, const std::string& name) {
    auto parts = text::split(name, ".");
    if (auto k = std_kind_key(lw, parts)) return k;
    if (parts.size() >= 2) {
        // The first part must be an import alias: with `m` standing for `shapes`, `m.Kind` is
        // looked up as `shapes.Kind`. A dotted name never falls back to the plain lookups below.
        const std::string* mod = lw.aliases.find(parts[0]);
        if (!mod) return std::nullopt;
        std::vector<std::string> rest(parts.begin() + 1, parts.end());
        std::string cand = *mod + "." + text::join(rest, ".");
        if (lw.enums.has(cand)) return cand;
        return std::nullopt;
    }
    if (lw.enums.has(lw.prefix + name)) return lw.prefix + name;
    // Inside a module, an unprefixed key is accepted only for names listed as lazy; otherwise an
    // enum of the root program would be visible without being imported.
    if (!lw.prefix.empty() && (lw.lazy_names.has(name) || lw.lazy_enums.has(name)) && lw.enums.has(name)) return name;
    if (name == "Ordering" && lw.enums.has(name)) return name;
    return std::nullopt;
}

std::optional<std::string> enum_ref(Lower& lw, const ast::Expr& e) {
    auto p = path_of(e);
    if (!p) return std::nullopt;
    // A local variable shadows an enum, so with a local `c` in scope `c.Red` is a member access
    // and not a variant.
    if (lw.lookup(text::split(*p, ".")[0])) return std::nullopt;
    return enum_key(lw, *p);
}

// The expected type decides first. Without a match there, a single enum of the current module with
// that variant wins over imported ones, then a single match anywhere. Two matches in the current
// module give none, as the name is ambiguous.
std::optional<VariantRef> bare_variant(Lower& lw, const std::string& name, const std::optional<Ty>& want) {
    if (want && want->tag == TyTag::Enum) {
        int64_t k = case_index(lw, want->n, name);
        if (k >= 0) return VariantRef{want->n, k};
    }
    std::vector<VariantRef> found, local;
    for (const auto& [key, cases] : lw.enums.entries()) {
        int64_t k = case_index(lw, key, name);
        if (k < 0) continue;
        found.push_back({key, k});
        auto parts = text::split(key, ".");
        if (key == lw.prefix + parts.back()) local.push_back({key, k});
    }
    if (local.size() == 1) return local[0];
    if (found.size() == 1) return found[0];
    return std::nullopt;
}

std::optional<VariantRef> callee_variant(Lower& lw, const ast::Expr& callee, const std::optional<Ty>& want) {
    if (callee.kind() != ast::Expr::Kind::Name) return std::nullopt;
    const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
    if (lw.lookup(n)) return std::nullopt;
    if (want && want->tag == TyTag::Enum) {
        int64_t k = case_index(lw, want->n, n);
        if (k >= 0) return VariantRef{want->n, k};
    }
    // Without an expected enum, a type or function of this name wins over a variant, even a
    // function that was refused.
    if (lw.type_key(n) || lw.sigs.has(lw.prefix + n) || lw.refused.has(lw.prefix + n)) return std::nullopt;
    return bare_variant(lw, n, std::nullopt);
}

OptVal variant_member(Lower& lw, const std::string& en, const std::string& name, const ast::Pos& pos) {
    int64_t k = case_index(lw, en, name);
    if (k < 0) return lw.unsupported(pos, "`" + en + "` has no variant `" + name + "`");
    // The null argument list says that no parentheses were written, so new_variant refuses a
    // variant that has fields.
    return new_variant(lw, VariantRef{en, k}, nullptr, pos);
}

namespace {

// The word of a literal of the field's type: an int, a float (its bits) or
// a bool, negated ones too, or a string literal's index; none for anything
// else.
std::optional<int64_t> const_word(Lower& lw, const ast::Expr& e, const Ty& ft) {
    // This is an index into the string literals, not a word to store; const_variant records that
    // in `texts` so that gen_init_enums can turn it into a string value.
    if (const auto* s = std::get_if<ast::Expr::Str>(&e.v); s && ft.tag == TyTag::Str) return lw.str_lit(s->value);
    const ast::Expr* x = &e;
    bool neg = false;
    if (const auto* u = std::get_if<ast::Expr::Unary>(&e.v); u && u->op == ast::UnOp::Neg) {
        x = &*u->operand;
        neg = true;
    }
    if (const auto* i = std::get_if<ast::Expr::Int>(&x->v); i && ft.tag == TyTag::Int) {
        auto n = num::parse_int(i->value);
        // Negating the smallest int would overflow, so that case goes the ordinary way.
        if (!n || (neg && *n == INT64_MIN)) return std::nullopt;
        return neg ? -*n : *n;
    }
    if (const auto* f = std::get_if<ast::Expr::Float>(&x->v); f && ft.tag == TyTag::Float) {
        double d = neg ? -f->value : f->value;
        int64_t w = 0;
        std::memcpy(&w, &d, sizeof w);
        return w;
    }
    if (const auto* b = std::get_if<ast::Expr::Bool>(&x->v); b && !neg && ft.tag == TyTag::Bool) return b->value ? 1 : 0;
    return std::nullopt;
}

// The shared object of a variant whose fields, in field order, are the
// arguments' constant words; none unless every one is a constant.
OptVal const_variant(Lower& lw, const VariantRef& v, const Case& c, const std::vector<const ast::Expr*>& by_field) {
    // A value of a unique enum must not be one object shared by several uses.
    if (lw.in_rt || !lw.opts.on("constvariant") || is_uniq(lw, Ty::Enum(v.en))) return std::nullopt;
    std::vector<int64_t> words;
    std::vector<bool> texts;
    // The name spells out the words, so equal constants share one slot. A float appears as its
    // bits, 1.0 as 4607182418800017408, which also keeps 0.0 and -0.0 apart.
    std::string name = "enum:" + v.en + "." + c.name + "(";
    for (size_t j = 0; j < c.fields.size(); j++) {
        auto w = by_field[j] ? const_word(lw, *by_field[j], c.fields[j].ty) : std::nullopt;
        if (!w) return std::nullopt;
        bool text = c.fields[j].ty.tag == TyTag::Str;
        words.push_back(*w);
        texts.push_back(text);
        name += (j > 0 ? "," : "") + std::string(text ? "#" : "") + std::to_string(*w);
    }
    name += ")";
    Ty t = Ty::Enum(v.en);
    const GlobalSlot* g = lw.globals.find(name);
    int64_t slot = g ? g->slot : new_global(lw, name, t);
    // Listed only when the slot is new, so each slot gets one object.
    if (!g) lw.const_variants.push_back({name, v, words, texts});
    return Val{load(lw, global_addr(lw, slot), 0, t), t};
}

}  // namespace

OptVal new_variant(Lower& lw, const VariantRef& v, const std::vector<ast::Arg>* args, const ast::Pos& pos) {
    Ty t = Ty::Enum(v.en);
    // A copy, so it stays valid if lowering the arguments changes lw.enums.
    const Case c = (*lw.enums.find(v.en))[v.k];
    if (c.fields.empty()) {
        if (args && !args->empty()) return lw.unsupported(pos, "arguments to variant `" + c.name + "`");
        if (is_flat(lw, v.en)) return Val{lw.konst(v.k, t), t};
        int64_t addr = global_addr(lw, singleton(lw, v));
        return Val{load(lw, addr, 0, t), t};
    }
    if (!args) return lw.unsupported(pos, "variant `" + c.name + "` without its fields");
    // With the counts equal, and unknown labels and repeated fields refused below, every entry of
    // `vs` is set by the end of the loop.
    if (args->size() != c.fields.size()) return lw.unsupported(pos, "`" + c.name + "(...)` without every field");
    std::vector<std::string> names;
    for (const auto& f : c.fields)
        names.push_back(f.name);
    std::vector<int64_t> at = arg_fields(names, *args);
    std::vector<const ast::Expr*> by_field(c.fields.size(), nullptr);
    // An unknown or repeated label leaves some field null here, so const_variant declines and the
    // loop below reports the error.
    for (size_t a = 0; a < args->size(); a++)
        if (at[a] >= 0 && !by_field[at[a]]) by_field[at[a]] = &(*args)[a].value;
    if (auto shared = const_variant(lw, v, c, by_field)) return shared;
    Ids vs(c.fields.size(), -1);
    // Arguments are lowered in the order written, while `vs` collects them in field order.
    for (size_t a = 0; a < args->size(); a++) {
        const ast::Arg& arg = (*args)[a];
        if (at[a] < 0) {
            ast::Pos lp = arg.label ? arg.label->pos : expr_pos(arg.value);
            return lw.unsupported(lp, "field `" + (arg.label ? arg.label->name : std::string()) + "` of `" + c.name +
                                       "`");
        }
        // Two arguments for one field would leave another field unset.
        if (vs[at[a]] != -1) {
            ast::Pos lp = arg.label ? arg.label->pos : expr_pos(arg.value);
            lw.problem(lp, "field `" + c.fields[at[a]].name + "` of `" + c.name + "` is given twice");
            return std::nullopt;
        }
        const Ty& ft = c.fields[at[a]].ty;
        auto x = lw.lower_value(arg.value, ft);
        if (!x) return std::nullopt;
        int64_t id = lw.convert(*x, ft, expr_pos(arg.value));
        vs[at[a]] = lw.copy_if_place(arg.value, Val{id, ft});
    }
    return build_variant(lw, v, vs);
}

// Expects the values in field order and already converted. Two fields take 8 * 3 = 24 bytes: the
// tag, then words 1 and 2.
Val build_variant(Lower& lw, const VariantRef& v, const Ids& fields) {
    Ty t = Ty::Enum(v.en);
    int64_t size = lw.konst(8 * ((int64_t)fields.size() + 1), Ty::Int());
    int64_t kind = lw.konst(VARIANT_KIND, Ty::Int());
    int64_t o = lw.call("rt.obj_new", {size, kind}, t);
    store(lw, o, 0, lw.konst(v.k, Ty::Int()));
    for (size_t j = 0; j < fields.size(); j++)
        store(lw, o, (int64_t)j + 1, fields[j]);
    return Val{o, t};
}

// Returns the slot's number, not the object; the first request also lists the variant for
// gen_init_enums.
int64_t singleton(Lower& lw, const VariantRef& v) {
    std::string name = "enum:" + v.en + "." + (*lw.enums.find(v.en))[v.k].name;
    if (const auto* g = lw.globals.find(name)) return g->slot;
    int64_t s = new_global(lw, name, Ty::Enum(v.en));
    lw.singletons.push_back(v);
    return s;
}

// "init.enums" makes the shared objects of the variants used so far. The
// round may lower more code after the generators ran (runtime functions,
// functions they reach), so a later call makes the function again with
// every variant listed by then.
void gen_init_enums(Lower& lw) {
    // Both lists only grow in this file, so equal counts mean that the last body covers
    // everything.
    if (lw.singletons_done == (int64_t)lw.singletons.size() &&
        lw.const_variants_done == (int64_t)lw.const_variants.size())
        return;
    int64_t old = -1;
    for (size_t k = 0; k < lw.funcs.size(); k++)
        if (lw.funcs[k].name == "init.enums") old = (int64_t)k;
    lw.singletons_done = (int64_t)lw.singletons.size();
    lw.const_variants_done = (int64_t)lw.const_variants.size();
    lw.sigs.set("init.enums", Sig{{}, Ty::Unit(), false});
    lw.begin_fn("init.enums", Ty::Unit(), {});
    for (const auto& v : lw.singletons) {
        Ty t = Ty::Enum(v.en);
        int64_t size = lw.konst(8, Ty::Int());
        int64_t kind = lw.konst(VARIANT_KIND, Ty::Int());
        int64_t o = lw.call("rt.obj_new", {size, kind}, t);
        store(lw, o, 0, lw.konst(v.k, Ty::Int()));
        const GlobalSlot* g = lw.globals.find("enum:" + v.en + "." + (*lw.enums.find(v.en))[v.k].name);
        store(lw, global_addr(lw, g->slot), 0, o);
    }
    for (const auto& cv : lw.const_variants) {
        Ty t = Ty::Enum(cv.v.en);
        int64_t size = lw.konst(8 * ((int64_t)cv.words.size() + 1), Ty::Int());
        int64_t o = lw.call("rt.obj_new", {size, lw.konst(VARIANT_KIND, Ty::Int())}, t);
        store(lw, o, 0, lw.konst(cv.v.k, Ty::Int()));
        for (size_t j = 0; j < cv.words.size(); j++) {
            int64_t w = cv.texts[j] ? lw.str_value(lw.strs[size_t(cv.words[j])]) : lw.konst(cv.words[j], Ty::Int());
            store(lw, o, (int64_t)j + 1, w);
        }
        store(lw, global_addr(lw, lw.globals.find(cv.name)->slot), 0, o);
    }
    lw.finish(return_of(-1));
    // Shows whether end_fn really added a function; if it did not, the last entry would be an
    // unrelated one and must not be moved.
    size_t before = lw.funcs.size();
    lw.end_fn("init.enums", {1, 1});
    // The new body takes the old one's place, so scans that already passed
    // it stay valid: it calls nothing the old one did not.
    if (old >= 0 && lw.funcs.size() > before) {
        // Moving the last entry into the old index leaves all other indices alone: with old = 4
        // and before = 9, entry 9 goes to 4 and the count is 9 again.
        lw.funcs[old] = std::move(lw.funcs.back());
        lw.funcs.pop_back();
    }
}

}  // namespace zyl::mir
