// What a test receives through its parameters: the fixtures its `@needs`
// attributes name, and generated values for every other parameter; which
// types are unique, and the fields that make their owner unique.
#include <algorithm>

#include "check/checker.hpp"
#include "check/testing/fixtures.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"
#include "ast/lines.hpp"

namespace zyl::check {

using TS = ast::TypeShape;
using K = Ty::Kind;

// Spells a type as the source would, for comparison as text and for use in help messages. Named
// types and optionals can be spelt, so a map of lists comes out as `Map[str, List[int]]` and an
// optional as `int?`. Other shapes, and nesting past the depth limit, give the empty string.
static std::string written(const ast::TypeRef& t, int64_t depth) {
    if (depth > TYPE_DEPTH_LIMIT) return "";
    if (auto* n = std::get_if<TS::Named>(&t.shape.v)) {
        if (n->args.empty()) return n->name;
        std::vector<std::string> parts;
        for (const auto& a : n->args) {
            std::string w = written(a, depth + 1);
            // One argument that can't be spelt voids the whole text, because a partly written type
            // could match or mislead.
            if (w.empty()) return "";
            parts.push_back(w);
        }
        return n->name + "[" + text::join(parts, ", ") + "]";
    }
    if (auto* o = std::get_if<TS::Optional>(&t.shape.v)) {
        std::string w = written(*o->inner, depth + 1);
        return w.empty() ? "" : w + "?";
    }
    return "";
}

// Starts the depth count at zero. An empty result means "can't be spelt", and callers must not
// take it for a type that differs.
std::string written_type(const ast::TypeRef& t) { return written(t, 0); }

// Returns a copy of the function, so the result doesn't depend on the program's list staying put.
// With `from` named `geo.test_area` the prefix is `geo.`, and `db` is looked up as `geo.db`; there
// is no second try without the prefix. Methods and nested functions never match.
std::optional<ast::FnDecl> top_level_fn(const Checker& c, const std::string& name, const ast::FnDecl* from) {
    // A name written in a module's file names a function of that module,
    // whose name in the program carries the module's.
    std::string prefix;
    if (from) {
        size_t dot = from->name.rfind('.');
        if (dot != std::string::npos) prefix = from->name.substr(0, dot + 1);
    }
    for (const auto& f : c.prog.fns)
        if (f.name == prefix + name && !f.owner && f.within.kind() == ast::Within::Kind::TopLevel) return f;
    return std::nullopt;
}

// Takes each `@needs` through a chain of tests: not a repeat, names a top-level function, that
// function is a fixture, and the test has a parameter of the same name, not `mut` and of the
// fixture's type. The first test that fails is reported and the chain ends there for that
// attribute, so one mistake gives one message.
void check_with(Checker& c, const ast::FnDecl& f) {
    std::vector<std::string> seen;
    for (const auto& a : f.attrs) {
        if (a.name != "needs") continue;
        std::string x = a.arg.value_or("");
        // An argument starting with `cap:` asks for a capability and not for a fixture, so the
        // fixture rules don't apply to it.
        if (text::starts_with(x, "cap:")) continue;
        if (std::count(seen.begin(), seen.end(), x)) {
            c.err_help(Rule::test_fixture_3, a.pos, "the fixture `" + x + "` is listed twice", "list each fixture once");
            continue;
        }
        // Recorded before the lookup, so a name that fails below is still called a repeat when it
        // is listed again.
        seen.push_back(x);
        auto g = top_level_fn(c, x, &f);
        if (!g) {
            // A quoted capability name gets its own help, because the likely slip is the quotes
            // and not an undeclared fixture.
            if (std::count(TEST_CAPABILITIES().begin(), TEST_CAPABILITIES().end(), x))
                c.err_help(Rule::test_sandbox_2, a.pos,
                         "`@needs(\"" + x + "\")` names a fixture, and the program has none called `" + x + "`",
                         "to let the test use the capability write `@needs(" + x + ")` without quotes");
            else
                c.err_help(Rule::test_fixture_3, a.pos, "`" + x + "` is not a function of the program",
                         "declare `@fixture fn " + x + "() Type`");
            continue;
        }
        if (std::none_of(g->attrs.begin(), g->attrs.end(), [](const ast::Attr& b) { return b.name == "fixture"; })) {
            c.err_help(Rule::test_fixture_3, a.pos, "`" + x + "` is not a fixture", "put `@fixture` on `" + x + "`");
            continue;
        }
        // A fixture that returns nothing has no value to hand over, so no parameter is demanded
        // for it.
        if (!g->ret) continue;
        // `v` points into the copy held by `g`, so it may be used only while `g` is alive, which
        // is until the end of this turn of the loop.
        const ast::TypeRef* v = &*g->ret;
        // The test receives the value of a fallible fixture and not its failure: for `Db ! E` the
        // parameter has to be a `Db`. A fallible type with no value part is skipped like a fixture
        // that returns nothing.
        if (auto* fb = std::get_if<TS::Fallible>(&v->shape.v)) {
            if (!fb->ok) continue;
            v = &**fb->ok;
        }
        // When the type can't be spelt, `wv` is empty and the type comparison below is skipped, so
        // the parameter is checked for its presence and its `mut` alone.
        std::string wv = written_type(*v);
        const ast::Param* p = nullptr;
        for (const auto& q : f.params)
            if (q.name == x) p = &q;
        if (!p) {
            c.err_help(Rule::test_fixture_3, a.pos, "the test has no parameter `" + x + "` to receive the fixture",
                     "add `" + x + " " + wv + "` to the parameters");
        } else if (p->mutable_) {
            c.err_help(Rule::test_fixture_3, p->pos, "a fixture's parameter is not `mut`", "write `" + x + " " + wv + "`");
        } else if (!wv.empty() && wv != written_type(p->ty)) {
            c.err_help(Rule::test_fixture_3, p->pos,
                     "the parameter `" + x + "` must have the type the fixture returns, `" + wv + "`",
                     "write `" + x + " " + wv + "`");
        }
    }
}

// `seen` holds every named type looked into so far, so a type reached by
// many paths (a struct with two fields of another) is looked into once.
static std::optional<std::string> ungeneratable_in(Checker& c, const ast::TypeRef& t, std::vector<std::string>& seen) {
    // The result is the name of the first part that can't be generated, or nothing when the type
    // is fine. These scalars end the walk at once, provided they are written without type
    // arguments.
    static const std::vector<std::string> scalars{"int", "i64", "float", "f64", "str", "bytes", "char", "bool"};
    WalkDepth g(c.depth);
    // Past the limit the walk gives up without an objection, which keeps a deeply nested type from
    // exhausting the stack.
    if (c.depth > WALK_DEPTH_LIMIT) return std::nullopt;
    auto of_fields = [&](const std::vector<ast::Field>& fields) -> std::optional<std::string> {
        for (const auto& f : fields)
            if (auto b = ungeneratable_in(c, f.ty, seen)) return b;
        return std::nullopt;
    };
    return std::visit(
        [&](const auto& x) -> std::optional<std::string> {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, TS::Named>) {
                if (x.args.empty() && std::count(scalars.begin(), scalars.end(), x.name)) return std::nullopt;
                // The collections are judged by their arguments alone, so `List[fn]` style nesting
                // is reported by the inner type and not as `List`.
                if (x.name == "List" || x.name == "Set" || x.name == "Map") {
                    for (const auto& a : x.args)
                        if (auto b = ungeneratable_in(c, a, seen)) return b;
                    return std::nullopt;
                }
                // Other types with arguments are refused by their bare name, without looking at
                // the declaration: `Box[int]` gives `Box`.
                if (!x.args.empty()) return x.name;
                if (std::count(seen.begin(), seen.end(), x.name)) return std::nullopt;
                // The name is recorded before its fields are visited, which is what ends the walk
                // on a recursive type: a struct `Node` with a `Node?` field meets its own name the
                // second time and returns.
                seen.push_back(x.name);
                for (const auto& s : c.prog.structs)
                    if (s.name == x.name) {
                        // Error types and generic declarations are refused even when all their
                        // fields could be generated.
                        if (s.is_error || !s.generics.empty()) return x.name;
                        return of_fields(s.fields);
                    }
                for (const auto& e : c.prog.enums)
                    if (e.name == x.name) {
                        if (e.is_error || !e.generics.empty()) return x.name;
                        for (const auto& v : e.variants)
                            if (auto b = of_fields(v.fields)) return b;
                        return std::nullopt;
                    }
                // Neither a known scalar or collection nor a declared struct or enum, so the name
                // itself is the answer.
                return x.name;
            } else if constexpr (std::is_same_v<T, TS::Optional>) {
                return ungeneratable_in(c, *x.inner, seen);
            } else if constexpr (std::is_same_v<T, TS::Fallible>) {
                return std::string("a fallible type");
            } else if constexpr (std::is_same_v<T, TS::AnyTrait>) {
                return "any " + x.trait_name;
            } else if constexpr (std::is_same_v<T, TS::RefTo>) {
                return std::string("ref");
            } else if constexpr (std::is_same_v<T, TS::PtrTo>) {
                return std::string("a raw pointer");
            } else if constexpr (std::is_same_v<T, TS::FnType>) {
                return std::string("fn");
            } else {
                // The one remaining shape carries a list of element types, and it can be generated
                // when each element can.
                for (const auto& el : x.elems)
                    if (auto b = ungeneratable_in(c, el, seen)) return b;
                return std::nullopt;
            }
        },
        t.shape.v);
}

