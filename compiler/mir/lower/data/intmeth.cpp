// Methods of `int` receivers that become inline MIR: bit operations and
// shifts, abs, min and max, the float conversion and the text form.
#include <algorithm>

#include "mir/ir/module_facts.hpp"
#include "mir/lower/core/ctx.hpp"
#include "host/text.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/text/strings.hpp"

namespace zyl::mir {

namespace {

// The table is built on the first call and shared afterwards. It holds just the operations that
// take one argument: `bit_not` takes none, so `int_method` handles it apart.
const OrderedMap<std::string, Opcode>& BIT_OPS() {
    static const OrderedMap<std::string, Opcode> t = [] {
        OrderedMap<std::string, Opcode> m;
        m.set("bit_and", Opcode::Band);
        m.set("bit_or", Opcode::Bor);
        m.set("bit_xor", Opcode::Bxor);
        m.set("shl", Opcode::Shl);
        m.set("shr", Opcode::Shr);
        return m;
    }();
    return t;
}

}  // namespace

// With no argument the first list is searched, with one the second, and two or more give false
// even for a listed name. A name added here becomes a call of "rt.float_" plus that name in
// `float_method`, so the runtime needs an entry spelled the same way.
bool is_float_fn(const std::string& name, size_t nargs) {
    static const std::vector<std::string> no_arg{"sin", "cos", "tan", "atan", "exp", "ln", "log10", "cbrt"};
    static const std::vector<std::string> one_arg{"atan2", "pow", "hypot", "min", "max"};
    const auto& t = nargs == 0 ? no_arg : one_arg;
    return nargs <= 1 && std::find(t.begin(), t.end(), name) != t.end();
}

// Emits a branch rather than a single operation. A negative x goes through `flip`, where it is
// negated; otherwise x travels straight to `join` as the edge's argument. The result r is the
// parameter of `join`, so -5 arrives there as 5 and 7 arrives unchanged. On return `lw.cur` is
// `join`, and the caller's next code lands there.
int64_t int_abs(Lower& lw, int64_t x, const ast::Pos& pos) {
    int64_t zero = lw.konst(0, Ty::Int());
    int64_t neg = lw.op(Opcode::Lt, {x, zero}, Ty::Bool());
    int64_t join = lw.new_block();
    int64_t r = lw.new_value(Ty::Int(), "");
    lw.blocks[join].params.push_back(r);
    int64_t flip = lw.new_block();
    lw.branch(neg, flip, {}, join, {x});
    // `flip` has the branch above as its one predecessor, so it can be sealed now. `join` has to
    // wait until the jump out of `flip` is added.
    lw.seal(flip);
    lw.cur = flip;
    int64_t site = lw.add_site(RULE_ARITH, SiteKind::Abs, "abs", pos);
    // The negation is checked because the lowest `int`, -2^63, has no positive counterpart in 64
    // bits; the site ties that failure to the position of the call.
    int64_t n = lw.checked(Opcode::Neg, {x}, site, Ty::Int());
    lw.jump(join, {n});
    lw.seal(join);
    lw.cur = join;
    return r;
}

// Any name but "min" is taken as max. The comparison includes equality, so a tie gives a. It is a
// signed comparison, so u64 patterns with the top bit set would be ordered wrongly here;
// `u64_saturating` does its own clamping instead.
int64_t int_minmax(Lower& lw, const std::string& name, int64_t a, int64_t b) {
    int64_t c = lw.op(name == "min" ? Opcode::Le : Opcode::Ge, {a, b}, Ty::Bool());
    int64_t join = lw.new_block();
    int64_t r = lw.new_value(Ty::Int(), "");
    lw.blocks[join].params.push_back(r);
    int64_t other = lw.new_block();
    lw.branch(c, join, {a}, other, {});
    lw.seal(other);
    lw.cur = other;
    lw.jump(join, {b});
    lw.seal(join);
    lw.cur = join;
    return r;
}

// The methods a sized kind lacks though an `int` has them: negations of an
// unsigned kind, and the conversion to its own kind. Refused in check's
// words, so a build without the check doesn't take what check refuses.
bool sized_lacks(const Val& r, const std::string& name) {
    // A plain `int` lacks nothing, so `to_int` on it isn't refused here.
    if (!r.ty.is_sized()) return false;
    IntKind k = r.ty.int_kind;
    if (name == "to_" + int_kind_text(k)) return true;
    return !int_kind_signed(k) && (name == "abs" || name == "wrapping_neg" || name == "checked_neg");
}

// Tries the handlers in turn: an empty result from one means the name isn't its own, and the next
// is asked. What is left for sized receivers is `to_float`, `to_str` and `to_hex`; everything
// after the tag test is for plain `int`.
OptVal int_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& npos, const std::vector<Val>& vs) {
    auto fail = [&] { return lw.unsupported(npos, "`." + name + "()` on `" + r.ty.name() + "`"); };
    // This has to come before the handlers below, since some would accept what is refused here:
    // `sized_method` returns an unsigned receiver unchanged for `abs`, and `sized_conversion`
    // would copy a value to its own kind.
    if (sized_lacks(r, name)) {
        lw.problems.push_back(Problem{rule(Rule::expr_name_1), npos, "`" + r.ty.name() + "` has no method `" + name + "`"});
        return std::nullopt;
    }
    if (auto c = int_checked(lw, r, name, vs)) return c;
    if (auto v = sized_conversion(lw, r, name, npos, vs)) return v;
    if (auto v = sized_method(lw, r, name, npos, vs)) return v;
    bool u64 = r.ty.is_sized(IntKind::U64);
    // A u64 has already been converted by `sized_conversion`, so the signed conversion here meets
    // values that a signed word holds exactly.
    if (name == "to_float" && vs.empty() && r.ty.is_sized())
        return Val{lw.op(Opcode::Itof, {r.id}, Ty::Float()), Ty::Float()};
    // A u64 of 2^63 or more has the top bit set and would print as a negative number through the
    // signed formatter, hence the separate entry.
    if (name == "to_str" && vs.empty())
        return Val{lw.call(u64 ? "rt.fmt_u64" : "rt.fmt_int", {r.id}, Ty::Str()), Ty::Str()};
    if (name == "to_str" && vs.size() == 1) {
        auto radix = int_arg(lw, vs[0], name, npos);
        if (!radix) return std::nullopt;
        // The radix check is emitted before the formatting call, so at run time it comes first.
        check_radix(lw, *radix, npos);
        return Val{lw.call(u64 ? "rt.fmt_radix_u" : "rt.fmt_radix", {r.id, *radix}, Ty::Str()), Ty::Str()};
    }
    // A signed kind holds its value sign-extended, so it prints as an `int` does.
    if (name == "to_hex" && vs.empty() && r.ty.is_sized())
        return Val{lw.call("rt.fmt_hex", {r.id}, Ty::Str()), Ty::Str()};
    // From here on the receiver and all the arguments must be plain `int`; a sized argument to an
    // `int` method is reported as unsupported, not widened.
    if (r.ty.tag != TyTag::Int) return fail();
    for (const Val& v : vs)
        if (v.ty.tag != TyTag::Int) return fail();
    if (vs.empty()) {
        if (name == "to_float") return Val{lw.op(Opcode::Itof, {r.id}, Ty::Float()), Ty::Float()};
        if (name == "abs") return Val{int_abs(lw, r.id, npos), Ty::Int()};
        if (name == "to_hex") return Val{lw.call("rt.fmt_hex", {r.id}, Ty::Str()), Ty::Str()};
        if (name == "bit_not") return Val{lw.op(Opcode::Bnot, {r.id}, Ty::Int()), Ty::Int()};
        return fail();
    }
    if (vs.size() != 1) return fail();
    if (name == "pow") {
        // The runtime writes the report of a failing power itself.
        int64_t head = trap_head(lw, RULE_ARITH, npos);
        int64_t tail = trap_tail(lw, npos);
        return Val{lw.call("rt.int_pow", {r.id, vs[0].id, head, tail}, Ty::Int()), Ty::Int()};
    }
    if (name == "min" || name == "max") return Val{int_minmax(lw, name, r.id, vs[0].id), Ty::Int()};
    if (const Opcode* opc = BIT_OPS().find(name)) {
        int64_t site = -1;
        // Shifts get a site because their count can be out of range; and, or and xor can't fail
        // and pass -1 for no site.
        if (name == "shl" || name == "shr") site = lw.add_site(RULE_SHIFT, SiteKind::Shift, name, npos);
        return Val{lw.checked(*opc, {r.id, vs[0].id}, site, Ty::Int()), Ty::Int()};
    }
    return fail();
}

