// Declaration collection: traits and their supertraits, type parameters,
// structs and enums with their fields, functions and methods, constants.
#include "check/checker.hpp"
#include "check/core/collect.hpp"
#include "check/expr/expr.hpp"
#include "check/core/privacy.hpp"
#include "check/types/types.hpp"

#include <algorithm>
#include <map>

#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "host/text.hpp"
#include "rules/err_tags.hpp"

namespace zyl::check {

bool names_hold(const std::vector<std::string>& xs, const std::string& x) {
    return std::find(xs.begin(), xs.end(), x) != xs.end();
}

// The first trait of a name keeps it. A duplicate is reported but still gets its `trait_self`
// entry, so that list stays aligned with the program's traits and can be indexed by trait id.
void collect_traits(Checker& c) {
    for (size_t i = 0; i < c.prog.traits.size(); ++i) {
        const auto& t = c.prog.traits[i];
        if (const int64_t* j = c.trait_ids.find(t.name)) {
            bool builtin = ast::in_prelude(c.prog.traits[size_t(*j)].pos);
            c.err(Rule::mod_unit_1, t.pos,
                "`" + t.name + (builtin ? "` is already a built-in trait" : "` is declared more than once in this module"));
        } else {
            c.trait_ids.set(t.name, int64_t(i));
        }
        // `Self` is a type parameter bounded by the trait itself, with a separate one for each
        // trait.
        c.trait_self.push_back(c.add_tparam("Self", {int64_t(i)}));
        for (size_t k = 0; k < t.methods.size(); ++k) {
            const auto& f = c.prog.fns[size_t(t.methods[k])];
            // Compares with the earlier methods and stops at the first match, so a third method of
            // the same name gets one report, not two.
            for (size_t e = 0; e < k; ++e)
                if (c.prog.fns[size_t(t.methods[e])].name == f.name) {
                    c.err(Rule::mod_unit_1, f.pos, "`" + t.name + "." + f.name + "` is declared more than once");
                    break;
                }
        }
    }
    // Runs after the loop because a trait may name a supertrait declared further down.
    collect_supers(c);
}

// Gives the trait's id, or reports the name and gives nullopt, in which case the callers here
// leave that bound out and go on. The `rule` passed in applies when a type stands where a trait
// belongs; an unknown name is reported under its own rule.
std::optional<int64_t> trait_named(Checker& c, const std::string& name, ast::Pos at, Rule rule) {
    if (const int64_t* k = c.trait_ids.find(name)) return *k;
    if (c.type_defs.has(name) || is_builtin_type_name(name)) {
        c.err_help(rule, at, "`" + name + "` is a type, not a trait", "a constraint or `impl` names a trait, e.g. `Ord`");
        return std::nullopt;
    }
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "unknown trait `" + name + "`");
    std::vector<std::string> names;
    for (const auto& [k, v] : c.trait_ids) names.push_back(k);
    // Rust's `Num`, Go's `constraints.Integer` and the like: one bound per
    // operator the code uses.
    static const std::vector<std::string> numeric{"Num", "Number", "Numeric", "Integer", "Float", "Signed",
                                                  "Unsigned", "Real", "Arithmetic", "Integral", "Ordered",
                                                  "Comparable", "Equatable", "Hashable"};
    // These names are tested before the spelling suggestion, because a similar trait name would be
    // the wrong advice: someone who writes `Num` needs to hear about operator traits, while a
    // plain typo gets the nearest known name as a fix.
    if (std::count(numeric.begin(), numeric.end(), name))
        d = d.with_help(name == "Ordered" || name == "Comparable"
                            ? "values are ordered through the trait `Ord`: `[T Ord]`"
                        : name == "Equatable" ? "values are compared through the trait `Eq`: `[T Eq]`"
                        : name == "Hashable" ? "map keys and set elements need the trait `Hash`: `[T Hash]`"
                                             : "ZYL has no number trait: bound the parameter by each operator trait the "
                                               "code uses, `Add`, `Sub`, `Mul`, `Div`, `Rem`, `Neg` (and `Ord` to "
                                               "compare), joined by `+`: `[T Add + Mul]`");
    else if (auto s = suggest(name, names))
        d = d.replace_fix(name, *s);
    c.push(std::move(d));
    return std::nullopt;
}

// Two steps: first the supertraits written on each trait, then all those reached through them. The
// second step follows the lists of other traits, so they must be complete before it starts.
void collect_supers(Checker& c) {
    std::vector<std::vector<int64_t>> direct;
    for (const auto& t : c.prog.traits) {
        std::vector<int64_t> ds;
        for (const auto& s : t.supers)
            if (auto k = trait_named(c, s.name, s.pos, Rule::trait_super_1)) ds.push_back(*k);
        direct.push_back(std::move(ds));
    }
    for (size_t i = 0; i < c.prog.traits.size(); ++i) {
        std::vector<int64_t> all, work = direct[i];
        while (!work.empty()) {
            int64_t s = work.back();
            work.pop_back();
            // Skipping what was already reached ends the walk on a cycle and keeps shared
            // supertraits single. With A: B + C, B: D and C: D, the walk for A takes C, D, then B,
            // and the second D is skipped. The list is [C, D, B], so its order isn't the written
            // one.
            if (std::count(all.begin(), all.end(), s)) continue;
            all.push_back(s);
            work.insert(work.end(), direct[size_t(s)].begin(), direct[size_t(s)].end());
        }
        // A trait that reaches itself is on a cycle. It is taken out of its own list after the
        // report, so later code doesn't meet a trait as its own supertrait. With A: B and B: A,
        // both are reported, and A keeps [B].
        if (auto it = std::find(all.begin(), all.end(), int64_t(i)); it != all.end()) {
            c.err_help(Rule::trait_super_1, c.prog.traits[i].pos,
                     "`" + c.prog.traits[i].name + "` requires itself through its supertraits",
                     "remove one of the supertraits so they don't form a cycle");
            all.erase(it);
        }
        c.supers.push_back(std::move(all));
    }
}

// A type parameter of a standard module named like a type of another file:
// that type is the program's own, which the module doesn't see.
static bool std_unseen_type(const Checker& c, const std::string& name, ast::Pos at) {
    const TypeDef* d = c.type_defs.find(name);
    if (!d) return false;
    // `index` counts within structs or within enums, so `kind` has to pick the list before it is
    // used.
    ast::Pos decl = d->kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(d->index)].pos
                                                      : c.prog.enums[size_t(d->index)].pos;
    // Lines are numbered across the whole program, with a block of FILE_LINES for each file; equal
    // quotients therefore mean the same file, where the type is in plain view and the clash is
    // real.
    if (decl.line / ast::FILE_LINES == at.line / ast::FILE_LINES) return false;
    for (const auto& f : c.prog.files)
        if (at.line > f.base && at.line <= f.base + ast::FILE_LINES) return text::starts_with(f.module, "std.");
    // With no file found for the position, the answer is no, and the caller reports the clash as
    // usual.
    return false;
}

