// Code that must not run: holes left in the program and `unreachable`.
// Both end their block with a trap that reports the place, so reaching
// one never runs into a bare stop without a message.
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"

namespace zyl::mir {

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
    // The standard modules and the prelude start their message with the
    // rule it breaks ("std.regex.2: ..."), which the trap reads at run time
    // and shows as its code; a program's own `unreachable` is err.model.2.
    std::string rule = lw.fn_name.rfind("std.", 0) == 0 || lw.path == "<prelude>" ? RULE_UNREACHABLE : RULE_MODEL;
    int64_t site = lw.add_site(rule, SiteKind::Unreachable, "", pos);
    lw.emit_void(packed(-1, Opcode::Utrap, {m->id}, 0, 0.0, "", site));
    lw.finish(unreachable_term());
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir
