// Discarded values: a call on a line of its own whose value is dropped and
// which does nothing else, such as `xs.sorted()`.
#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/testing/fixtures.hpp"
#include "check/effects/discard.hpp"
#include "check/effects/effects.hpp"
#include "fix/edit.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

void note_discard(Checker& c, const ast::Stmt& s, const Ty& t, bool last, bool as_value, int64_t marks_before) {
    if ((last && as_value) || c.effect_marks != marks_before || c.unsafe_depth != 0) return;
    if (t.is(K::Unit) || t.is(K::Never) || t.is(K::Unknown) || t.is(K::Res)) return;
    // A unique value thrown away runs its cleanup there and then.
    if (is_unique(c, t)) return;
    if (last && c.cur_ret.is(K::Res)) return;
    const auto* e = std::get_if<ast::Stmt::Eval>(&s.v);
    if (!e || (e->value.kind() != ast::Expr::Kind::Call && e->value.kind() != ast::Expr::Kind::Method)) return;
    ast::Pos at = stmt_pos(s);
    if (ast::in_prelude(at)) return;
    c.discards.insert_or_assign(check::pos_key(at), Discard{at, e->value});
}

static const std::string* called_name(const ast::Expr& call) {
    const auto* c = std::get_if<ast::Expr::Call>(&call.v);
    return c ? named_callee(*c->callee) : nullptr;
}

// A call whose effects the facts can't tell.
static bool opaque_call(const ast::Program& p, const BodyFacts& bf, const ast::Expr& call) {
    if (const std::string* n = called_name(call)) {
        auto f = bf.free.find(*n);
        return f != bf.free.end() && !p.fns.at(size_t(f->second)).body;
    }
    const auto* m = std::get_if<ast::Expr::Method>(&call.v);
    if (!m) return false;
    auto s = bf.std_calls.find(check::pos_key(m->name_pos));
    return s != bf.std_calls.end() && (s->second == "task" || !std_effects(s->second, m->name));
}

std::vector<Diag> check_discards(const Checker& c) {
    if (c.discards.empty()) return {};
    const ast::Program& p = c.prog;
    const BodyFacts& bf = body_facts(c);
    const Effects& fx = program_effects(c);
    std::vector<Diag> out;
    for (const auto& [key, d] : c.discards) {
        if (opaque_call(p, bf, d.call)) continue;
        Walked w;
        w.expr(p, bf, d.call);
        EffectMap found = fx.of_walk(p, w);
        found.remove("fail");
        if (!found.empty()) continue;
        const auto* m = std::get_if<ast::Expr::Method>(&d.call.v);
        const std::string* n = called_name(d.call);
        std::string what = m ? "`" + m->name + "()`" : n ? "`" + *n + "(...)`" : "this call";
        Diag diag = Diag::new_(rules::code(Rule::eff_use_1), d.pos,
                               "the value of " + what + " is thrown away, and the call does nothing else")
                        .with_help("use the value, or write `_ := ...` to throw it away on purpose");
        if (m && (m->name == "sorted" || m->name == "reversed")) {
            std::string in_place = m->name == "sorted" ? "sort" : "reverse";
            diag = diag.with_fix("change the list in place with `" + in_place + "()`",
                                 {fix::replace(m->name_pos, m->name, in_place)});
        }
        // The statement's position may be inside it (a method's name); the
        // binding goes before its first token.
        ast::Pos start = ast::expr_start(d.call);
        out.push_back(diag.with_fix("throw the value away with `_ := `",
                                    {fix::insert(start.line ? start : d.pos, "_ := ")}));
    }
    return out;
}

}  // namespace zyl::check