// Returns one id for each parameter in written order, even for a refused one, so a caller can
// match ids to parameters by position. `c.scope` must already hold the parameters of the enclosing
// declaration, or a redeclaration of one can't be noticed. `in_impl` affects only the wording of
// the help.
std::vector<int64_t> declare_generics(Checker& c, const std::vector<ast::GenericParam>& gs, const ast::ImplDecl* in_impl) {
    std::vector<int64_t> ids;
    for (size_t k = 0; k < gs.size(); ++k) {
        const auto& g = gs[k];
        bool outer = std::any_of(c.scope.begin(), c.scope.end(), [&](const Scoped& x) { return x.name == g.name; });
        // Looks at the parameters before this one: in `[T, U, T]` the first T passes and the third
        // parameter is the one reported.
        bool repeated = outer || std::any_of(gs.begin(), gs.begin() + int64_t(k),
                                             [&](const ast::GenericParam& x) { return x.name == g.name; });
        if (outer) {
            // `fn Box.add[T]` on `Box[T]`: the method has the type's `T` already.
            Diag d = Diag::new_(rules::code(Rule::gen_decl_2), g.pos,
                                "the type parameter `" + g.name + "` is declared twice");
            // Without a bound the advice is to drop or rename the parameter. With one, dropping it
            // would lose the requirement, so the two branches below show where the bound can be
            // written instead.
            if (g.bounds.empty() || g.is_const) {
                d = d.with_help("a method of a generic type has the type's parameters in scope: use `" + g.name +
                                "` without declaring it again, or give a parameter of the method's own another name");
            } else if (in_impl) {
                // In an impl, the bound goes on the impl's parameter.
                std::string params;
                // Rebuilds the impl's parameter list with the bound added at the right name: for a
                // target `Box[K, V]` and a method parameter `V Ord`, it gives `K, V Ord`. The
                // first bound alone is shown.
                if (in_impl->target.params)
                    for (const auto& p : *in_impl->target.params)
                        params += (params.empty() ? "" : ", ") + p.name +
                                  (p.name == g.name ? " " + g.bounds[0].name : std::string());
                d = d.with_help("the impl's parameters are in scope in its methods; to require `" + g.bounds[0].name +
                                "` of `" + g.name + "`, write it in the impl's header: `impl " + in_impl->trait_name +
                                " for " + in_impl->target.name + "[" + params + "]`");
            } else {
                // A bound on the type's own parameter goes after the type's name.
                d = d.with_help("a method of a generic type has the type's parameters in scope; to require `" +
                                g.bounds[0].name + "` of `" + g.name + "`, write it after the type's name: `fn Type[" +
                                g.name + " " + g.bounds[0].name + "].method(...)`");
            }
            // Whether the method's own `T` was meant as a second type is not
            // known, so the removal is only offered; with a bound it would
            // drop the bound, and the text `[T]` would be another one.
            // So is the removal of a whole list that repeats the type's
            // parameters (`fn Pair.swap[A, B]` on `Pair[A, B]`), offered once.
            bool all_outer = std::all_of(gs.begin(), gs.end(), [&](const ast::GenericParam& x) {
                return x.bounds.empty() && !x.is_const &&
                       std::any_of(c.scope.begin(), c.scope.end(), [&](const Scoped& s) { return s.name == x.name; });
            });
            if (all_outer && k == 0) {
                std::string list;
                for (const auto& x : gs) list += (list.empty() ? "" : ", ") + x.name;
                // The position is that of the first parameter, so the edit starts one column
                // earlier, at the bracket: with `A` at column 14, `[A, B]` is replaced from column
                // 13. The column never goes below 1.
                d = d.with_fix("remove `[" + list + "]`",
                               {fix::replace(ast::Pos{g.pos.line, std::max<int64_t>(1, g.pos.col - 1)},
                                             "[" + list + "]", "")});
            }
            c.push(std::move(d));
        } else if (repeated) {
            c.err_help(Rule::gen_decl_2, g.pos, "the type parameter `" + g.name + "` is declared twice",
                       "give each type parameter of the list its own name");
        } else if (ast::in_prelude(g.pos) && (c.type_defs.has(g.name) || c.trait_ids.has(g.name))) {
            prelude_param_clash(c, g.name);
        } else if (!ast::in_prelude(g.pos) && ((c.type_defs.has(g.name) && !std_unseen_type(c, g.name, g.pos)) ||
                                                is_builtin_type_name(g.name) || g.name == "Self")) {
            c.err_help(Rule::gen_decl_2, g.pos, "`" + g.name + "` is already a type",
                     "choose another name for the type parameter, e.g. `T`");
        } else if (c.trait_ids.has(g.name)) {
            c.err_help(Rule::gen_decl_2, g.pos, "`" + g.name + "` is a trait, so it can't name a type parameter",
                     "to require the trait, write `[T " + g.name + "]`");
        }
        // A const parameter leaves the loop early: its `int` is a type, and looking it up as a
        // trait bound below would report it. A wrong type is reported, but the parameter is still
        // added as const so that its uses resolve.
        if (g.is_const) {
            if (g.bounds.size() != 1 || g.bounds[0].name != "int")
                c.err_help(Rule::gen_const_1, g.pos, "the const parameter `" + g.name + "` must have type `int`",
                         "write `const " + g.name + " int`");
            ids.push_back(c.add_tparam(g.name, {}));
            // Marks the entry just added, so nothing may add another type parameter between these
            // two lines.
            c.tparams.back().is_const = true;
            continue;
        }
        std::vector<int64_t> bounds;
        // A bound that isn't a trait has been reported by trait_named and is left out; the
        // parameter itself remains, with the bounds that resolved.
        for (const auto& b : g.bounds)
            if (auto t = trait_named(c, b.name, b.pos, Rule::gen_bound_1)) bounds.push_back(*t);
        ids.push_back(c.add_tparam(g.name, bounds));
    }
    return ids;
}

// The sized base types, whose methods the prelude gives, and Option.
const std::vector<std::string>& PRELUDE_TYPE_NAMES() {
    // Built once on first use from a copy of the sized names, so adding Option doesn't touch the
    // shared list, and the returned reference stays valid for the whole run.
    static const std::vector<std::string> t = [] {
        std::vector<std::string> names = SIZED_NAMES();
        names.push_back("Option");
        return names;
    }();
    return t;
}

