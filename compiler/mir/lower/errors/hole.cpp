// Code that must not run: holes left in the program and `unreachable`.
// Both end their block with a trap that reports the place, so reaching
// one never runs into a bare stop without a message.
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"

namespace zyl::mir {

std::string message_rule(const std::string& t) {
    size_t at = t.find(": ");
    if (at == std::string::npos) return "";
    std::string head = t.substr(0, at);
    for (char c : head)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_')) return "";
    auto dot = head.rfind('.');
    if (dot == std::string::npos || head.find('.') == dot) return "";
    std::string last = head.substr(dot + 1);
    if (last.empty()) return "";
    for (char c : last)
        if (c < '0' || c > '9') return "";
    return head;
}

namespace {

std::string unreachable_rule(const ast::Expr& e) {
    std::string head;
    if (e.kind() == ast::Expr::Kind::Str) head = std::get<ast::Expr::Str>(e.v).value;
    if (e.kind() == ast::Expr::Kind::Interp) {
        const auto& parts = std::get<ast::Expr::Interp>(e.v).parts;
        if (!parts.empty() && parts[0].kind() == ast::InterpPart::Kind::Lit)
            head = std::get<ast::InterpPart::Lit>(parts[0].v).text;
    }
    std::string r = message_rule(head);
    return r.empty() ? RULE_MODEL : r;
}

}  // namespace

void message_trap(Lower& lw, int64_t msg, const std::string& rule, SiteKind kind, const ast::Pos& pos) {
    int64_t site = lw.add_site(rule, kind, "", pos);
    lw.emit_void(packed(-1, Opcode::Trap, {msg, msg}, 15, 0.0, "", site));
    lw.finish(unreachable_term());
}

std::string ask_key(int64_t file, const ast::Pos& pos) {
    return ast::place_text(std::to_string(file), pos);
}

void note_asks(Lower& lw, const ast::Program& prog) {
    if (!prog.asks) return;
    for (const auto& p : *prog.asks)
        lw.ask_keys.add(ask_key(lw.file, p));
}

OptVal lower_hole(Lower& lw, const ast::Pos& pos, const std::optional<Ty>& want) {
    std::string word = lw.ask_keys.has(ask_key(lw.file, pos)) ? "uhwhatnow?" : "todo";
    message_trap(lw, lw.str_value("reached a `" + word + "` hole"), RULE_HOLE, SiteKind::Hole, pos);
    lw.dead_block();
    Ty w = want ? *want : Ty::Int();
    if (w.is_unit()) return Val{-1, Ty::Unit()};
    if (w.is_unknown()) w = Ty::Int();
    return Val{zero_of(lw, w), w};
}

OptVal lower_unreachable(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.size() != 1 || args[0].label) return lw.unsupported(pos, "this call of `unreachable`");
    auto m = lw.lower_value(args[0].value, Ty::Str());
    if (!m) return std::nullopt;
    if (m->ty.tag != TyTag::Str)
        return lw.unsupported(expr_pos(args[0].value), "`unreachable` of a `" + m->ty.name() + "`");
    std::string rule = RULE_MODEL;
    if (lw.fn_name.rfind("std.", 0) == 0) {
        rule = unreachable_rule(args[0].value);
        if (rule == RULE_MODEL) rule = RULE_UNREACHABLE;
    }
    int64_t site = lw.add_site(rule, SiteKind::Unreachable, "", pos);
    lw.emit_void(packed(-1, Opcode::Utrap, {m->id}, 0, 0.0, "", site));
    lw.finish(unreachable_term());
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir
