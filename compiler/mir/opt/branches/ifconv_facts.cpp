// The value analyses if-conversion consults: value flow and index feeders
// (whether a select would sit on an index chain), the branch compare, range
// guards from affine forms (when speculated checked arithmetic cannot
// overflow), zero low bits and exact shifts, plus-one values. They read the
// round's snapshot and change nothing.
#include <deque>
#include <set>

#include "mir/opt/branches/ifconv.hpp"

namespace zyl::mir {

namespace {

// The two limits keep the form arithmetic itself inside 64 bits: the largest product Mul builds is
// 2^20 * 2^40 = 2^60, and sums of two bounded parts stay far below that. Raising either one means
// rechecking those products, which are computed before ic_bounded tests them.
constexpr int64_t COEF_MAX = int64_t{1} << 20;
constexpr int64_t OFFSET_MAX = int64_t{1} << 40;

bool within(int64_t k, int64_t lim) { return k >= -lim && k <= lim; }

bool is_compare_op(Opcode op) {
    return op == Opcode::Eq || op == Opcode::Ne || op == Opcode::Lt || op == Opcode::Le || op == Opcode::Gt ||
           op == Opcode::Ge;
}

bool is_affine_arith(Opcode op) {
    return op == Opcode::Add || op == Opcode::Sub || op == Opcode::Mul || op == Opcode::Neg;
}

const IcAffine UNUSABLE{};

// Keeps one entry per base value by intersecting ranges: [-10, 5] merged with [0, 20] leaves [0,
// 5]. The result can be empty, with lo above hi.
void merge_guard(std::vector<IcGuard>& guards, int64_t v, std::pair<int64_t, int64_t> r) {
    bool matched = false;
    for (IcGuard& gd : guards) {
        if (gd.v != v) continue;
        gd.lo = std::max(gd.lo, r.first);
        gd.hi = std::min(gd.hi, r.second);
        matched = true;
    }
    if (!matched) guards.push_back(IcGuard{v, r.first, r.second});
}

}  // namespace

Def ic_def(const std::vector<Def>& defs, int64_t v) {
    if (v < 0 || v >= int64_t(defs.size())) return Def{};
    return defs[size_t(v)];
}

std::optional<Inst> ic_inst_of(const Func& orig, const std::vector<Def>& defs, int64_t v) {
    // Tested first so that an id the round's tables do not cover stops here and is not handed on
    // to inst_of.
    if (ic_def(defs, v).block < 0) return std::nullopt;
    return inst_of(orig, defs, v);
}

std::optional<int64_t> ic_const_of(const Func& orig, const std::vector<Def>& defs, int64_t v) {
    if (ic_def(defs, v).block < 0) return std::nullopt;
    return const_of(orig, defs, v);
}

// Gives -1, not 0, for an unknown value. Callers ask for exactly one read, so a value created
// after the snapshot fails that test and they refuse.
int64_t ic_uses(const Ids& uses, int64_t v) { return v >= 0 && v < int64_t(uses.size()) ? uses[size_t(v)] : -1; }

// ---- Value flow and index feeders

std::vector<Ids> ic_flows(const Func& orig) {
    // Edges run forward, from an operand to the result computed from it and from a branch argument
    // to the parameter that receives it. A value used twice by one instruction is listed twice.
    std::vector<Ids> flows(orig.vals.size());
    for (const Block& blk : orig.blocks) {
        for (const Inst& i : blk.insts) {
            // A store has no result, so flow through memory does not show up in this graph.
            if (i.dst < 0) continue;
            for (int64_t u : i.operands())
                if (u >= 0) flows.at(u).push_back(i.dst);
        }
        const Term& t = blk.term;
        for (size_t e = 0; e < t.targets.size() && e < t.args.size(); ++e) {
            const Ids& ps = orig.blocks.at(t.targets[e]).params;
            for (size_t k = 0; k < t.args[e].size() && k < ps.size(); ++k)
                if (t.args[e][k] >= 0) flows.at(t.args[e][k]).push_back(ps[k]);
        }
    }
    return flows;
}

// Breadth-first search along the flow edges, true once a stop is reached over at least one edge. v
// being a stop itself does not count at the start. With a join parameter as v and the branch's
// condition and outgoing values as stops, it finds a loop that carries the merged value back into
// its own choice.
bool ic_feeds_itself(const std::vector<Ids>& flows, int64_t v, const Ids& stops) {
    if (v < 0 || v >= int64_t(flows.size())) return false;
    std::set<int64_t> stop_set(stops.begin(), stops.end());
    std::vector<bool> seen(flows.size(), false);
    seen[size_t(v)] = true;
    std::deque<int64_t> queue{v};
    while (!queue.empty()) {
        int64_t x = queue.front();
        queue.pop_front();
        for (int64_t w : flows[size_t(x)]) {
            // Tested before the seen check, so a cycle that returns to v is reported when v is
            // also a stop, although v is marked from the start.
            if (stop_set.count(w)) return true;
            if (seen.at(w)) continue;
            seen[size_t(w)] = true;
            queue.push_back(w);
        }
    }
    return false;
}

// Marks the values that reach an index operand, by walking backwards from Bounds and the indexed
// accesses through arithmetic, copies, selects and block parameters. Other definitions, such as a
// load or a call, are marked but end the walk.
std::vector<bool> ic_index_feeders(const Func& orig, const std::vector<Def>& defs) {
    std::vector<bool> feeds(orig.vals.size(), false);
    Ids queue;
    auto mark = [&](int64_t v) {
        if (v < 0 || v >= int64_t(feeds.size()) || feeds[size_t(v)]) return;
        // Set before queueing, so a value enters the queue once and the walk ends even when
        // parameters form a loop.
        feeds[size_t(v)] = true;
        queue.push_back(v);
    };
    for (const Block& blk : orig.blocks) {
        for (const Inst& i : blk.insts) {
            switch (i.opcode) {
                case Opcode::Bounds: mark(i.arg(0)); break;
                case Opcode::Get:
                case Opcode::Set:
                case Opcode::Ldx:
                case Opcode::Stx:
                case Opcode::Vldx:
                case Opcode::Vstx: mark(i.arg(1)); break;
                default: break;
            }
        }
    }
    EdgesInto into;
    // mark appends to the queue during this loop, so it goes by position and copies the value out;
    // an iterator or reference could dangle after growth.
    for (size_t q = 0; q < queue.size(); ++q) {
        int64_t v = queue[q];
        Def d = ic_def(defs, v);
        if (d.block < 0) continue;
        if (d.at >= 0) {
            const Inst& i = orig.blocks.at(d.block).insts.at(d.at);
            switch (i.opcode) {
                case Opcode::Add:
                case Opcode::Sub:
                case Opcode::Mul:
                case Opcode::Div:
                case Opcode::Rem:
                case Opcode::Neg:
                case Opcode::Shl:
                case Opcode::Shr:
                case Opcode::Band:
                case Opcode::Bor:
                case Opcode::Bxor:
                case Opcode::Bnot:
                case Opcode::Copy:
                case Opcode::Select:
                    // Marks the whole operand list, so the condition of a Select counts as an
                    // index feeder too.
                    for (int64_t u : i.operands()) mark(u);
                    break;
                default: break;
            }
            continue;
        }
        // A definition without an instruction position is a block parameter. Its sources are the
        // arguments in the same position on the edges into that block.
        const Ids& ps = orig.blocks.at(d.block).params;
        int64_t p = -1;
        for (size_t k = 0; k < ps.size(); ++k)
            if (ps[k] == v) p = int64_t(k);
        if (p < 0) continue;
        // Built on the first parameter reached, so a function whose indices involve no parameters
        // does not pay for the edge table.
        if (into.empty()) into = edges_into(orig);
        for (auto [b, e] : into[size_t(d.block)]) {
            const Term& t = orig.blocks[size_t(b)].term;
            if (e < t.args.size() && int64_t(t.args[e].size()) > p) mark(t.args[e][size_t(p)]);
        }
    }
    return feeds;
}

// ---- The branch compare

std::optional<Inst> ic_cond_cmp(const Func& g, const Func& orig, const std::vector<Def>& defs, int64_t v) {
    // Without a result here, the converters select on the condition value itself instead of on
    // fresh copies of its compare.
    auto x = ic_inst_of(orig, defs, v);
    if (!x || !is_compare_op(x->opcode) || x->argc() != 2) return std::nullopt;
    for (int64_t k = 0; k < 2; ++k) {
        int64_t u = x->arg(k);
        if (u < 0 || u >= int64_t(g.vals.size()) || !ic_int_like(g.vals[size_t(u)])) return std::nullopt;
    }
    return x;
}

// ---- Range guards

IcAffine ic_bounded(int64_t base, int64_t c, int64_t d) {
    if (!within(c, COEF_MAX) || !within(d, OFFSET_MAX)) return UNUSABLE;
    // A form whose base cancels becomes a plain constant: (x + 5) - (x + 2) has c = 0 and d = 3,
    // and base drops to -1.
    return IcAffine{true, c == 0 ? -1 : base, c, d};
}

IcAffine ic_affine_of(const Func& orig, const std::vector<Def>& defs, const IcForms& forms, int64_t v) {
    // The arm's own results come first, unusable ones included. A value gets to be its own base
    // only when the arm did not compute it, so the guards name values that exist before the arm
    // runs.
    auto it = forms.find(v);
    if (it != forms.end()) return it->second;
    if (auto k = ic_const_of(orig, defs, v)) return within(*k, OFFSET_MAX) ? IcAffine{true, -1, 0, *k} : UNUSABLE;
    return IcAffine{true, v, 1, 0};
}

IcAffine ic_affine(const Func& orig, const std::vector<Def>& defs, const IcForms& forms, const Inst& i) {
    auto form = [&](int64_t k) { return ic_affine_of(orig, defs, forms, i.arg(k)); };
    switch (i.opcode) {
        case Opcode::Const: return within(i.imm, OFFSET_MAX) ? IcAffine{true, -1, 0, i.imm} : UNUSABLE;
        case Opcode::Copy: return form(0);
        case Opcode::Neg: {
            IcAffine p = form(0);
            return p.ok ? ic_bounded(p.base, -p.c, -p.d) : UNUSABLE;
        }
        case Opcode::Add:
        case Opcode::Sub: {
            IcAffine p = form(0), q = form(1);
            // Two forms combine only over one base, or when one of them is constant: x * 3 + x
            // gives 4 * x + 0, while x + y has no form.
            if (!p.ok || !q.ok || (p.c != 0 && q.c != 0 && p.base != q.base)) return UNUSABLE;
            int64_t base = p.c != 0 ? p.base : q.base;
            if (i.opcode == Opcode::Add) return ic_bounded(base, p.c + q.c, p.d + q.d);
            return ic_bounded(base, p.c - q.c, p.d - q.d);
        }
        case Opcode::Mul: {
            IcAffine p = form(0), q = form(1);
            if (!p.ok || !q.ok) return UNUSABLE;
            // One factor must be a constant within COEF_MAX; this bound is what keeps both
            // products below from overflowing.
            if (p.c == 0 && within(p.d, COEF_MAX)) return ic_bounded(q.base, p.d * q.c, p.d * q.d);
            if (q.c == 0 && within(q.d, COEF_MAX)) return ic_bounded(p.base, q.d * p.c, q.d * p.d);
            return UNUSABLE;
        }
        default: return UNUSABLE;
    }
}

// Negating IC_MIN would overflow, so it saturates to IC_MAX.
int64_t ic_flip(int64_t v) { return v == IC_MIN ? IC_MAX : -v; }

// Solves IC_MIN <= c * v + d <= IC_MAX for v, with c > 0. Division towards zero rounds both limits
// inwards. For c = 2 and d = 3, hi is (IC_MAX - 3) / 2 = 2^62 - 2, where the form is exactly
// IC_MAX.
std::pair<int64_t, int64_t> ic_pos_range(int64_t c, int64_t d) {
    // d is subtracted only where that moves the limit inwards, because IC_MAX - d would overflow
    // for negative d. The other limit stays a little tighter than it has to be.
    int64_t hi = d > 0 ? (IC_MAX - d) / c : IC_MAX / c;
    int64_t lo = d < 0 ? (IC_MIN - d) / c : IC_MIN / c;
    return {lo, hi};
}

std::pair<int64_t, int64_t> ic_range_of(const IcAffine& a) {
    if (a.c > 0) return ic_pos_range(a.c, a.d);
    // For negative c, solve for -v and mirror the range. Plain negation (c = -1, d = 0) gives
    // [IC_MIN + 1, IC_MAX], which leaves out the one value that has no negative.
    auto r = ic_pos_range(-a.c, a.d);
    return {ic_flip(r.second), ic_flip(r.first)};
}

// Walks the arm in order, since a form builds on the forms of earlier results. When it gives
// false, guards may already hold entries from earlier instructions.
bool ic_arm_guards(const Func& orig, const std::vector<Def>& defs, const IcArm& arm, std::vector<IcGuard>& guards) {
    IcForms forms;
    // Results of unchecked arithmetic whose form depends on a base: their
    // value wrapped when the form left the 64-bit range, so a checked
    // instruction that reads one is exact only where that form fits too.
    std::set<int64_t> loose;
    for (const Inst& i : arm.insts) {
        IcAffine a = ic_affine(orig, defs, forms, i);
        if (i.dst >= 0) forms[i.dst] = a;
        bool arith = is_affine_arith(i.opcode);
        if (i.dst >= 0 && a.ok && a.c != 0 &&
            ((arith && i.site < 0) || (i.opcode == Opcode::Copy && loose.count(i.arg(0)))))
            loose.insert(i.dst);
        if (i.site < 0 || !arith) continue;
        // A checked operation without a usable form has no range to test, so the whole arm is
        // refused.
        if (!a.ok) return false;
        if (a.c == 0) continue;
        merge_guard(guards, a.base, ic_range_of(a));
        // Example: y = x + 5 unchecked, then y - 10 checked. The result x - 5 needs x >= IC_MIN +
        // 5, and y is exact only for x <= IC_MAX - 5, so both limits go into the guard for x.
        for (int64_t u : i.operands()) {
            if (!loose.count(u)) continue;
            IcAffine f = forms.at(u);
            merge_guard(guards, f.base, ic_range_of(f));
        }
    }
    return true;
}

// ---- Zero low bits, exact shifts, plus one

std::optional<IcZeroBits> ic_zero_bits(const Func& orig, const std::vector<Def>& defs, const std::optional<Inst>& cmp,
                                       int64_t side) {
    if (!cmp) return std::nullopt;
    // Side 0 is the one taken when the compare holds, so it needs (x & m) == 0; the other side
    // learns the same fact from a failed Ne.
    if (cmp->opcode != (side == 0 ? Opcode::Eq : Opcode::Ne)) return std::nullopt;
    auto zero = ic_const_of(orig, defs, cmp->arg(1));
    if (!zero || *zero != 0) return std::nullopt;
    auto band = ic_inst_of(orig, defs, cmp->arg(0));
    if (!band || band->opcode != Opcode::Band) return std::nullopt;
    auto m = ic_const_of(orig, defs, band->arg(1));
    // m must be 2^j - 1; the largest int would need m + 1, so it gives none.
    if (!m || *m < 1 || *m == IC_MAX || (*m & (*m + 1)) != 0) return std::nullopt;
    // For m = 7 the loop stops at j = 3. With IC_MAX excluded above, j reaches 62 at most and the
    // shift stays defined.
    int64_t j = 0;
    while ((int64_t{1} << j) - 1 < *m) ++j;
    return IcZeroBits{band->arg(0), j};
}

// Gives k when dividing x by 2^k leaves no remainder, so that a right shift matches the division
// for negative x as well. With 3 known zero bits, 8 gives k = 3 while 16 needs k = 4 and is
// refused.
std::optional<int64_t> ic_exact_shift(const Func& orig, const std::vector<Def>& defs, const Inst& i,
                                      const IcZeroBits& bits) {
    if (i.opcode != Opcode::Div || i.arg(0) != bits.x) return std::nullopt;
    auto d = ic_const_of(orig, defs, i.arg(1));
    if (!d || *d < 2 || (*d & (*d - 1)) != 0) return std::nullopt;
    int64_t k = 0;
    while ((int64_t{1} << k) < *d) ++k;
    if (k <= bits.bits) return k;
    return std::nullopt;
}

std::optional<int64_t> ic_plus_one(const Func& orig, const std::vector<Def>& defs, const IcArm& arm, const Ids& uses,
                                   int64_t v) {
    if (arm.block < 0) return std::nullopt;
    Def d = ic_def(defs, v);
    // The addition must sit in the arm and have a single read; with a second reader it could not
    // be folded away into a select.
    if (d.block != arm.block || d.at < 0 || ic_uses(uses, v) != 1) return std::nullopt;
    auto x = ic_inst_of(orig, defs, v);
    if (!x || x->opcode != Opcode::Add) return std::nullopt;
    auto one = [&](int64_t k) {
        auto c = ic_const_of(orig, defs, x->arg(k));
        return c && *c == 1;
    };
    if (one(1)) return x->arg(0);
    if (one(0)) return x->arg(1);
    return std::nullopt;
}

}  // namespace zyl::mir
