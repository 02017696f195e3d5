// The resolver walk inside a named module: which names get qualified, and
// where the scopes of locals end.
#include "fixture.hpp"
#include "load/resolve.hpp"

using namespace zyl;

namespace {

// Every Name expression of a body, in walk order, as "name@line".
void names_in(const ast::Expr& e, std::vector<std::string>& out);
// Declared before either definition because the two overloads call each other: an expression can
// hold bodies, in its branches and arms, and a body holds expressions.
void names_in(const std::vector<ast::Stmt>& body, std::vector<std::string>& out);

void names_in(const ast::Expr& e, std::vector<std::string>& out) {
    // A kind with no branch below adds nothing and its children are not visited, so literals
    // vanish from the list. A new kind that holds subexpressions needs its own branch, or the
    // names in it go unnoticed.
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, ast::Expr::Name>) {
                out.push_back(v.name);
            } else if constexpr (std::is_same_v<T, ast::Expr::Call>) {
                names_in(*v.callee, out);
                for (auto& a : v.args) names_in(a.value, out);
            } else if constexpr (std::is_same_v<T, ast::Expr::Method>) {
                names_in(*v.recv, out);
                // The leading dot marks a name still called as a method, after its receiver:
                // `z.helper()` gives "z", ".helper". A call resolved to a module function shows as
                // one undotted entry such as "tools.area".
                out.push_back("." + v.name);
                for (auto& a : v.args) names_in(a.value, out);
            } else if constexpr (std::is_same_v<T, ast::Expr::Binary>) {
                names_in(*v.lhs, out);
                names_in(*v.rhs, out);
            } else if constexpr (std::is_same_v<T, ast::Expr::If>) {
                for (auto& b : v.branches) {
                    if (auto* t = std::get_if<ast::Cond::Test>(&b.cond.v)) names_in(t->value, out);
                    // Only the bound value is walked, not the name it binds, so `if x := other()`
                    // gives "geo.other" and each "x" in the list comes from a body.
                    if (auto* bd = std::get_if<ast::Cond::Bind>(&b.cond.v)) names_in(bd->value, out);
                    names_in(b.body, out);
                }
                if (v.els) names_in(*v.els, out);
            } else if constexpr (std::is_same_v<T, ast::Expr::Match>) {
                names_in(*v.scrutinee, out);
                for (auto& a : v.arms) {
                    // Other patterns leave no entry, and neither do the names a variant binds:
                    // `Shape.Circle(r) => r` gives the "pat" entry and then the "r" of the arm's
                    // body.
                    if (auto* p = std::get_if<ast::Pattern::Variant>(&a.pat.v))
                        out.push_back("pat " + p->qualifier.value_or("") + "." + p->name);
                    names_in(a.body, out);
                }
            } else if constexpr (std::is_same_v<T, ast::Expr::Comp>) {
                // Iterables come before the element, against the written order: `[y + helper for y
                // in ys]` gives "ys", "y", "helper".
                for (auto& c : v.clauses) names_in(c.iter, out);
                names_in(*v.elem, out);
            }
        },
        e.v);
}

void names_in(const std::vector<ast::Stmt>& body, std::vector<std::string>& out) {
    // Statements other than these four kinds are passed over, loops included, so a test that looks
    // inside a loop must hand over the loop's body itself.
    for (auto& s : body) {
        if (auto* l = std::get_if<ast::Stmt::Let>(&s.v)) names_in(l->value, out);
        if (auto* e = std::get_if<ast::Stmt::Eval>(&s.v)) names_in(e->value, out);
        if (auto* r = std::get_if<ast::Stmt::Return>(&s.v))
            if (r->value) names_in(*r->value, out);
        if (auto* f = std::get_if<ast::Stmt::LocalFn>(&s.v))
            if (f->decl->body) names_in(*f->decl->body, out);
    }
}

// Takes the name a function has after loading, "geo.run" for one in a module but plain "f" for one
// in main.zyl. An unknown name gives an empty list, not an error.
std::vector<std::string> body_names(const ast::Program& p, const std::string& fn) {
    std::vector<std::string> out;
    for (auto& f : p.fns)
        if (f.name == fn && f.body) names_in(*f.body, out);
    return out;
}

}  // namespace

TEST(ResolveWalk, NamesAndScopes) {
    auto l = load_test::load_tree({
        {"main.zyl", "use geo\n\nfn main()\n    geo.run()\n"},
        {"geo/geo.zyl",
         "pub enum Shape\n    Circle(r int)\n    Square(s int)\n\n"
         "pub fn helper() int\n    1\n\n"
         "pub fn run() int\n"
         "    helper := 5\n"
         "    a := helper\n"
         "    b := if x := other()\n        x\n    else\n        x\n"
         "    fn again(n int) int\n        again(n)\n"
         "    c := [y + helper for y in ys]\n"
         "    d := match b\n        Shape.Circle(r) => r\n        _ => b\n"
         "    e := z.helper()\n"
         "    a\n\n"
         "fn other() int\n    2\n"},
    });
    EXPECT_EQ(body_names(l.program, "geo.run"),
              (std::vector<std::string>{
                  "helper",                            // the local shadows the function
                  "geo.other", "x", "x",               // a bound condition name, and the else's own x
                  "again", "n",                        // a local function calls itself unqualified
                  "ys", "y", "helper",                 // comprehension variable and the local
                  "b", "pat geo.Shape.Circle", "r", "b",  // qualifier resolved, variant name kept
                  "z", ".helper",                      // a method keeps its name
                  "a",
              }));
    // `ys` and `z` are declared nowhere in the source, yet they must stay as written and raise no
    // diagnostic here.
    EXPECT_TRUE(load_test::program_diags(l).empty());
}

// `k` is both a function of the module and a loop variable, so the same call `show(k)` must
// resolve differently inside the loop and after it.
TEST(ResolveWalk, TupleLoopNamesAreLocals) {
    auto l = load_test::load_tree({
        {"main.zyl", "use geo\n\nfn main()\n    geo.run()\n"},
        {"geo/geo.zyl", "pub fn k() int\n    1\n\npub fn run()\n    for k, v in pairs\n        show(k)\n    show(k)\n"},
    });
    std::vector<std::string> out;
    for (auto& f : l.program.fns) {
        if (f.name != "geo.run") continue;
        for (auto& s : *f.body) {
            if (auto* loop = std::get_if<ast::Stmt::For>(&s.v))
                names_in(loop->body, out);
            else
                names_in(std::vector<ast::Stmt>{s}, out);
        }
    }
    // `pairs` is absent because the loop's iterable is not walked. The last entry shows that the
    // scope of `k` ends with the loop.
    EXPECT_EQ(out, (std::vector<std::string>{"show", "k", "show", "geo.k"}));
}

// In `f` the parameter `t` hides the alias, so the call stays a method on a value; in `g` the
// alias stands for `tools`.
TEST(ResolveWalk, AliasShadowedByParameter) {
    auto l = load_test::load_tree({
        {"main.zyl", "use tools as t\n\nfn f(t int) int\n    t.area(1)\n\nfn g() int\n    t.area(1)\n"},
        {"tools/tools.zyl", "pub fn area(n int) int\n    n\n"},
    });
    EXPECT_EQ(body_names(l.program, "f"), (std::vector<std::string>{"t", ".area"}));
    EXPECT_EQ(body_names(l.program, "g"), (std::vector<std::string>{"tools.area"}));
    EXPECT_TRUE(load_test::program_diags(l).empty());
}
