// Sized integers: i8 .. u64 in one 64-bit word (signed kinds sign-extended,
// unsigned zero-extended, u64 the full pattern). Literals wanted as a kind,
// arithmetic with range and zero checks, negation, conversions and the
// wrapping and saturating methods. Failed checks trap with a message the
// runtime builds from the operands.
#include "host/num.hpp"
#include "host/text.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

// The runtime's messages read the kind codes; 7 is `int`.
constexpr int64_t INT_CODE = 7;
// Added to a kind code when the source is a u64, so the message entry can tell that source apart:
// a failing u64 to `int` passes 16 + 7 = 23. Kind codes have to stay below 16 for the sums to
// remain distinct.
constexpr int64_t FROM_U64 = 16;
constexpr int64_t SIGN_BIT = INT64_MIN;

const std::string& rule_num15() { return rules::code(Rule::type_num_15); }
const std::string& rule_num14() { return rules::code(Rule::type_num_14); }

// The value as one of type t: a word worked out as `int` gets a copy of the
// sized type, as stores into lists take their width from the value's type.
Val typed(Lower& lw, int64_t v, const Ty& t) {
    // A value already recorded with type t is used as it is, which saves a copy. The bounds test
    // comes first so that an id outside `lw.vals` is never looked up.
    if (v >= 0 && v < (int64_t)lw.vals.size() && lw.vals[v] == t) return Val{v, t};
    return Val{lw.op(Opcode::Copy, {v}, t), t};
}

}  // namespace

int64_t sized_op_index(Opcode op) {
    // The position in this array is the number passed to the runtime's messages, so reordering it
    // would make them name the wrong operation. Other opcodes give -1.
    static const Opcode ops[] = {Opcode::Add, Opcode::Sub, Opcode::Mul, Opcode::Div, Opcode::Rem};
    for (int64_t k = 0; k < 5; k++)
        if (op == ops[k]) return k;
    return -1;
}

std::optional<Ty> number_want(const std::optional<Ty>& want) {
    // A wanted optional of u8 gives u8, so the literal is checked against that kind. An optional
    // of `int` stays as it is, and `lower_int_lit` then makes a plain `int`.
    if (want && want->tag == TyTag::Opt && (want->t().is_sized() || tag_in(want->t(), {TyTag::Float, TyTag::F32})))
        return want->t();
    return want;
}

OptVal lower_int_lit(Lower& lw, const std::string& digits, const ast::Pos& pos, const std::optional<Ty>& want) {
    auto v = num::parse_int(digits);
    if (!v) {
        lw.problem(pos, "integer literal `" + digits + "` out of range");
        return std::nullopt;
    }
    // The float case comes before the sized ones: `3` wanted as a float becomes 3.0.
    if (want && tag_in(*want, {TyTag::Float, TyTag::F32})) return float_lit(lw, want, (double)*v);
    if (!want || !want->is_sized()) return Val{lw.konst(*v, Ty::Int()), Ty::Int()};
    // Just the upper bound needs a test, as the digits carry no sign: 300 is refused for u8 and
    // 128 for i8. A u64 skips it because any non-negative 64-bit signed value fits.
    if (!want->is_sized(IntKind::U64) && *v > int_kind_hi(want->int_kind)) {
        lw.problem(pos, "integer literal `" + digits + "` doesn't fit in `" + want->n + "`");
        return std::nullopt;
    }
    return Val{lw.konst(*v, *want), *want};
}