// The associated functions that the prelude's impls give built-in types
// (`int.from_json(j)`, `str.default()`), as "type.name": a program holds only
// the prelude sections it names, so its impls may lack them.
const std::vector<std::string>& PRELUDE_ASSOC_FNS() {
    static const std::vector<std::string> t{"str.from_json", "int.from_json", "float.from_json", "bool.from_json",
                                            "List.from_json", "int.default",  "float.default",   "str.default",
                                            "bool.default",   "List.default"};
    return t;
}

// The name to offer for a program type that the prelude already uses.
std::string rename_suggestion(const std::string& name) {
    static const std::vector<std::pair<std::string, std::string>> t{
        {"Task", "Job"},       {"TaskGroup", "JobGroup"}, {"Channel", "Pipe"},  {"Mutex", "Lock"},
        {"Atomic", "Counter"}, {"Heap", "PriorityQueue"}, {"Deque", "DoubleQueue"}, {"Seq", "Sequence"},
        {"Grid", "Board"},     {"List", "Items"},         {"Map", "Table"},     {"Set", "Group"},
    };
    for (const auto& [n, s] : t)
        if (n == name) return s;
    return "My" + name;
}

// Registers one struct or enum unless its name is taken; a name of the
// prelude gets the rename fix, since the program can't use both.
static void register_type(Checker& c, const std::string& n, ast::Pos p, TypeDef def) {
    // The first definition keeps the name: both refusals below return before the table is written,
    // so later lookups go on finding the earlier type.
    const TypeDef* prev = c.type_defs.find(n);
    auto pos_of = [&](const TypeDef& d) {
        return d.kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(d.index)].pos : c.prog.enums[size_t(d.index)].pos;
    };
    bool prelude_type = prev && ast::in_prelude(pos_of(*prev));
    const int64_t* trait = c.trait_ids.find(n);
    bool prelude_trait = trait && ast::in_prelude(c.prog.traits[size_t(*trait)].pos);
    // Tested before the plain duplicate, which would point at a declaration the program's author
    // didn't write. The fixed name lists catch a clash even when the prelude section with that
    // type isn't part of the program. Prelude declarations are exempt here, or they couldn't
    // register their own names.
    if (!ast::in_prelude(p) &&
        (is_builtin_type_name(n) || names_hold(PRELUDE_TYPE_NAMES(), n) || prelude_type || prelude_trait)) {
        std::string s = rename_suggestion(n);
        // The message speaks of a trait when the trait is the sole reason for the refusal; if a
        // type has the name too, the type is mentioned.
        bool as_trait = prelude_trait && !is_builtin_type_name(n) && !names_hold(PRELUDE_TYPE_NAMES(), n) && !prelude_type;
        std::string message = as_trait ? "`" + n + "` is a prelude trait; rename your type, e.g. `" + s + "`"
                                       : "`" + n + "` is a prelude type; rename yours, e.g. `" + s + "`";
        c.push(Diag::new_(rules::code(Rule::mod_unit_1), p, message)
                   .with_fix("rename `" + n + "` to `" + s + "` in this file",
                             {fix::make_edit(p, p, n, "rename_all", s)}));
        return;
    }
    if (prev || trait) {
        Diag d = Diag::new_(rules::code(Rule::mod_unit_1), p, "`" + n + "` is declared more than once in this module");
        // When the clash is with a trait, no earlier type exists to point at, so the report has no
        // note.
        if (prev) d = d.with_note(pos_of(*prev), "`" + n + "` is first declared here");
        c.push(std::move(d));
        return;
    }
    c.type_defs.set(n, def);
}

// A handler tells error types apart by a tag hashed from the type's name:
// two names with one tag would catch each other's errors.
static void check_error_tags(Checker& c) {
    std::map<int64_t, std::string> seen;
    // The standard error names go in first, so a program type sharing a tag with one of them is
    // the one asked to change its name.
    for (const auto& k : rules::STD_ERROR_KEYS()) seen.emplace(rules::err_tag_hash(k), k);
    auto note = [&](const std::string& key, ast::Pos pos) {
        // emplace leaves an existing entry alone, so `at` points at whichever name took the tag
        // first. Finding the same name again isn't a collision: a type declared twice is already
        // reported by register_type.
        auto [at, fresh] = seen.emplace(rules::err_tag_hash(key), key);
        if (fresh || at->second == key) return;
        c.push(Diag::new_(rules::code(Rule::native_tag_1), pos,
                          "error types `" + at->second + "` and `" + key +
                              "` have the same type tag, so a handler could not tell them apart; rename one"));
    };
    for (const auto& s : c.prog.structs)
        if (s.is_error) note(s.name, s.pos);
    for (const auto& e : c.prog.enums)
        if (e.is_error) note(e.name, e.pos);
}

