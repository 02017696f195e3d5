// f32 values: 64-bit floats that always hold an exact single-precision
// value. Every operation whose result may not be one is followed by the
// primitive "f32_round"; comparisons and the exact methods need none.
#include <algorithm>

#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/text/strings.hpp"

namespace zyl::mir {

// The literal is rounded while lowering, so no rounding instruction is emitted: 0.1 wanted as f32
// is stored as the double 0.10000000149011612. Without a wanted type it stays a plain float.
OptVal float_lit(Lower& lw, const std::optional<Ty>& want, double v) {
    if (want && want->tag == TyTag::F32) {
        int64_t id = lw.emit(packed(-1, Opcode::Fconst, {}, 0, (double)(float)v, "", -1), Ty::F32());
        return Val{id, Ty::F32()};
    }
    return Val{lw.fkonst(v), Ty::Float()};
}

// The result is still typed Float; callers that need an f32 retype it afterwards.
int64_t emit_f32_round(Lower& lw, int64_t v) {
    return lw.emit(prim_inst(Prim::F32Round, {v}), Ty::Float());
}

Val int_to_f32(Lower& lw, const Val& v) {
    // The runtime call's result gets no rounding here, so it must already be an exact
    // single-precision value.
    int64_t r = v.ty.is_sized() ? emit_f32_round(lw, lw.op(Opcode::Itof, {v.id}, Ty::Float()))
                                : lw.call("rt.int_to_f32", {v.id}, Ty::Float());
    if (r >= 0 && r < (int64_t)lw.vals.size()) lw.vals[r] = Ty::F32();
    return Val{r, Ty::F32()};
}

namespace {

// Only changes the recorded type and emits nothing, so the value must already be exact in single
// precision. The range check skips ids with no entry in the table, such as -1.
Val as_f32(Lower& lw, int64_t id) {
    if (id >= 0 && id < (int64_t)lw.vals.size()) lw.vals[id] = Ty::F32();
    return Val{id, Ty::F32()};
}

}  // namespace

OptVal f32_operator(Lower& lw, ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos) {
    // Both tables are indexed by the operator's number, so their order must match BinOp: Eq to Ge
    // in a row, and the four arithmetic operators from 0.
    static const Opcode cmp[] = {Opcode::Feq, Opcode::Fne, Opcode::Flt, Opcode::Fle, Opcode::Fgt, Opcode::Fge};
    static const Opcode ar[] = {Opcode::Fadd, Opcode::Fsub, Opcode::Fmul, Opcode::Fdiv};
    if (opr >= ast::BinOp::Eq && opr <= ast::BinOp::Ge)
        return Val{lw.op(cmp[(int)opr - (int)ast::BinOp::Eq], {l.id, r.id}, Ty::Bool()), Ty::Bool()};
    // For these four operations, computing in double and then rounding once gives the same result
    // as single-precision arithmetic, because a double has more than twice the digits.
    if (opr <= ast::BinOp::Div) return as_f32(lw, emit_f32_round(lw, lw.op(ar[(int)opr], {l.id, r.id}, Ty::Float())));
    if (opr == ast::BinOp::Rem) {
        lw.problem(pos, "`%` on `f32`");
        // The left operand stands in as the result after the report, so lowering can go on with an
        // f32 value.
        return l;
    }
    return lw.unsupported(pos, "this operator on `f32`");
}

OptVal f32_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos, const std::vector<Val>& args) {
    if (args.empty()) {
        // Every f32 value is already a valid double, so the same id is returned under the other
        // type.
        if (name == "to_float") return Val{r.id, Ty::Float()};
        if (name == "to_int") {
            // The conversion can fail at run time; the site ties that failure to this call's
            // position.
            int64_t site = lw.add_site(RULE_ARITH, SiteKind::Convert, "to_int", pos);
            return Val{lw.checked(Opcode::Ftoi, {r.id}, site, Ty::Int()), Ty::Int()};
        }
        // The exact result of these on an f32 value is an f32 value.
        for (auto [word, opc] : {std::pair{"abs", Opcode::Abs}, {"floor", Opcode::Floor}, {"ceil", Opcode::Ceil}})
            if (name == word) return as_f32(lw, lw.op(opc, {r.id}, Ty::Float()));
        if (name == "sqrt") return as_f32(lw, emit_f32_round(lw, lw.op(Opcode::Sqrt, {r.id}, Ty::Float())));
    }
    // The float functions compute in float and round back to f32.
    bool f32s = std::all_of(args.begin(), args.end(), [](const Val& a) { return a.ty.tag == TyTag::F32; });
    // With no arguments the all_of test is true, so one-operand functions pass too. If any
    // argument isn't an f32, the call ends up as unsupported below.
    if (f32s && ((name == "round" && args.empty()) || is_float_fn(name, args.size()))) {
        std::vector<Val> wide;
        for (const Val& a : args)
            wide.push_back(Val{a.id, Ty::Float()});
        // Receiver and arguments keep their ids and are only presented as Float, so nothing is
        // converted on the way in.
        auto v = float_method(lw, Val{r.id, Ty::Float()}, name, pos, wide);
        if (!v) return std::nullopt;
        return as_f32(lw, emit_f32_round(lw, v->id));
    }
    if (name == "to_str" && args.empty()) {
        auto s = hole_text(lw, r, pos);
        if (!s) return std::nullopt;
        return Val{*s, Ty::Str()};
    }
    return lw.unsupported(pos, "`." + name + "()` on `f32`");
}

}  // namespace zyl::mir
