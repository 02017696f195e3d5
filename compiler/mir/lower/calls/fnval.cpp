// Calls through function values. Runtime code holds bare code addresses;
// program code holds an environment object whose word 0 is the code.
#include "host/text.hpp"
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/tree.hpp"

namespace zyl::mir {

Ids icall_head(Lower& lw, const Val& f) {
    if (lw.in_rt) return {f.id};
    Inst ld = prim_inst(Prim::Load64, {f.id});
    int64_t code = lw.emit(ld, Ty::Int());
    return {code, f.id};
}

OptVal call_fn_value(Lower& lw, const Val& f, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (!f.ty.is_fn()) return lw.unsupported(pos, "calling a `" + f.ty.name() + "`");
    std::vector<Ty> ps = f.ty.params();
    if (args.size() != ps.size())
        return lw.unsupported(pos, "calling a `fn` value with " + std::to_string(args.size()) + " arguments instead of " +
                                    std::to_string(ps.size()));
    Ids ops = icall_head(lw, f);
    for (size_t k = 0; k < args.size(); k++) {
        if (args[k].label) return lw.unsupported(pos, "a labelled argument in a call of a `fn` value");
        auto v = lw.lower_value(args[k].value, ps[k]);
        if (!v) return std::nullopt;
        ops.push_back(lw.convert(*v, ps[k], expr_pos(args[k].value)));
    }
    int64_t word = 0;
    if (placed_calls(lw)) word = (lw.file << 44) | (int64_t(pos.line) << 20) | pos.col;
    // A call through a value can lead back to its caller: it gets the depth
    // check that the recursion pass keeps only where a cycle can pass it.
    int64_t site = lw.add_site(RULE_CALL, SiteKind::Call, lw.fn_name, pos);
    Inst i = packed(-1, Opcode::Icall, ops, word, 0.0, "", site);
    const Ty& r = f.ty.ret();
    if (r.is_unit()) {
        lw.emit_void(i);
        return Val{-1, Ty::Unit()};
    }
    return Val{lw.emit(i, r), r};
}

}  // namespace zyl::mir