// All names are registered before any type parameters are declared, since the parameters are
// tested against the full set of type names.
void collect_types(Checker& c) {
    for (size_t i = 0; i < c.prog.structs.size(); ++i)
        register_type(c, c.prog.structs[i].name, c.prog.structs[i].pos, TypeDef{TypeDef::Kind::DStruct, int64_t(i)});
    for (size_t i = 0; i < c.prog.enums.size(); ++i)
        register_type(c, c.prog.enums[i].name, c.prog.enums[i].pos, TypeDef{TypeDef::Kind::DEnum, int64_t(i)});
    // A refused definition still declares its parameters, so the lists stay
    // aligned with the program's.
    for (const auto& s : c.prog.structs) c.struct_params.push_back(declare_generics(c, s.generics));
    for (const auto& e : c.prog.enums) c.enum_params.push_back(declare_generics(c, e.generics));
    check_error_tags(c);
}

// The type parameters of a declaration become visible while its parts resolve.

std::vector<Scoped> scoped_of(const Checker& c, const std::vector<int64_t>& ids) {
    std::vector<Scoped> out;
    for (int64_t id : ids) out.push_back(Scoped{c.tparams[size_t(id)].name, id});
    return out;
}

// Fills the tables of field types, indexed by struct and field, and by enum, variant and field. It
// needs the names and parameters from collect_types, so a field can refer to a type declared later
// or to its own type.
void resolve_fields(Checker& c) {
    for (size_t i = 0; i < c.prog.structs.size(); ++i) {
        // The scope is replaced, not extended, so the `T` of one struct is unknown in the next.
        c.scope = scoped_of(c, c.struct_params[i]);
        std::vector<Ty> tys;
        std::set<std::string> seen;
        for (const auto& f : c.prog.structs[i].fields) {
            if (!seen.insert(f.name).second)
                c.err(Rule::type_struct_5, f.pos,
                    "field `" + f.name + "` is declared twice in `" + c.prog.structs[i].name + "`");
            // A repeated field is resolved and stored as well; leaving it out would shift the
            // types of the fields after it.
            tys.push_back(c.resolve_type(f.ty));
        }
        c.field_types.push_back(std::move(tys));
    }
    for (size_t i = 0; i < c.prog.enums.size(); ++i) {
        c.scope = scoped_of(c, c.enum_params[i]);
        std::vector<std::vector<Ty>> vs;
        std::set<std::string> seen;
        for (const auto& v : c.prog.enums[i].variants) {
            // A repeated variant keeps its place in the table for the same reason as a repeated
            // field.
            if (!seen.insert(v.name).second)
                c.err(Rule::type_enum_5, v.pos,
                    "variant `" + v.name + "` is declared twice in `" + c.prog.enums[i].name + "`");
            std::vector<Ty> tys;
            for (const auto& f : v.fields) tys.push_back(c.resolve_type(f.ty));
            vs.push_back(std::move(tys));
        }
        c.variant_types.push_back(std::move(vs));
    }
    // Left filled, the last enum's parameters would count as outer ones for whatever is declared
    // next.
    c.scope.clear();
}