// An f32 receiver is handed over whole; the rest emits 64-bit float code.
OptVal float_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& npos, const std::vector<Val>& vs) {
    if (r.ty.tag == TyTag::F32) return f32_method(lw, r, name, npos, vs);
    if (vs.empty()) {
        if (name == "to_int") {
            // The conversion is checked because a float can lie outside the range of `int` or be
            // no number at all.
            int64_t site = lw.add_site(RULE_FLOAT_INT, SiteKind::FloatInt, "", npos);
            return Val{lw.checked(Opcode::Ftoi, {r.id}, site, Ty::Int()), Ty::Int()};
        }
        for (auto [word, opc] : {std::pair{"sqrt", Opcode::Sqrt}, {"abs", Opcode::Abs}, {"floor", Opcode::Floor},
                                 {"ceil", Opcode::Ceil}})
            if (name == word) return Val{lw.op(opc, {r.id}, Ty::Float()), Ty::Float()};
        if (name == "round") return Val{lw.call("rt.float_round", {r.id}, Ty::Float()), Ty::Float()};
        if (name == "to_f32") return Val{emit_f32_round(lw, r.id), Ty::F32()};
        if (name == "to_str") return Val{lw.call("rt.fmt_float", {r.id}, Ty::Str()), Ty::Str()};
    }
    // With no arguments this is true, so `sin` and the like pass. One argument that isn't a float,
    // such as an `int` given to `pow`, makes it false, and the call is reported as unsupported.
    bool floats = std::all_of(vs.begin(), vs.end(), [](const Val& v) { return v.ty.tag == TyTag::Float; });
    if (floats && is_float_fn(name, vs.size())) {
        std::vector<int64_t> ids{r.id};
        for (const Val& v : vs)
            ids.push_back(v.id);
        return Val{lw.call("rt.float_" + name, ids, Ty::Float()), Ty::Float()};
    }
    return lw.unsupported(npos, "`." + name + "()` on `" + r.ty.name() + "`");
}

}  // namespace zyl::mir
