// Calls through function values. Runtime code holds bare code addresses;
// program code holds an environment object whose word 0 is the code.
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

Ids Lower::icall_head(const Val& f) {
    if (in_rt) return {f.id};
    Inst ld = packed(-1, Opcode::Prim, {f.id}, 0, 0.0, "load64", -1);
    int64_t code = emit(ld, Ty::Int());
    return {code, f.id};
}

OptVal Lower::call_fn_value(const Val& f, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (!f.ty.is_fn()) return unsupported(pos, "calling a `" + f.ty.name() + "`");
    std::vector<Ty> ps = f.ty.params();
    if (args.size() != ps.size())
        return unsupported(pos, "calling a `fn` value with " + std::to_string(args.size()) + " arguments instead of " +
                                    std::to_string(ps.size()));
    Ids ops = icall_head(f);
    for (size_t k = 0; k < args.size(); k++) {
        if (args[k].label) return unsupported(pos, "a labelled argument in a call of a `fn` value");
        auto v = lower_value(args[k].value, ps[k]);
        if (!v) return std::nullopt;
        ops.push_back(convert(*v, ps[k], expr_pos(args[k].value)));
    }
    int64_t word = 0;
    if (!in_rt && !text::starts_with(fn_name, "init.")) word = (file << 44) | (int64_t(pos.line) << 20) | pos.col;
    Inst i = packed(-1, Opcode::Icall, ops, word, 0.0, "", -1);
    const Ty& r = f.ty.ret();
    if (r.is_unit()) {
        emit_void(i);
        return Val{-1, Ty::Unit()};
    }
    return Val{emit(i, r), r};
}

}  // namespace zyl::mir