// Two passes: the first registers names and refuses forms a constant can't have, the second works
// out types. A constant can therefore use one declared below it, whose name is known by then.
void collect_consts(Checker& ck) {
    for (size_t i = 0; i < ck.prog.consts.size(); ++i) {
        const auto& k = ck.prog.consts[i];
        const std::string& n = k.name;
        bool builtin = std::count(BUILTIN_FN_NAMES().begin(), BUILTIN_FN_NAMES().end(), n) || is_builtin_type_name(n);
        // Constants share one set of names with functions, types, traits and built-ins. A clashing
        // constant isn't registered, so its name keeps the earlier meaning, but its value is still
        // checked.
        if (ck.const_ids.has(n) || ck.fns.has(n) || ck.type_defs.has(n) || ck.trait_ids.has(n) || builtin) {
            Diag d = Diag::new_(rules::code(Rule::mod_unit_1), k.pos, "`" + n + "` is declared more than once in this module");
            std::optional<ast::Pos> first;
            // Looks for the earlier declaration in turn among constants, functions and types. A
            // trait or a built-in name gives no position, so the report then comes without a note.
            if (const int64_t* c = ck.const_ids.find(n)) first = ck.prog.consts[size_t(*c)].pos;
            else if (const int64_t* f = ck.fns.find(n)) first = ck.prog.fns[size_t(*f)].pos;
            else if (const TypeDef* t = ck.type_defs.find(n))
                first = t->kind == TypeDef::Kind::DStruct ? ck.prog.structs[size_t(t->index)].pos : ck.prog.enums[size_t(t->index)].pos;
            if (first) d = d.with_note(*first, "`" + n + "` is first declared here");
            ck.push(std::move(d));
        } else {
            ck.const_ids.set(n, int64_t(i));
        }
        // constant_expr returns nothing; a grown diagnostic list is how a refusal is noticed.
        size_t before = ck.diags.size();
        constant_expr(ck, k.value);
        // A value refused here is not typed as well.
        if (ck.diags.size() != before) ck.const_types[i] = unknown_ty();
    }
    for (size_t i = 0; i < ck.prog.consts.size(); ++i) {
        // Cleared for each constant, so a gap is booked to the constant being typed and not to
        // those after it.
        ck.gapped = false;
        const_type(ck, int64_t(i));
        if (ck.gapped) ck.gapped_consts.insert(int64_t(i));
    }
    ck.gapped = false;
}

// Reports under the general rule for unsupported forms and puts the code of the specific rule in
// the message, so both can be seen: "`if` isn't allowed in a constant (...)".
void const_unsupported(Checker& c, ast::Pos pos, const std::string& what, Rule code) {
    c.err_help(Rule::bootstrap_unsupported, pos, what + " isn't allowed in a constant (" + rules::code(code) + ")",
             "move the logic into a function and call it: `NAME := build()`");
}

// Walks the value and reports the forms a constant can't hold, without typing anything. A refused
// form isn't entered, so an `if` nested in another `if` adds no second report.
void constant_expr(Checker& ck, const ast::Expr& e) {
    WalkDepth g(ck.depth);
    // The limit keeps a very deeply nested value from exhausting the stack. It is recorded as a
    // gap, not reported as an error in the program.
    if (ck.depth > WALK_DEPTH_LIMIT) {
        ck.gap("a constant nested too deeply");
        return;
    }
    using E = ast::Expr;
    ast::Pos at = expr_pos(e);
    switch (e.kind()) {
        case E::Kind::OrElse: {
            const auto& o = std::get<E::OrElse>(e.v);
            // An `else` with a plain value is allowed when both sides are, so `a else b` checks
            // `a` and then `b`. The other forms run statements or leave the expression, which a
            // constant has no place for.
            if (auto* fb = std::get_if<ast::Else::Fallback>(&o.otherwise->v)) {
                constant_expr(ck, *o.value);
                constant_expr(ck, fb->value);
            } else {
                const_unsupported(ck, at, "`else` with a block or a jump", Rule::ct_const_1);
            }
            return;
        }
        case E::Kind::If: const_unsupported(ck, at, "`if`", Rule::ct_const_1); return;
        case E::Kind::Match: const_unsupported(ck, at, "`match`", Rule::ct_const_1); return;
        case E::Kind::Try: const_unsupported(ck, at, "`?`", Rule::ct_const_3); return;
        // A `ref` cell and a function literal come under the rule on what a constant may contain,
        // not the one on unsupported forms, and each has its own advice.
        case E::Kind::NewRef:
            ck.err_help(Rule::mod_const_2, at, "a constant's value can't contain a `ref` cell",
                     "a constant is shared by the whole program; make the cell inside a function");
            return;
        case E::Kind::Closure:
            ck.err_help(Rule::mod_const_2, at, "a constant's value can't be a function literal",
                     "declare a function and name it where the value is needed");
            return;
        // A comprehension is accepted here as a whole; its parts aren't visited by this walk.
        case E::Kind::Comp: return;
        default:
            // No kind left here holds statements.
            ast::for_each_child(
                e, [&](const ast::Expr& x) { constant_expr(ck, x); }, [](const ast::Stmt&) {});
            return;
    }
}


}  // namespace zyl::check