// `seen` is taken by value, so names recorded in this walk don't reach the caller.
// check_prop_params starts each parameter with an empty list; a shared one would let a second
// parameter of the same refused type go unreported.
std::optional<std::string> ungeneratable(Checker& c, const ast::TypeRef& t, std::vector<std::string> seen) {
    return ungeneratable_in(c, t, seen);
}

// Parameters filled by a fixture are passed over, since their values aren't generated. For the
// others a `mut` is reported first, and the type is looked at only when there is none, so a
// parameter gets at most one message.
void check_prop_params(Checker& c, const ast::FnDecl& f) {
    std::vector<std::string> fixtures;
    for (const auto& a : f.attrs)
        if (a.name == "needs" && !text::starts_with(a.arg.value_or(""), "cap:")) fixtures.push_back(a.arg.value_or(""));
    const std::string help =
        "use `int`, `float`, `bool`, `char`, `str`, `bytes`, `List`, `Map`, `Set`, optionals, or structs and enums made "
        "of those";
    for (const auto& p : f.params) {
        if (std::count(fixtures.begin(), fixtures.end(), p.name)) continue;
        if (p.mutable_) {
            c.err_help(Rule::test_prop_2, p.pos, "a property's parameters aren't `mut`", help);
        } else if (auto b = ungeneratable(c, p.ty, {})) {
            c.err_help(Rule::test_prop_2, p.pos, "`zyl test` can't generate values of type `" + *b + "`", help);
        }
    }
}

// Follows a type down to a struct or enum and reads the flag of its declaration. Lists, optionals
// and fallible types are as unique as what they hold, and a map is judged by `args[1]` alone.
// Every other kind answers false, including a `TaskGroup`, which is why check_unique_fields tests
// for that separately.
bool is_unique(const Checker& c, const Ty& t) {
    switch (t.kind) {
        case K::Struct: return c.prog.structs[size_t(t.index)].is_unique;
        case K::Enum: return c.prog.enums[size_t(t.index)].is_unique;
        case K::ListOf:
        case K::Opt:
        case K::Res: return is_unique(c, t.inner());
        case K::MapOf: return is_unique(c, t.args[1]);
        default: return false;
    }
}

// `place` completes the sentence "so it can't be ...", so callers pass a phrase such as "the
// contents of a `ref`".
void no_unique(Checker& c, const Ty& t, ast::Pos at, const std::string& place) {
    if (!is_unique(c, t)) return;
    c.err_help(Rule::own_uniq_5, at, c.show(t) + " is a unique type, so it can't be " + place,
             "hold it in a local, a `move` parameter, or a field of another `unique` type");
}

// Checks the value, then refuses in turn an unhandled failure, a value of unit type, a unique type
// and a content the build can't keep. With `ref int` expected, the value is checked with the hint
// `int`.
Ty ref_expr(Checker& c, const ast::Expr& value, ast::Pos at, const std::optional<Ty>& want) {
    std::optional<Ty> hint;
    if (want && want->is(K::RefOf)) hint = want->inner();
    Ty t = c.expr(value, hint);
    if (c.unhandled_failure(t, expr_pos(value))) return unknown_ty();
    if (t.is(K::Unit)) {
        c.err(Rule::own_ref_5, expr_pos(value), "`ref` needs a value, and this expression produces none");
        return unknown_ty();
    }
    // This reports without returning, so a unique value still yields a `ref` type and the code
    // around it is checked as usual.
    no_unique(c, t, at, "the contents of a `ref`");
    if (!ref_content_built(t)) {
        c.err(Rule::native_subset_1, at, "not in the native subset yet: `ref` of a " + c.show(t));
        return unknown_ty();
    }
    return Ty::wrap(K::RefOf, t);
}

// What the build keeps in a `ref` cell: values and collections, not the
// handles of tasks, channels and functions, another `ref` or an `any`.
bool ref_content_built(const Ty& t) {
    // Looks at the outermost kind only: a function is refused, but a list of functions passes this
    // test. Raw pointers are refused as well.
    return !(t.is(K::Conc) || t.is(K::FnTy) || t.is(K::RefOf) || t.is(K::AnyOf) || t.is(K::PtrOf));
}

// A group's end waits for its tasks where the block that made it ends, and
// a list, map or optional could hand it on past that, to code that adds
// tasks no end waits for; a unique record owns its group and waits at its
// release.
const char* const GROUP_HOLD_HELP =
    "a group waits for its tasks at the end of the block that made it, which a list, map or optional could "
    "outlive: add the tasks to one group and call `wait_all()` once, or keep a plain `TaskGroup` in a field of a "
    "`unique struct`, which lists, maps and optionals hold";

