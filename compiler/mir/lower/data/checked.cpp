// Integer methods that never trap: `checked_*` give none where the operation
// would overflow or divide by zero, `saturating_*` clamp to the int range.
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

int64_t index_in(const std::vector<std::string>& names, const std::string& name) {
    for (size_t k = 0; k < names.size(); k++)
        if (names[k] == name) return (int64_t)k;
    return -1;
}

int64_t checked_index(const std::string& name) {
    static const std::vector<std::string> t{"checked_add", "checked_sub", "checked_mul",
                                            "checked_div", "checked_rem", "checked_neg"};
    return index_in(t, name);
}

int64_t saturating_index(const std::string& name) {
    static const std::vector<std::string> t{"saturating_add", "saturating_sub", "saturating_mul"};
    return index_in(t, name);
}

const Opcode OPS[] = {Opcode::Add, Opcode::Sub, Opcode::Mul, Opcode::Div, Opcode::Rem, Opcode::Neg};

// The arity of each checked method: `checked_neg` takes nothing.
bool args_fit(int64_t code, const std::vector<Val>& vs, const Ty& t) {
    if (code == 5) return vs.empty();
    return vs.size() == 1 && same_ty(vs[0].ty, t) && !vs[0].ty.is_unknown();
}

}  // namespace

OptVal int_checked(Lower& lw, const Val& r, const std::string& name, const std::vector<Val>& vs) {
    if (int64_t s = saturating_index(name); s >= 0) {
        if (r.ty.tag != TyTag::Int || vs.size() != 1 || vs[0].ty.tag != TyTag::Int) return std::nullopt;
        int64_t code = lw.konst(s, Ty::Int());
        return Val{lw.call("rt.saturating", {code, r.id, vs[0].id}, Ty::Int()), Ty::Int()};
    }
    int64_t c = checked_index(name);
    if (c < 0) return std::nullopt;
    if (r.ty.tag == TyTag::Sized) return sized_checked(lw, r, c, vs);
    if (r.ty.tag != TyTag::Int || !args_fit(c, vs, Ty::Int())) return std::nullopt;
    int64_t a = r.id;
    int64_t b = c == 5 ? a : vs[0].id;
    Ty i = Ty::Int();
    Ty b_ = Ty::Bool();
    int64_t zero = lw.konst(0, i);
    int64_t ok = -1;
    int64_t w = -1;
    if (c == 0 || c == 1) {
        // Overflow exactly when the result's sign differs from what both
        // operands (add) or the minuend against the subtrahend (sub) allow.
        w = lw.op(c == 0 ? Opcode::Add : Opcode::Sub, {a, b}, i);
        int64_t x = lw.op(Opcode::Bxor, {a, c == 0 ? w : b}, i);
        int64_t y = lw.op(Opcode::Bxor, {c == 0 ? b : a, w}, i);
        ok = lw.op(Opcode::Ge, {lw.op(Opcode::Band, {x, y}, i), zero}, b_);
    } else if (c == 5) {
        w = lw.op(Opcode::Neg, {a}, i);
        ok = lw.op(Opcode::Ne, {a, lw.konst(INT64_MIN, i)}, b_);
    } else {
        int64_t code = lw.konst(c, i);
        ok = lw.op(Opcode::Ne, {lw.call("rt.checked_ok", {code, a, b}, i), zero}, b_);
    }
    Ty ot = Ty::Opt(i);
    int64_t some_b = lw.new_block();
    int64_t none_b = lw.new_block();
    int64_t join = lw.new_block();
    int64_t res = lw.new_value(ot, "");
    lw.blocks[join].params.push_back(res);
    lw.branch(ok, some_b, {}, none_b, {});
    lw.seal(some_b);
    lw.seal(none_b);
    lw.cur = some_b;
    // Division runs only after the test, so a zero divisor never reaches it.
    if (c == 2 || c == 3) w = lw.op(OPS[c], {a, b}, i);
    if (c == 4) w = lw.call("rt.rem_safe", {a, b}, i);
    lw.jump(join, {lw.call("rt.box", {w}, ot)});
    lw.cur = none_b;
    lw.jump(join, {lw.konst(0, ot)});
    lw.seal(join);
    lw.cur = join;
    return Val{res, ot};
}