// Takes the literal under a minus sign together with the sign, so -128 is accepted for i8 although
// 128 alone wouldn't fit. An empty result means this isn't such a literal and nothing was
// reported; `NO_VALUE` means the literal was refused and the problem is already recorded.
OptVal negative_sized_lit(Lower& lw, const ast::Expr& x, const std::optional<Ty>& want) {
    if (!want || !want->is_sized() || x.kind() != ast::Expr::Kind::Int) return std::nullopt;
    const auto& lit = std::get<ast::Expr::Int>(x.v);
    // Ten digits are enough for 2147483648, the magnitude of the lowest i32. Longer literals are
    // left to the caller.
    if (lit.value.size() > 10) return std::nullopt;
    auto n = num::parse_int(lit.value);
    if (!n) return std::nullopt;
    int64_t v = -*n;
    // For an unsigned kind the low bound is 0, so -5 is refused while -0 passes.
    if (v < int_kind_lo(want->int_kind)) {
        lw.problem(lit.pos, "integer literal `-" + lit.value + "` doesn't fit in `" + want->n + "`");
        return Val{NO_VALUE, Ty::Unit()};
    }
    return Val{lw.konst(v, *want), *want};
}

// Inverting the top bit maps unsigned order onto signed order. The u64 2^63 is the lowest signed
// word and becomes 0, while 1 becomes -2^63 + 1, so a signed comparison then finds 1 smaller, as
// it should. Both sides must be flipped.
int64_t flip_sign(Lower& lw, int64_t v) { return lw.op(Opcode::Bxor, {v, lw.konst(SIGN_BIT, Ty::Int())}, Ty::Int()); }

int64_t u64_le(Lower& lw, int64_t x, int64_t y) {
    int64_t fx = flip_sign(lw, x);
    int64_t fy = flip_sign(lw, y);
    return lw.op(Opcode::Le, {fx, fy}, Ty::Bool());
}

// Splits the current block: when `cond` is false, control goes to `fail`, which builds the message
// from `args` and traps. The message call sits in that block, so the passing path doesn't run it.
void sized_trap_unless(Lower& lw, int64_t cond, const std::string& rule, const std::string& entry, const Ids& args,
                       const ast::Pos& pos) {
    int64_t fail = lw.new_block();
    check(lw, cond, fail);
    int64_t pass = lw.cur;
    lw.seal(fail);
    lw.cur = fail;
    message_trap(lw, lw.call(entry, args, Ty::Str()), rule, pos);
    // Emission goes on in the passing block, so whatever the caller emits next runs only if the
    // condition held. Callers depend on this to put a division after its zero check.
    lw.cur = pass;
}

// The kind is read from a alone, so b must already be of the same kind. Both tables are indexed by
// the operator's enum value and have to keep its order.
OptVal sized_binary(Lower& lw, ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos) {
    static const Opcode names[] = {Opcode::Add, Opcode::Sub, Opcode::Mul, Opcode::Div, Opcode::Rem, Opcode::Eq,
                                   Opcode::Ne,  Opcode::Lt,  Opcode::Le,  Opcode::Gt,  Opcode::Ge};
    static const char* const symbols[] = {"+", "-", "*", "/", "%", "==", "!=", "<", "<=", ">", ">=", "and", "or"};
    IntKind kind = a.ty.int_kind;
    if (opr >= ast::BinOp::Eq && opr <= ast::BinOp::Ge) {
        Opcode name = names[(int)opr];
        bool order = opr >= ast::BinOp::Lt;
        // Equality compares bit patterns and needs no flip; only the ordering operators depend on
        // how the top bit is read.
        if (kind == IntKind::U64 && order)
            return Val{lw.op(name, {flip_sign(lw, a.id), flip_sign(lw, b.id)}, Ty::Bool()), Ty::Bool()};
        return Val{lw.op(name, {a.id, b.id}, Ty::Bool()), Ty::Bool()};
    }
    // `and` and `or` stop here with a report. They have symbols but no entry in `names`, so going
    // on would index past its end.
    if (opr > ast::BinOp::Rem)
        return lw.unsupported(pos, std::string("`") + symbols[(int)opr] + "` on `" + a.ty.name() + "`");
    // The checks keep the result in range, so it is the sized type itself:
    // a list of it stores its own width.
    return Val{lw.op(Opcode::Copy, {sized_arith(lw, names[(int)opr], kind, a.id, b.id, pos)}, a.ty), a.ty};
}

