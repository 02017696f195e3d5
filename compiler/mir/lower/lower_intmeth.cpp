// Methods of `int` receivers that become inline MIR: bit operations and
// shifts, abs, min and max, the float conversion and the text form.
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

namespace {

// Turns a method call on an int into a value id with its type, or into an unsupported error.
// int_method chooses by argument count, then by name, and this table maps the two-operand bit
// methods to their opcodes. Where a choice is needed, the helpers branch into a join block whose
// parameter is the result, and leave cur there so that later instructions follow on.
const OrderedMap<std::string, std::string>& BIT_OPS() {
    static const OrderedMap<std::string, std::string> t = [] {
        OrderedMap<std::string, std::string> m;
        m.set("bit_and", "band");
        m.set("bit_or", "bor");
        m.set("bit_xor", "bxor");
        m.set("shl", "shl");
        m.set("shr", "shr");
        return m;
    }();
    return t;
}

}  // namespace

// A negative x takes the flip block and any other goes straight to the join: -5 arrives as 5
// through flip, 5 arrives unchanged.
int64_t Lower::int_abs(int64_t x, const ast::Pos& pos) {
    int64_t zero = konst(0, Ty::Int());
    int64_t neg = op("lt", {x, zero}, Ty::Bool());
    int64_t join = new_block();
    int64_t r = new_value(Ty::Int(), "");
    blocks[join].params.push_back(r);
    int64_t flip = new_block();
    branch(neg, flip, {}, join, {x});
    seal(flip);
    cur = flip;
    int64_t site = add_site(RULE_ARITH, "abs", "abs", pos);
    // The negation is checked because the lowest int has no positive counterpart.
    int64_t n = checked("neg", {x}, site, Ty::Int());
    jump(join, {n});
    seal(join);
    cur = join;
    return r;
}

// On true, a goes directly to the join; otherwise the other block passes b. For min of 3 and 7, 3
// <= 7 holds and 3 is the result.
int64_t Lower::int_minmax(const std::string& name, int64_t a, int64_t b) {
    int64_t c = op(name == "min" ? "le" : "ge", {a, b}, Ty::Bool());
    int64_t join = new_block();
    int64_t r = new_value(Ty::Int(), "");
    blocks[join].params.push_back(r);
    int64_t other = new_block();
    branch(c, join, {a}, other, {});
    seal(other);
    cur = other;
    jump(join, {b});
    seal(join);
    cur = join;
    return r;
}

OptVal Lower::int_method(const Val& r, const std::string& name, const ast::Pos& npos, const std::vector<Val>& vs) {
    auto fail = [&] { return unsupported(npos, "`." + name + "()` on `" + r.ty.name() + "`"); };
    // Asked before the receiver's tag is tested, so an answer from int_checked wins for whatever
    // type r has.
    if (auto c = int_checked(r, name, vs)) return c;
    if (r.ty.tag != TyTag::Int) return fail();
    for (const Val& v : vs)
        if (v.ty.tag != TyTag::Int) return fail();
    if (vs.empty()) {
        if (name == "to_float") return Val{op("itof", {r.id}, Ty::Float()), Ty::Float()};
        if (name == "abs") return Val{int_abs(r.id, npos), Ty::Int()};
        if (name == "to_str") return Val{call("rt.fmt_int", {r.id}, Ty::Str()), Ty::Str()};
        if (name == "to_hex") return Val{call("rt.fmt_hex", {r.id}, Ty::Str()), Ty::Str()};
        if (name == "bit_not") return Val{op("bnot", {r.id}, Ty::Int()), Ty::Int()};
        return fail();
    }
    if (vs.size() != 1) return fail();
    if (name == "min" || name == "max") return Val{int_minmax(name, r.id, vs[0].id), Ty::Int()};
    if (const std::string* opc = BIT_OPS().find(name)) {
        int64_t site = -1;
        // Only the shifts get a site; and, or and xor go on with -1.
        if (name == "shl" || name == "shr") site = add_site(RULE_SHIFT, "shift", name, npos);
        return Val{checked(*opc, {r.id, vs[0].id}, site, Ty::Int()), Ty::Int()};
    }
    return fail();
}

}  // namespace zyl::mir
