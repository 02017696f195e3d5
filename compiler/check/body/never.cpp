// Functions declared `never`, `else` fallbacks that call a function that
// returns, and the `@observe` fields an agent reads as text.
#include <algorithm>

#include "check/checker.hpp"
#include "check/body/never.hpp"
#include "check/effects/effects.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Types the whole body and goes by the type of the block. `Never` means that its end can't be
// reached, and `Unknown` that it couldn't be typed, which gives no ground for a second error.
void never_falls_through(Checker& c, const ast::FnDecl& f, const std::vector<ast::Stmt>& body) {
    Ty t = c.block(body, false);
    if (t.is(K::Never) || t.is(K::Unknown)) return;
    // An empty body has no last statement to point at, and `back()` on an empty vector is
    // undefined, so the error falls on the function itself.
    ast::Pos at = body.empty() ? f.pos : stmt_pos(body.back());
    c.err_help(Rule::type_never_3, at,
             "`" + display_name(c.prog, f) + "` is declared `never`, but its body can reach its end",
             "end it with `io.exit(code)`, `unreachable(\"why\")` or a call of another `never` function, or declare a "
             "result type instead of `never`");
}

// Returns true once it has reported the `return`. False means that the function isn't declared
// `never` and that nothing was typed, so the value is still the caller's to check.
bool never_return(Checker& c, const ast::OptBox<ast::Expr>& value, ast::Pos at) {
    if (!c.cur_ret.is(K::Never)) return false;
    if (value) c.expr(*value);
    c.err_help(Rule::type_never_3, at, "this function is declared `never`, so it can't `return`",
             "end the program with `io.exit(code)` here, or declare a result type instead of `never`");
    return true;
}

static bool observable_in(const ast::TypeRef& t, const ast::Program& p, int64_t depth) {
    auto* named = std::get_if<ast::TypeShape::Named>(&t.shape.v);
    if (!named || depth > TYPE_DEPTH_LIMIT) return false;
    // Each `List` is peeled by one call: `List[List[int]]` takes depths 0, 1 and 2 and ends at
    // `int`, true. Any other type with arguments fails on the next line.
    if (named->name == "List" && named->args.size() == 1) return observable_in(named->args[0], p, depth + 1);
    if (!named->args.empty()) return false;
    if (named->name == "int" || named->name == "float" || named->name == "bool" || named->name == "str") return true;
    for (const auto& e : p.enums) {
        if (e.name != named->name || !e.generics.empty()) continue;
        // One variant with fields rules out the whole enum; an enum without variants passes.
        for (const auto& v : e.variants)
            if (!v.fields.empty()) return false;
        return true;
    }
    return false;
}

bool observable(const ast::TypeRef& t, const ast::Program& p) { return observable_in(t, p, 0); }

std::vector<Diag> check_observe_fields(const ast::Program& p) {
    std::vector<Diag> out;
    for (const auto& s : p.structs)
        for (const auto& f : s.fields)
            if (f.observe && !observable(f.ty, p))
                out.push_back(Diag::new_(rules::code(Rule::attach_observe_2), f.pos,
                                         "`@observe` field `" + f.name + "` of `" + s.name +
                                             "` has a type an agent can't read as text")
                                  .with_help("observe an `int`, `float`, `bool`, `str`, an enum without payloads, or a "
                                             "`List` of those"));
    return out;
}

}  // namespace zyl::check