// Does the operation on whole 64-bit words and then compares the result with the kind's bounds,
// leaving out checks that can't fail. For i8, 100 + 100 gives 200, which is above 127 and traps.
// The u64 kind has no wider word to work in and goes to `u64_arith`.
int64_t sized_arith(Lower& lw, Opcode name, IntKind kind, int64_t x, int64_t y, const ast::Pos& pos) {
    int64_t code = lw.konst(int_kind_code(kind), Ty::Int());
    int64_t opi = lw.konst(sized_op_index(name), Ty::Int());
    Ids args{x, y, opi, code};
    if (kind == IntKind::U64) return u64_arith(lw, name, x, y, args, pos);
    bool division = name == Opcode::Div || name == Opcode::Rem;
    if (division) {
        int64_t nz = lw.op(Opcode::Ne, {y, lw.konst(0, Ty::Int())}, Ty::Bool());
        sized_trap_unless(lw, nz, RULE_DIV, "rt.sized_zero_msg", args, pos);
    }
    int64_t r = lw.op(name, {x, y}, Ty::Int());
    // A remainder is smaller in magnitude than the divisor, so it is in range without a check.
    if (name == Opcode::Rem) return r;
    const std::string& rule = name == Opcode::Div ? RULE_DIV : RULE_ARITH;
    bool unsigned_ = !int_kind_signed(kind);
    // The low check is skipped where the result can't fall below the bound: a quotient, or a sum
    // of unsigned values. It stays for unsigned products because two large u32 values can pass
    // 2^63 and read as negative: 4294967295 squared comes out as -8589934591, which the high check
    // alone would let through.
    if (name != Opcode::Div && !(unsigned_ && name == Opcode::Add)) {
        int64_t ok = lw.op(Opcode::Ge, {r, lw.konst(int_kind_lo(kind), Ty::Int())}, Ty::Bool());
        sized_trap_unless(lw, ok, rule, "rt.sized_over_msg", args, pos);
    }
    // Signed division still needs the high check: -128 / -1 is 128, too large for i8. An unsigned
    // quotient never exceeds its dividend.
    if (!(name == Opcode::Div && unsigned_)) {
        int64_t ok = lw.op(Opcode::Le, {r, lw.konst(int_kind_hi(kind), Ty::Int())}, Ty::Bool());
        sized_trap_unless(lw, ok, rule, "rt.sized_over_msg", args, pos);
    }
    return r;
}

// Division and remainder call the runtime, since the signed opcodes would misread operands of 2^63
// or more. The other operations use the plain opcode, whose low 64 bits are the same either way,
// and find overflow separately.
int64_t u64_arith(Lower& lw, Opcode name, int64_t x, int64_t y, const Ids& args, const ast::Pos& pos) {
    if (name == Opcode::Div || name == Opcode::Rem) {
        int64_t nz = lw.op(Opcode::Ne, {y, lw.konst(0, Ty::Int())}, Ty::Bool());
        sized_trap_unless(lw, nz, RULE_DIV, "rt.sized_zero_msg", args, pos);
        return lw.call(name == Opcode::Div ? "rt.u64_div" : "rt.u64_rem", {x, y}, Ty::Int());
    }
    int64_t r = lw.op(name, {x, y}, Ty::Int());
    // A sum that wrapped is smaller than either operand: 2^64 - 1 plus 1 gives 0, and x <= r
    // fails. A difference is valid exactly when y <= x. A product shows no such sign in its low
    // word, so the runtime is asked about the operands.
    int64_t ok = name == Opcode::Add   ? u64_le(lw, x, r)
                 : name == Opcode::Sub ? u64_le(lw, y, x)
                                 : lw.call("rt.u64_mul_ok", {x, y}, Ty::Bool());
    sized_trap_unless(lw, ok, RULE_ARITH, "rt.sized_over_msg", args, pos);
    return r;
}

