// The module-level rules: `main`, the attributes a function may carry and
// the capabilities its tests name.
#include "check/checker.hpp"
#include "check/core/collect.hpp"
#include "check/expr/expr_walk.hpp"
#include "check/testing/fixtures.hpp"

#include <algorithm>

#include "ast/lines.hpp"
#include "host/text.hpp"

namespace zyl::check {

static bool has(const std::vector<std::string>& xs, const std::string& x) {
    return std::find(xs.begin(), xs.end(), x) != xs.end();
}

// Searches the diagnostics already reported for one on the result's line, at its column or later.
// It knows them by their message text, so rewording those messages means changing the patterns
// here, and it must run after the result's type has been looked up.
bool result_names_unknown(const Checker& c, const ast::FnDecl& f) {
    if (!f.ret) return false;
    for (const auto& d : c.diags)
        if (d.pos.line == f.ret->pos.line && d.pos.col >= f.ret->pos.col &&
            (d.message.rfind("unknown type `", 0) == 0 || d.message.find("` has no type `") != std::string::npos ||
             d.message.find("` is not imported") != std::string::npos ||
             d.message.find("` is not an imported module") != std::string::npos))
            return true;
    return false;
}

// A missing `main` ends the check at once. Otherwise type parameters, parameters and the result
// are judged one after another, and each can add its own diagnostic.
void check_main(Checker& c) {
    const int64_t* at = c.fns.find("main");
    if (!at) {
        // C#'s and Java's entry point, `static void Main(string[] args)`.
        const int64_t* entry = c.fns.find("Main");
        const ast::FnDecl* m = entry ? &c.prog.fns[size_t(*entry)] : nullptr;
        // Only a top-level function of the program can be renamed into the entry point, so a
        // method called `Main` or one from the prelude gets the general message below.
        if (m && !m->owner && m->within.kind() == ast::Within::Kind::TopLevel && !ast::in_prelude(m->pos)) {
            c.push(Diag::new_(rules::code(Rule::mod_main_1), m->pos, "program has no `main` function")
                       .with_help("a program starts at `fn main()`, written in lower case")
                       .with_sure_fix("write `main`", {fix::replace(m->pos, "Main", "main")}));
            return;
        }
        // With no function to point at, the report goes to the very first position.
        c.err_help(Rule::mod_main_1, ast::Pos{1, 1}, "program has no `main` function",
                 "add:\n    fn main()\n        print(\"Hello, world!\")");
        return;
    }
    const auto& f = c.prog.fns[size_t(*at)];
    if (!f.generics.empty()) c.err(Rule::mod_main_1, f.generics[0].pos, "`main` can't have type parameters");
    if (!f.params.empty()) {
        Diag d = Diag::new_(rules::code(Rule::mod_main_1), f.params[0].pos, "`main` takes no parameters")
                     .with_help("the program's arguments are `env.args()`, a `List[str]` without the program's name");
        // Java's and C#'s `main(String[] args)`, which holds the arguments
        // without the program's name too: the list read from `env.args()`.
        const ast::Param& p = f.params[0];
        const Sig& sig = c.sigs[size_t(*at)];
        // The fix needs one parameter that resolves to `List[str]`, and a first statement to put
        // the new line above. In other cases the diagnostic goes out with its help alone.
        if (f.params.size() == 1 && !sig.params.empty() && c.ty_name(sig.params[0]) == "List[str]" && f.body &&
            !f.body->empty()) {
            bool used = std::any_of(f.body->begin(), f.body->end(), [&](const ast::Stmt& s) { return stmt_mentions(s, p.name); });
            // For a parameter `args`, the first edit replaces the text `args List[str]` with
            // nothing. If a statement of the body mentions `args`, a second edit puts `args :=
            // env.args()` above the first statement. Both belong to one fix, because either alone
            // would leave the name undeclared or declared twice.
            std::vector<fix::Edit> edits{fix::replace(p.pos, p.name + " List[str]", "")};
            if (used) edits.push_back(fix::line_above(stmt_pos(f.body->front()), p.name + " := env.args()"));
            d = d.with_sure_fix(used ? "read `" + p.name + "` from `env.args()`" : "remove the parameter", edits);
        }
        c.push(std::move(d));
    }
    // Which of success or error an unknown name meant (`! IoError`) can't
    // be told, so its own error stands alone.
    if (!f.ret || result_names_unknown(c, f) || (!c.main_value_dropped && fails_only(c.sigs[size_t(*at)].ret))) return;
    // Reached only with a written result whose names are known, and which either carries a success
    // value or comes with `main_value_dropped` set.
    Diag d = Diag::new_(rules::code(Rule::mod_main_1), f.ret->pos, "`main` returns nothing, or only an error")
                 .with_help("write `fn main()`, or `fn main() !` if it can fail");
    // `! str`: the bare `!` fails with text too. Offered only: a body that
    // ends with its text would then drop it.
    auto* fl = std::get_if<ast::TypeShape::Fallible>(&f.ret->shape.v);
    // A type written after `!` with no error list is held in `ok`, even if it turns out to name an
    // error.
    if (fl && fl->ok && !fl->errors) {
        const ast::TypeRef& ok = **fl->ok;
        std::string w = written_type(ok);
        // The end of the span is counted from the length of the written type, so that type must be
        // on the same line and after the start. With the result at column 11 and `str` at column
        // 13, columns 11 to 16 become `!`.
        if (!w.empty() && ok.pos.line == f.ret->pos.line && ok.pos.col > f.ret->pos.col)
            d = d.with_fix("write `fn main() !`",
                           {fix::span(f.ret->pos, ast::Pos{ok.pos.line, ok.pos.col + int64_t(w.size())}, "!")});
    }
    c.push(std::move(d));
}

// The order here is the order in which check_attrs lists the names in its message. `export c` and
// `variadic c` are let through there by name, so they don't show up in that list.
const std::vector<std::string>& KNOWN_ATTRIBUTES() {
    static const std::vector<std::string> t{"test", "pure", "inline", "deprecated", "allow",
                                            "tool", "caps", "fixture", "needs"};
    return t;
}

// The help text in check_needs_caps spells these names out by hand, so a change here needs one
// there.
const std::vector<std::string>& TEST_CAPABILITIES() {
    static const std::vector<std::string> t{"fs", "net", "net.serve", "proc"};
    return t;
}

// The written success type of a function's result, if it writes one.
static std::optional<ast::TypeRef> value_type_ref(const Checker& ck, const ast::FnDecl& f) {
    if (!f.ret) return std::nullopt;
    if (auto* fb = std::get_if<ast::TypeShape::Fallible>(&f.ret->shape.v)) {
        // A bare `!` can fail but has no success value.
        if (!fb->ok) return std::nullopt;
        // `! E` names an error type, not a success value: the signature tells them apart.
        const Ty& ret = ck.sigs[size_t(&f - ck.prog.fns.data())].ret;
        // The signature was found from the offset of `f` in `prog.fns`, so `f` must be a reference
        // into that vector; a copy would give a meaningless index. A failable result with Unit
        // inside means that the type written was the error.
        if (!fb->errors && ret.is(Ty::Kind::Res) && ret.inner().is(Ty::Kind::Unit)) return std::nullopt;
        return **fb->ok;
    }
    return *f.ret;
}

// Gives a copy of the first match. check_attrs dereferences the result directly, which holds
// because it has just found a `fixture` attribute on the same function.
static std::optional<ast::Attr> find_attr(const ast::FnDecl& f, const std::string& name) {
    for (const auto& a : f.attrs)
        if (a.name == name) return a;
    return std::nullopt;
}

// The function a fixture names to release its value: top-level, taking that
// value and returning nothing.
static void check_teardown(Checker& c, const ast::FnDecl& f, const ast::Attr& fx, const ast::TypeRef& v) {
    // Without an argument the fixture names no teardown, and there is nothing to check.
    if (!fx.arg) return;
    const std::string& t = *fx.arg;
    auto g = top_level_fn(c, t, &f);
    if (!g) {
        c.err_help(Rule::test_fixture_2, fx.pos, "the teardown `" + t + "` is not a top-level function of the program",
                   "declare `fn " + t + "(value Type)` that takes the fixture's value");
        return;
    }
    // Any written result is refused, a bare `!` included. The count of parameters must be settled
    // here, since `params[0]` is read below.
    if (g->params.size() != 1 || g->ret || !g->generics.empty()) {
        c.err_help(Rule::test_fixture_2, g->pos, "a teardown takes the fixture's value and returns nothing",
                   "write `fn " + t + "(value Type)`");
        return;
    }
    // The two types are compared as they are written, not as they resolve. If the fixture's type
    // has no written form, the comparison is skipped.
    std::string wv = written_type(v);
    if (!wv.empty() && wv != written_type(g->params[0].ty))
        c.err_help(Rule::test_fixture_2, g->params[0].pos,
                   "the teardown's parameter must have the type the fixture returns, `" + wv + "`",
                   "write `fn " + t + "(value " + wv + ")`");
}

// `seen` spans all the attributes of the function, so a capability repeated in a second `@needs`
// is reported just like one repeated within the same list.
void check_needs_caps(Checker& c, const ast::FnDecl& f) {
    std::vector<std::string> seen;
    for (const auto& a : f.attrs) {
        // A capability list carries the prefix `cap:`; a `@needs` without it names a fixture and
        // is passed over here.
        if (a.name != "needs" || !a.arg || a.arg->rfind("cap:", 0) != 0) continue;
        // `cap:fs,net` loses its first four characters and splits into `fs` and `net`.
        for (const auto& w : text::split(a.arg->substr(4), ",")) {
            // An unknown name isn't added to `seen`, so writing it twice gives this same message
            // twice.
            if (!has(TEST_CAPABILITIES(), w)) {
                c.err_help(Rule::test_sandbox_2, a.pos, "`@needs(" + w + ")` is not a capability a test can ask for",
                         "write `@needs(fs)`, `@needs(net)`, `@needs(net.serve)` or `@needs(proc)`; a fixture is "
                         "`@needs(\"name\")` in quotes");
            } else if (has(seen, w)) {
                c.err_help(Rule::test_sandbox_2, a.pos, "`@needs(" + w + ")` is listed twice", "list each capability once");
            } else {
                seen.push_back(w);
            }
        }
    }
}

// Needs the signatures to be in place, as value_type_ref reads them to tell an error type from a
// value.
void check_attrs(Checker& ck) {
    std::string known;
    for (const auto& k : KNOWN_ATTRIBUTES()) known += (known.empty() ? "" : ", ") + ("`@" + k + "`");
    for (const auto& f : ck.prog.fns) {
        if (ast::in_prelude(f.pos)) continue;
        // Attributes may come in any order, so these are only gathered in the loop and judged
        // after it.
        bool test = false, needs = false;
        for (const auto& a : f.attrs) {
            if (a.name == "test") test = true;
            if (a.name == "needs") needs = true;
            if (a.name != "export c" && a.name != "variadic c" && !has(KNOWN_ATTRIBUTES(), a.name))
                ck.err_help(Rule::test_attr_1, a.pos, "unknown attribute `@" + a.name + "`",
                         "the known attributes are " + known);
            // A missing argument reads as empty text and so fails too: the one code accepted is
            // that of `expr_match_3`.
            if (a.name == "allow" && a.arg.value_or("") != rules::code(Rule::expr_match_3))
                ck.err_help(Rule::gram_attr_5, a.pos, "`@allow` names a warning that a function may allow",
                         "write `@allow(\"" + rules::code(Rule::expr_match_3) + "\")`");
            if (a.name == "deprecated" && !a.arg)
                ck.err_help(Rule::gram_attr_4, a.pos, "`@deprecated` needs a reason",
                         "write `@deprecated(\"use new_name instead\")`");
        }
        if (!test && needs)
            ck.err_help(Rule::test_fixture_3, f.pos, "`@needs` applies to a `@test` function",
                     "remove `@needs`, or make the function a `@test`");
        // A function declared inside something else counts as a method here, even without an
        // owner.
        bool method = f.owner || f.within.kind() != ast::Within::Kind::TopLevel;
        if (std::any_of(f.attrs.begin(), f.attrs.end(), [](const ast::Attr& a) { return a.name == "fixture"; })) {
            // The first condition that holds gives the only message, and the teardown is looked at
            // once none does.
            const char* problem = method                  ? "a fixture is a plain top-level function, not a method"
                                  : !f.generics.empty()   ? "a fixture has no type parameters"
                                  : !f.params.empty()     ? "a fixture takes no parameters"
                                  : test                  ? "a function is a fixture or a test, not both"
                                  : !value_type_ref(ck, f)    ? "a fixture returns the value its tests get"
                                                          : nullptr;
            if (problem)
                ck.err_help(Rule::test_fixture_1, f.pos, problem,
                         "write `@fixture fn name() Type`, or `@fixture fn name() !Type` if setup can fail");
            else
                check_teardown(ck, f, *find_attr(f, "fixture"), *value_type_ref(ck, f));
        }
        if (!test) continue;
        // At most one of these messages is given, and the checks of `with`, capabilities and
        // parameters run only for a test that passes them all.
        if (method)
            ck.err_help(Rule::test_attr_2, f.pos, "a test is a plain top-level function, not a method", "write `@test fn name()`");
        // A build leaves the tests out, and a `main` with them.
        else if (f.name == "main")
            ck.err_help(Rule::test_attr_2, f.pos, "`main` is where the program starts, not a test",
                        "give the test another name: `@test fn main_runs()`");
        else if (!f.generics.empty())
            ck.err_help(Rule::test_attr_2, f.generics[0].pos, "a test has no type parameters", "write `@test fn name()`");
        else {
            check_with(ck, f);
            check_needs_caps(ck, f);
            check_prop_params(ck, f);
        }
        // Stands apart from the chain above, so a wrong result is reported beside any of those
        // messages. Results such as `!` and `! E` hold no value and pass, and a value found means
        // that `f.ret` is set.
        if (value_type_ref(ck, f))
            ck.err_help(Rule::test_attr_2, f.ret->pos, "a test returns nothing, or only an error",
                     "write `@test fn name()`, or `@test fn name() !` if it can fail");
    }
}

}  // namespace zyl::check
