#include <bit>
#include <cmath>
#include <limits>

#include "mir/opt/passes.hpp"
#include "mir/opt/bounds/ranges.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

const int64_t MAX = std::numeric_limits<int64_t>::max();
const int64_t MIN = std::numeric_limits<int64_t>::min();
// The largest magnitude whose square still fits.
const int64_t MUL_MAX = 3037000499;

// One integer operand c: the folded result, or none to keep the instruction.
std::optional<Inst> fold_int1(const Inst& i, int64_t c) {
    switch (i.opcode) {
        case Opcode::Neg:
            if (c == MIN) return std::nullopt;
            return konst(i.dst, -c);
        case Opcode::Not: return konst(i.dst, 1 - c);
        case Opcode::Bnot: return konst(i.dst, ~c);
        case Opcode::Itof: return fkonst(i.dst, static_cast<double>(c));
        default: return std::nullopt;  // every other opcode stays
    }
}

bool holds(Rel r, int64_t a, int64_t b) {
    switch (r) {
        case Rel::Eq: return a == b;
        case Rel::Ne: return a != b;
        case Rel::Lt: return a < b;
        case Rel::Le: return a <= b;
        case Rel::Gt: return a > b;
        case Rel::Ge: return a >= b;
        case Rel::Ult: return uint64_t(a) < uint64_t(b);
        case Rel::Ule: return uint64_t(a) <= uint64_t(b);
        case Rel::None: break;
    }
    return false;
}

std::optional<int64_t> fold_int2(const Inst& i, int64_t a, int64_t b) {
    if (Rel r = int_rel(i.opcode); r != Rel::None) return holds(r, a, b);
    switch (i.opcode) {
        case Opcode::Ult:
        case Opcode::Ule: return holds(op_info(i.opcode).cmp, a, b);
        case Opcode::Ushr: return int64_t(uint64_t(a) >> (b & 63));
        case Opcode::Add:
            if ((b >= 0 && a <= MAX - b) || (b < 0 && a >= MIN - b)) return a + b;
            return std::nullopt;
        case Opcode::Sub:
            if ((b <= 0 && a <= MAX + b) || (b > 0 && a >= MIN + b)) return a - b;
            return std::nullopt;
        case Opcode::Mul:
            // Only small factors: the bound is cheap and keeps every fold exact.
            if (a >= -MUL_MAX && a <= MUL_MAX && b >= -MUL_MAX && b <= MUL_MAX) return a * b;
            return std::nullopt;
        case Opcode::Band: return a & b;
        case Opcode::Bor: return a | b;
        case Opcode::Bxor: return a ^ b;
        case Opcode::Rotr32: return int64_t(std::rotr(uint32_t(a), int(b & 31)));
        case Opcode::Rotr64: return int64_t(std::rotr(uint64_t(a), int(b & 63)));
        default: return std::nullopt;
    }
}

std::optional<double> fold_float2(const Inst& i, double a, double b) {
    switch (i.opcode) {
        case Opcode::Fadd: return a + b;
        case Opcode::Fsub: return a - b;
        case Opcode::Fmul: return a * b;
        // A zero divisor of either sign stays for the run time to decide.
        case Opcode::Fdiv:
            if (b != 0.0) return a / b;
            return std::nullopt;
        default: return std::nullopt;
    }
}

// The operand an integer operation with a neutral constant gives back
// unchanged, or none: none of these overflows or traps.
std::optional<int64_t> neutral_operand(const Inst& i, std::optional<int64_t> a, std::optional<int64_t> b) {
    switch (i.opcode) {
        case Opcode::Add:
        case Opcode::Bor:
        case Opcode::Bxor:
            if (b == 0) return i.a;
            if (a == 0) return i.b;
            return std::nullopt;
        case Opcode::Mul:
            if (b == 1) return i.a;
            if (a == 1) return i.b;
            return std::nullopt;
        case Opcode::Band:
            if (b == -1) return i.a;
            if (a == -1) return i.b;
            return std::nullopt;
        case Opcode::Sub:
        case Opcode::Shl:
        case Opcode::Shr:
            if (b == 0) return i.a;
            return std::nullopt;
        case Opcode::Div:
            if (b == 1) return i.a;
            return std::nullopt;
        default: return std::nullopt;
    }
}

double flip_sign(double x) { return std::bit_cast<double>(std::bit_cast<uint64_t>(x) ^ (uint64_t(1) << 63)); }

int64_t new_val(Func& g, Folder& fo, const Ty& ty) {
    int64_t v = static_cast<int64_t>(g.vals.size());
    g.vals.push_back(ty);
    g.names.push_back("");
    fo.defs.push_back(-1);
    return v;
}

int64_t new_int_val(Func& g, Folder& fo) { return new_val(g, fo, Ty::Int()); }

// 1/d when it is exact and normal: d is plus or minus a power of two, so
// x / d and x * (1/d) round the same real number and agree for every x.
std::optional<double> exact_reciprocal(double d) {
    if (!std::isfinite(d) || d == 0.0) return std::nullopt;
    int e = 0;
    if (std::fabs(std::frexp(d, &e)) != 0.5) return std::nullopt;
    double r = 1.0 / d;
    if (!std::isnormal(r)) return std::nullopt;
    return r;
}

}  // namespace

Inst konst(int64_t dst, int64_t n) {
    Inst i = inst(dst, Opcode::Const, {});
    i.imm = n;
    return i;
}

Inst fkonst(int64_t dst, double x) {
    Inst i = inst(dst, Opcode::Fconst, {});
    i.fimm = x;
    return i;
}

const Inst* Folder::def(int64_t v) const {
    if (v < 0 || v >= static_cast<int64_t>(defs.size()) || defs[v] < 0) return nullptr;
    return &insts[defs[v]];
}

std::optional<int64_t> Folder::int_of(int64_t v) const {
    const Inst* d = def(v);
    if (!d || d->opcode != Opcode::Const) return std::nullopt;
    return d->imm;
}

std::optional<double> Folder::float_of(int64_t v) const {
    const Inst* d = def(v);
    if (!d || d->opcode != Opcode::Fconst) return std::nullopt;
    return d->fimm;
}

std::optional<int64_t> Folder::int_value(const Inst& i) const {
    auto a = int_of(i.a), b = int_of(i.b);
    if (!a || !b) return std::nullopt;
    // In range no shift traps; left drops the bits it shifts out, right
    // copies the sign, as both back ends' shifts do.
    if (shift_consts && (i.opcode == Opcode::Shl || i.opcode == Opcode::Shr) && *b >= 0 && *b <= 63)
        return i.opcode == Opcode::Shl ? int64_t(uint64_t(*a) << *b) : *a >> *b;
    return fold_int2(i, *a, *b);
}

std::optional<double> Folder::float_value(const Inst& i) const {
    auto a = float_of(i.a), b = float_of(i.b);
    if (!a || !b) return std::nullopt;
    return fold_float2(i, *a, *b);
}

std::optional<int64_t> Folder::low_bits(int64_t v) const {
    const Inst* d = def(v);
    if (!d || d->opcode != Opcode::Rem) return std::nullopt;
    auto p = int_of(d->b);
    if (!p || *p < 2 || (*p & (*p - 1)) != 0) return std::nullopt;
    return *p - 1;
}