Val sized_neg(Lower& lw, const Val& a, const ast::Pos& pos) {
    IntKind kind = a.ty.int_kind;
    int64_t n = lw.op(Opcode::Neg, {a.id}, Ty::Int());
    Ids args{a.id, lw.konst(int_kind_code(kind), Ty::Int())};
    // The low check catches unsigned values, as u8 5 becomes -5. The high check below catches the
    // lowest signed value, as i8 -128 becomes 128.
    int64_t lo = lw.op(Opcode::Ge, {n, lw.konst(int_kind_lo(kind), Ty::Int())}, Ty::Bool());
    sized_trap_unless(lw, lo, rule_num14(), "rt.sized_neg_msg", args, pos);
    int64_t hi = lw.op(Opcode::Le, {n, lw.konst(int_kind_hi(kind), Ty::Int())}, Ty::Bool());
    sized_trap_unless(lw, hi, rule_num14(), "rt.sized_neg_msg", args, pos);
    return Val{lw.op(Opcode::Copy, {n}, a.ty), a.ty};
}

// Keeps the low bits of v and restores the form the kind has in a 64-bit word. A u64 fills the
// word, so it needs no change.
int64_t sized_wrap(Lower& lw, IntKind kind, int64_t v) {
    if (kind == IntKind::U64) return v;
    if (int_kind_signed(kind)) {
        // Shifting up puts the kind's own sign bit at the top, and shifting back copies it down.
        // For i8 the distance is 56, and 200 becomes -56.
        int64_t s = lw.konst(64 - int_kind_bits(kind), Ty::Int());
        return lw.op(Opcode::Shr, {lw.op(Opcode::Shl, {v, s}, Ty::Int()), s}, Ty::Int());
    }
    // The highest value of an unsigned kind is also its bit mask: for u8, 300 & 255 is 44.
    return lw.op(Opcode::Band, {v, lw.konst(int_kind_hi(kind), Ty::Int())}, Ty::Int());
}

OptVal sized_conversion(Lower& lw, const Val& r, const std::string& name, const ast::Pos& npos,
                        const std::vector<Val>& vs) {
    // An empty result hands the name back to `int_method`, which has its own `to_str`, `to_hex`
    // and `to_float` for the receivers not dealt with here.
    if (!vs.empty() || !text::starts_with(name, "to_")) return std::nullopt;
    std::string target = name.substr(3);
    bool from_u64 = r.ty.is_sized(IntKind::U64);
    if (from_u64 && target == "hex") return Val{lw.call("rt.fmt_hex_u", {r.id}, Ty::Str()), Ty::Str()};
    if (from_u64 && target == "float") return Val{lw.call("rt.u64_float", {r.id}, Ty::Float()), Ty::Float()};
    int64_t zero = -1;
    auto range_trap = [&](int64_t cond, int64_t code) {
        sized_trap_unless(lw, cond, rule_num15(), "rt.sized_msg", {r.id, lw.konst(code, Ty::Int())}, npos);
    };
    if (target == "int") {
        if (!r.ty.is_sized()) return std::nullopt;
        if (from_u64) {
            zero = lw.konst(0, Ty::Int());
            // A u64 of 2^63 or more reads as negative in a signed comparison, so this one test
            // finds every value too large for `int`.
            range_trap(lw.op(Opcode::Ge, {r.id, zero}, Ty::Bool()), FROM_U64 + INT_CODE);
        }
        return Val{lw.op(Opcode::Copy, {r.id}, Ty::Int()), Ty::Int()};
    }
    if (target == "f32") {
        if (from_u64) {
            int64_t f = lw.call("rt.u64_to_f32", {r.id}, Ty::Float());
            // The call was made with type Float, so the type recorded for its result is changed
            // too; otherwise `lw.vals` and the returned value would disagree.
            if (f >= 0 && f < (int64_t)lw.vals.size()) lw.vals[f] = Ty::F32();
            return Val{f, Ty::F32()};
        }
        return int_to_f32(lw, r);
    }
    auto kind = int_kind_of(target);
    if (!kind) return std::nullopt;
    int64_t code = int_kind_code(*kind);
    Ty t = Ty::Sized(*kind);
    bool src_unsigned = r.ty.is_sized() && !int_kind_signed(r.ty.int_kind);
    if (*kind == IntKind::U64) {
        // An unsigned source fits in a u64 and is already zero-extended, so a copy is enough.
        // Signed sources and `int` need the test against zero.
        if (src_unsigned) return Val{lw.op(Opcode::Copy, {r.id}, t), t};
        range_trap(lw.op(Opcode::Ge, {r.id, lw.konst(0, Ty::Int())}, Ty::Bool()), code);
        return typed(lw, r.id, t);
    }
    if (from_u64) {
        // Both tests are needed: the largest u64 reads as -1 and would pass the upper bound by
        // itself.
        range_trap(lw.op(Opcode::Ge, {r.id, lw.konst(0, Ty::Int())}, Ty::Bool()), code + FROM_U64);
        range_trap(lw.op(Opcode::Le, {r.id, lw.konst(int_kind_hi(*kind), Ty::Int())}, Ty::Bool()), code + FROM_U64);
        return typed(lw, r.id, t);
    }
    // When the target's range covers the source's, as from u8 to i32, no check is emitted. From i8
    // to u8 the low bound fails this test, so the range checks below run. A plain `int` source is
    // always checked.
    if (r.ty.is_sized() && int_kind_lo(*kind) <= int_kind_lo(r.ty.int_kind) &&
        int_kind_hi(*kind) >= int_kind_hi(r.ty.int_kind))
        return Val{lw.op(Opcode::Copy, {r.id}, t), t};
    range_trap(lw.op(Opcode::Ge, {r.id, lw.konst(int_kind_lo(*kind), Ty::Int())}, Ty::Bool()), code);
    range_trap(lw.op(Opcode::Le, {r.id, lw.konst(int_kind_hi(*kind), Ty::Int())}, Ty::Bool()), code);
    return typed(lw, r.id, t);
}