// u64: overflow is a carry out of the word, seen in unsigned order; a
// division runs only after its divisor is known not to be zero.
static OptVal u64_checked(Lower& lw, const Val& r, int64_t code, const std::vector<Val>& vs) {
    Ty i = Ty::Int();
    Ty ot = Ty::Opt(r.ty);
    int64_t a = r.id;
    int64_t b = code == 5 ? a : vs[0].id;
    int64_t zero = lw.konst(0, i);
    int64_t ok = -1;
    if (code == 0) ok = u64_le(lw, a, lw.op(Opcode::Add, {a, b}, i));
    else if (code == 1) ok = u64_le(lw, b, a);
    else if (code == 2) ok = lw.call("rt.u64_mul_ok", {a, b}, Ty::Bool());
    else if (code == 5) ok = lw.op(Opcode::Eq, {a, zero}, Ty::Bool());
    else ok = lw.op(Opcode::Ne, {b, zero}, Ty::Bool());
    int64_t some_b = lw.new_block(), none_b = lw.new_block(), join = lw.new_block();
    int64_t res = lw.new_value(ot, "");
    lw.blocks[join].params.push_back(res);
    lw.branch(ok, some_b, {}, none_b, {});
    lw.seal(some_b);
    lw.seal(none_b);
    lw.cur = some_b;
    int64_t w = code == 0   ? lw.op(Opcode::Add, {a, b}, i)
                : code == 1 ? lw.op(Opcode::Sub, {a, b}, i)
                : code == 2 ? lw.op(Opcode::Mul, {a, b}, i)
                : code == 3 ? lw.call("rt.u64_div", {a, b}, i)
                : code == 4 ? lw.call("rt.u64_rem", {a, b}, i)
                            : zero;
    lw.jump(join, {lw.call("rt.box", {w}, ot)});
    lw.cur = none_b;
    lw.jump(join, {lw.konst(0, ot)});
    lw.seal(join);
    lw.cur = join;
    return Val{res, ot};
}

OptVal sized_checked(Lower& lw, const Val& r, int64_t code, const std::vector<Val>& vs) {
    if (!args_fit(code, vs, r.ty)) return std::nullopt;
    // u64 fills the word, so these range checks can't see its overflow.
    if (r.ty.is_sized(IntKind::U64)) return u64_checked(lw, r, code, vs);
    IntKind kind = r.ty.int_kind;
    Ty i = Ty::Int();
    Ty ot = Ty::Opt(r.ty);
    int64_t a = lw.op(Opcode::Copy, {r.id}, i);
    int64_t b = code == 5 ? a : lw.op(Opcode::Copy, {vs[0].id}, i);
    int64_t calc = lw.new_block();
    int64_t high = lw.new_block();
    int64_t fail = lw.new_block();
    int64_t join = lw.new_block();
    int64_t res = lw.new_value(ot, "");
    lw.blocks[join].params.push_back(res);
    if (code == 3 || code == 4)
        lw.branch(lw.op(Opcode::Ne, {b, lw.konst(0, i)}, Ty::Bool()), calc, {}, fail, {});
    else
        lw.jump(calc, {});
    lw.seal(calc);
    lw.cur = calc;
    // The kinds up to 32 bits can't wrap in a 64-bit word.
    int64_t w = code == 5 ? lw.op(Opcode::Neg, {a}, i) : lw.op(OPS[code], {a, b}, i);
    lw.branch(lw.op(Opcode::Ge, {w, lw.konst(int_kind_lo(kind), i)}, Ty::Bool()), high, {}, fail, {});
    lw.seal(high);
    lw.cur = high;
    int64_t ok = lw.new_block();
    lw.branch(lw.op(Opcode::Le, {w, lw.konst(int_kind_hi(kind), i)}, Ty::Bool()), ok, {}, fail, {});
    lw.seal(ok);
    lw.seal(fail);
    lw.cur = ok;
    lw.jump(join, {lw.call("rt.box", {w}, ot)});
    lw.cur = fail;
    lw.jump(join, {lw.konst(0, ot)});
    lw.seal(join);
    lw.cur = join;
    return Val{res, ot};
}

}  // namespace zyl::mir