std::vector<Inst> Folder::rewrite(Func& g, const Inst& i) {
    Inst r = i;
    if (u64_pow2 && i.opcode == Opcode::Call && i.n == 2 && i.dst >= 0 &&
        (i.name == "rt.u64_div" || i.name == "rt.u64_rem")) {
        // The word's unsigned quotient by 2^k is its logical shift: the
        // arithmetic one with the k bits it shifted in cleared.
        auto p = int_of(i.b);
        if (p && *p >= 2 && *p <= (int64_t(1) << 62) && (*p & (*p - 1)) == 0) {
            int k = std::countr_zero(uint64_t(*p));
            int64_t m = new_int_val(g, *this);
            if (i.name == "rt.u64_rem") return {konst(m, *p - 1), inst(i.dst, Opcode::Band, {i.a, m})};
            int64_t kv = new_int_val(g, *this);
            int64_t s = new_int_val(g, *this);
            return {konst(kv, k), inst(s, Opcode::Shr, {i.a, kv}), konst(m, int64_t(~uint64_t(0) >> k)),
                    inst(i.dst, Opcode::Band, {s, m})};
        }
    }
    if (select_consts && i.opcode == Opcode::Select && i.n == 3 && i.imm == 0 && i.dst >= 0)
        if (auto c = int_of(i.a)) r = inst(i.dst, Opcode::Copy, {*c ? i.b : i.c});
    if (i.n == 1) {
        if (auto c = int_of(i.a)) {
            if (auto folded = fold_int1(i, *c)) r = *folded;
            // A conversion of a constant (a char's code) is the constant,
            // which the back ends can take as an immediate.
            if (i.opcode == Opcode::Copy && i.dst >= 0) r = konst(i.dst, *c);
        } else if (auto x = float_of(i.a); x && i.opcode == Opcode::Fneg) {
            r = fkonst(i.dst, flip_sign(*x));
        }
    } else if (i.n == 2) {
        if (auto v = int_value(i)) {
            r = konst(i.dst, *v);
        } else if (auto x = float_value(i)) {
            r = fkonst(i.dst, *x);
        } else if (i.opcode == Opcode::Fmul && unit_products && (float_of(i.a) == 1.0 || float_of(i.b) == 1.0)) {
            // The product by one is its operand; only a signalling NaN, which
            // no safe code makes, would come back quiet.
            r = inst(i.dst, Opcode::Copy, {float_of(i.b) == 1.0 ? i.a : i.b});
        } else if (auto d = i.opcode == Opcode::Fdiv && recip_div && i.dst >= 0 &&
                                    g.vals[size_t(i.dst)].tag == TyTag::Float
                                ? float_of(i.b)
                                : std::nullopt;
                   d && exact_reciprocal(*d)) {
            // A division takes several times a product's cycles.
            int64_t m = new_val(g, *this, Ty::Float());
            Inst k = fkonst(m, *exact_reciprocal(*d));
            defs[m] = static_cast<int64_t>(insts.size());
            insts.push_back(k);
            r = inst(i.dst, Opcode::Fmul, {i.a, m});
            defs[r.dst] = static_cast<int64_t>(insts.size());
            insts.push_back(r);
            return {k, r};
        } else if (auto x = identities && i.dst >= 0 ? neutral_operand(i, int_of(i.a), int_of(i.b)) : std::nullopt;
                   x && g.vals[size_t(*x)].name() == g.vals[size_t(i.dst)].name()) {
            r = inst(i.dst, Opcode::Copy, {*x});
        } else if (not_subs && i.opcode == Opcode::Sub && i.dst >= 0 && int_of(i.a) == -1) {
            r = inst(i.dst, Opcode::Bnot, {i.b});
        } else if (i.opcode == Opcode::Div || i.opcode == Opcode::Rem) {
            // MIN / -1 overflows, so only that division keeps its check.
            auto d = int_of(i.b);
            if (d && *d != 0 && (i.opcode == Opcode::Rem || *d != -1)) r.site = -1;
        } else if ((i.opcode == Opcode::Eq || i.opcode == Opcode::Ne) && int_of(i.b) == 0) {
            if (auto mask = low_bits(i.a)) {
                // x rem 2^k == 0 exactly when the low k bits of x are clear.
                int64_t x = def(i.a)->a;
                int64_t m = new_int_val(g, *this);
                int64_t low = new_int_val(g, *this);
                return {konst(m, *mask), inst(low, Opcode::Band, {x, m}), i.with_args({low, i.b})};
            }
        }
    }
    if (r.dst >= 0) {
        defs[r.dst] = static_cast<int64_t>(insts.size());
        insts.push_back(r);
    }
    return {r};
}

void fold_in(Func& g, const OptSwitches& sw) {
    Folder fo;
    fo.unit_products = sw.on("fmulone");
    fo.recip_div = sw.on("fdivpow2");
    fo.u64_pow2 = sw.on("u64pow2");
    fo.identities = sw.on("identity");
    fo.shift_consts = sw.on("shiftfold");
    fo.select_consts = sw.on("selfold");
    fo.not_subs = sw.on("notsub");
    fo.defs.assign(g.vals.size(), -1);
    for (const Block& b : g.blocks) {
        for (const Inst& i : b.insts) {
            if (i.dst >= 0) fo.defs[i.dst] = static_cast<int64_t>(fo.insts.size());
            fo.insts.push_back(i);
        }
    }
    for (Block& b : g.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size());
        for (const Inst& i : b.insts)
            for (Inst& r : fo.rewrite(g, i)) out.push_back(std::move(r));
        b.insts = std::move(out);
    }
    Doms dom = dominators(g);
    drop_bounded(g, fo, dom);
    if (sw.on("trapped")) drop_trapped_tests(g, dom);
    apply_ranges(g, dom, sw);
    cse(g, dom, sw.on("copyprop"), sw.on("byteslen"), sw.on("wordcopy"));
    if (sw.on("divrem")) rem_from_quotient(g, dom);
    if (sw.on("mulhi")) wide_products(g);
    if (sw.on("ltu")) unsigned_below(g);
}

}  // namespace zyl::mir