// Lowers the wrapping methods of `int` and sized receivers, and `abs` and the saturating methods
// of sized ones. An empty result means the name or the arguments don't match, and nothing has been
// emitted by then.
OptVal sized_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& npos,
                    const std::vector<Val>& vs) {
    bool is_int = r.ty.tag == TyTag::Int;
    if (!is_int && !r.ty.is_sized()) return std::nullopt;
    IntKind kind = r.ty.int_kind;
    if (name == "wrapping_neg" && vs.empty()) {
        int64_t n = lw.op(Opcode::Neg, {r.id}, Ty::Int());
        return is_int ? Val{n, Ty::Int()} : typed(lw, sized_wrap(lw, kind, n), r.ty);
    }
    if (name == "abs" && vs.empty() && !is_int) {
        if (!int_kind_signed(kind)) return r;
        int64_t n = lw.op(Opcode::Neg, {r.id}, Ty::Int());
        // The negated value exceeds the bound just for the lowest value of the kind: i8 -128 gives
        // 128. A positive receiver gives a negative n and passes, so the check can stand before
        // the branch on the sign.
        int64_t ok = lw.op(Opcode::Le, {n, lw.konst(int_kind_hi(kind), Ty::Int())}, Ty::Bool());
        Ids args{r.id, lw.konst(int_kind_code(kind), Ty::Int())};
        sized_trap_unless(lw, ok, rule_num14(), "rt.sized_abs_msg", args, npos);
        int64_t keep = lw.new_block();
        int64_t join = lw.new_block();
        int64_t res = lw.new_value(Ty::Int(), "");
        lw.blocks[join].params.push_back(res);
        int64_t flip = lw.new_block();
        lw.branch(lw.op(Opcode::Lt, {r.id, lw.konst(0, Ty::Int())}, Ty::Bool()), flip, {}, keep, {});
        lw.seal(flip);
        lw.seal(keep);
        lw.cur = flip;
        lw.jump(join, {n});
        lw.cur = keep;
        lw.jump(join, {r.id});
        // Both `flip` and `keep` have jumped to `join` by now, so it has all its predecessors and
        // can be sealed.
        lw.seal(join);
        lw.cur = join;
        return typed(lw, res, r.ty);
    }
    // The argument must have exactly the receiver's type: a u8 with a u16 is turned down here, not
    // widened.
    if (vs.size() != 1 || !same_ty(vs[0].ty, r.ty)) return std::nullopt;
    int64_t b = vs[0].id;
    auto opname = [&](const std::string& pfx) {
        std::string rest = name.substr(pfx.size());
        return rest == "add"   ? Opcode::Add
               : rest == "sub" ? Opcode::Sub
               : rest == "mul" ? Opcode::Mul
                               : Opcode::Invalid;
    };
    if (text::starts_with(name, "wrapping_")) {
        Opcode o = opname("wrapping_");
        if (o == Opcode::Invalid) return std::nullopt;
        int64_t v = lw.op(o, {r.id, b}, Ty::Int());
        return is_int ? Val{v, Ty::Int()} : typed(lw, sized_wrap(lw, kind, v), r.ty);
    }
    if (text::starts_with(name, "saturating_") && !is_int) {
        Opcode o = opname("saturating_");
        if (o == Opcode::Invalid) return std::nullopt;
        if (kind == IntKind::U64) return u64_saturating(lw, o, r, b);
        // Here the signed clamp at the end would go wrong: a product above 2^63 reads as negative
        // and would be clamped to 0 instead of to the highest u32.
        if (kind == IntKind::U32 && o == Opcode::Mul) {
            // The product fits in 64 bits unsigned, not always signed: clamp it
            // in unsigned order.
            int64_t v = lw.op(o, {r.id, b}, Ty::Int());
            int64_t hi = lw.konst(int_kind_hi(kind), Ty::Int());
            int64_t join = lw.new_block();
            int64_t res = lw.new_value(Ty::Int(), "");
            lw.blocks[join].params.push_back(res);
            int64_t sat = lw.new_block();
            lw.branch(u64_le(lw, v, hi), join, {v}, sat, {});
            lw.seal(sat);
            lw.cur = sat;
            lw.jump(join, {hi});
            lw.seal(join);
            lw.cur = join;
            return typed(lw, res, r.ty);
        }
        int64_t v = lw.op(o, {r.id, b}, Ty::Int());
        // For the remaining cases the exact result fits in a signed 64-bit word, so clamping from
        // both sides is enough. For i8, 100 + 100 is cut from 200 to 127; for u8, 3 - 5 is raised
        // from -2 to 0.
        v = int_minmax(lw, "min", v, lw.konst(int_kind_hi(kind), Ty::Int()));
        v = int_minmax(lw, "max", v, lw.konst(int_kind_lo(kind), Ty::Int()));
        return typed(lw, v, r.ty);
    }
    return std::nullopt;
}

Val u64_saturating(Lower& lw, Opcode o, const Val& r, int64_t b) {
    int64_t v = lw.op(o, {r.id, b}, Ty::Int());
    // These are the overflow tests of `u64_arith`, but a failure selects `limit` instead of
    // trapping.
    int64_t ok = o == Opcode::Add   ? u64_le(lw, r.id, v)
                 : o == Opcode::Sub ? u64_le(lw, b, r.id)
                                    : lw.call("rt.u64_mul_ok", {r.id, b}, Ty::Bool());
    // A difference can only pass the low end, so it stops at 0. Sums and products stop at the
    // highest u64, whose pattern of all ones is -1 as a signed constant.
    int64_t limit = lw.konst(o == Opcode::Sub ? 0 : -1, Ty::Int());
    int64_t join = lw.new_block();
    int64_t res = lw.new_value(Ty::Int(), "");
    lw.blocks[join].params.push_back(res);
    int64_t sat = lw.new_block();
    lw.branch(ok, join, {v}, sat, {});
    lw.seal(sat);
    lw.cur = sat;
    lw.jump(join, {limit});
    lw.seal(join);
    lw.cur = join;
    return typed(lw, res, r.ty);
}

}  // namespace zyl::mir
