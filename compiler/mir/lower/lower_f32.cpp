// f32 values: 64-bit floats that always hold an exact single-precision
// value. Every operation whose result may not be one is followed by the
// primitive "f32_round"; comparisons and the exact methods need none.
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

OptVal Lower::float_lit(const std::optional<Ty>& want, double v) {
    if (want && want->tag == TyTag::F32) {
        int64_t id = emit(packed(-1, "fconst", {}, 0, (double)(float)v, "", -1), Ty::F32());
        return Val{id, Ty::F32()};
    }
    return Val{fkonst(v), Ty::Float()};
}

int64_t Lower::emit_f32_round(int64_t v) {
    return emit(packed(-1, "prim", {v}, 0, 0.0, "f32_round", -1), Ty::Float());
}

Val Lower::int_to_f32(const Val& v) {
    int64_t r = v.ty.is_sized() ? emit_f32_round(op("itof", {v.id}, Ty::Float()))
                                : call("rt.int_to_f32", {v.id}, Ty::Float());
    if (r >= 0 && r < (int64_t)vals.size()) vals[r] = Ty::F32();
    return Val{r, Ty::F32()};
}

namespace {

Val as_f32(Lower& lw, int64_t id) {
    if (id >= 0 && id < (int64_t)lw.vals.size()) lw.vals[id] = Ty::F32();
    return Val{id, Ty::F32()};
}

}  // namespace

OptVal Lower::f32_operator(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos) {
    static const char* const cmp[] = {"feq", "fne", "flt", "fle", "fgt", "fge"};
    static const char* const ar[] = {"fadd", "fsub", "fmul", "fdiv"};
    if (opr >= ast::BinOp::Eq && opr <= ast::BinOp::Ge)
        return Val{op(cmp[(int)opr - (int)ast::BinOp::Eq], {l.id, r.id}, Ty::Bool()), Ty::Bool()};
    if (opr <= ast::BinOp::Div) return as_f32(*this, emit_f32_round(op(ar[(int)opr], {l.id, r.id}, Ty::Float())));
    if (opr == ast::BinOp::Rem) {
        problem(pos, "`%` on `f32`");
        return l;
    }
    return unsupported(pos, "this operator on `f32`");
}

OptVal Lower::f32_method(const Val& r, const std::string& name, const ast::Pos& pos, const std::vector<Val>& args) {
    if (args.empty()) {
        if (name == "to_float") return Val{r.id, Ty::Float()};
        if (name == "to_int") {
            int64_t site = add_site(RULE_ARITH, "convert", "to_int", pos);
            return Val{checked("ftoi", {r.id}, site, Ty::Int()), Ty::Int()};
        }
        // The exact result of these on an f32 value is an f32 value.
        if (name == "abs" || name == "floor" || name == "ceil") return as_f32(*this, op(name, {r.id}, Ty::Float()));
        if (name == "sqrt") return as_f32(*this, emit_f32_round(op("sqrt", {r.id}, Ty::Float())));
    }
    return unsupported(pos, "`." + name + "()` on `f32`");
}

}  // namespace zyl::mir