// Reports without testing `x`; no_optional_handle is the matching test. A `TaskGroup` gets the
// longer help, other types the bare message.
void refuse_optional_handle(Checker& c, const Ty& x, ast::Pos at) {
    std::string message = "not in the native subset yet: an optional " + c.show(x);
    if (x.is(K::Conc) && x.name == "TaskGroup")
        c.err_help(Rule::native_subset_1, at, message, GROUP_HOLD_HELP);
    else
        c.err(Rule::native_subset_1, at, message);
}

// Returns true when it has reported an error. Lists of raw pointers and of `TaskGroup`s are
// refused, except at positions inside the prelude; for other elements it returns false and says
// nothing.
bool refuse_unbuilt_list(Checker& c, const Ty& elem, ast::Pos at) {
    bool group = elem.is(K::Conc) && elem.name == "TaskGroup";
    if ((!group && !elem.is(K::PtrOf)) || ast::in_prelude(at)) return false;
    if (group)
        c.err_help(Rule::native_subset_1, at, "not in the native subset yet: a list of " + c.show(elem), GROUP_HOLD_HELP);
    else
        c.err(Rule::native_subset_1, at, "not in the native subset yet: a list of " + c.show(elem));
    return true;
}

bool no_optional_handle(const Ty& t) {
    if (t.is(K::PtrOf)) return true;
    // Other concurrency handles answer false here, since the name has to be `TaskGroup`.
    return t.is(K::Conc) && t.name == "TaskGroup";
}

// A field of a unique type makes its owner unique too, and so does a
// `TaskGroup`, whose release waits for its tasks.
void check_unique_fields(Checker& c) {
    auto is_group = [](const Ty& t) { return t.is(K::Conc) && t.name == "TaskGroup"; };
    auto type_pos = [](const ast::Field& f) { return f.ty.pos; };
    // Shared by structs and enums; `kind` is the keyword that the help places after `unique`.
    auto unique_field = [&](const Ty& t, ast::Pos at, const std::string& owner, const char* kind) {
        if (!is_unique(c, t)) return;
        c.err_help(Rule::own_uniq_5, at, c.show(t) + " is a unique type, so a field of it makes `" + owner + "` unique too",
                 std::string("declare it `unique ") + kind + " " + owner + "`");
    };
    for (size_t s = 0; s < c.prog.structs.size(); ++s) {
        const auto& sd = c.prog.structs[s];
        // Both bounds are tested because the resolved types are a separate list that may be
        // shorter than the declared fields; the walk covers the part they have in common.
        for (size_t k = 0; k < sd.fields.size() && k < c.field_types[s].size(); ++k) {
            const Ty& t = c.field_types[s][k];
            ast::Pos at = type_pos(sd.fields[k]);
            // Comes before the skip of unique structs because it binds them too: a
            // `TaskGroup[int]` field is refused in either. An unknown payload is let through, so
            // an earlier error isn't repeated.
            if (is_group(t) && !t.inner().is(K::Unit) && !t.inner().is(K::Unknown))
                c.err_help(Rule::conc_task_10, at, "a `TaskGroup` field holds tasks that return nothing, not " + c.show(t.inner()),
                         "keep a `TaskGroup[" + c.ty_name(t.inner()) + "]` in a local and call `wait_all()`");
            if (sd.is_unique) continue;
            unique_field(t, at, sd.name, "struct");
            // unique_field says nothing about a group, as is_unique is false for it, so the two
            // calls never report the same field twice.
            if (is_group(t))
                c.err_help(Rule::conc_task_10, at,
                         "a `TaskGroup` field makes `" + sd.name + "` unique: its release waits for the group's tasks",
                         "declare it `unique struct " + sd.name + "`");
        }
    }
    // Enums take two passes: the first refuses a `TaskGroup` in a variant even when the enum is
    // unique, and the second, for enums not marked unique, looks for fields that would make them
    // so.
    for (size_t e = 0; e < c.prog.enums.size(); ++e) {
        const auto& ed = c.prog.enums[e];
        for (size_t v = 0; v < ed.variants.size() && v < c.variant_types[e].size(); ++v)
            for (size_t k = 0; k < ed.variants[v].fields.size() && k < c.variant_types[e][v].size(); ++k)
                if (is_group(c.variant_types[e][v][k]))
                    c.err_help(Rule::conc_task_10, type_pos(ed.variants[v].fields[k]), "an enum variant can't hold a `TaskGroup`",
                             "hold the group in a field of a `unique struct`");
        if (ed.is_unique) continue;
        for (size_t v = 0; v < ed.variants.size() && v < c.variant_types[e].size(); ++v)
            for (size_t k = 0; k < ed.variants[v].fields.size() && k < c.variant_types[e][v].size(); ++k)
                unique_field(c.variant_types[e][v][k], type_pos(ed.variants[v].fields[k]), ed.name, "enum");
    }
}

}  // namespace zyl::check
