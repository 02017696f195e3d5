// Checked products that feed a checked sum, as `n * 10 + d` accumulates a
// number digit by digit, inside loops: when the ranges bound the addend
// and the lower end of the factor, one test of the factor against the
// largest value that cannot overflow picks the unchecked pair; the checked
// pair stays beside it for the rest, so an overflow traps as it did.
#include <algorithm>
#include <map>
#include <optional>

#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/bounds/ranges.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// The largest factor worth a guard: beyond it the products are rare.
constexpr int64_t FACTOR_MAX = int64_t{1} << 20;
constexpr int64_t LIMIT_MAX = (int64_t{1} << 31) - 1;

struct Candidate {
    int64_t block = -1;
    size_t mul = 0;   // the product's position
    size_t add = 0;   // the sum's position, after it
    int64_t n = -1;   // the factor that varies
    int64_t limit = 0;
    bool next = false;  // the checked sum of it and a constant right after joins the pair
};

// Whether insts[j + 1] is a checked `sum + k` of a constant 0 < k <= FACTOR_MAX
// (a heap's right child `l + 1` after `l := 2 * i + 1`), and that k.
std::optional<int64_t> next_step(const Func& f, const std::vector<Def>& defs, const std::vector<Inst>& insts,
                                 size_t j) {
    if (j + 1 >= insts.size()) return std::nullopt;
    const Inst& s = insts[j];
    const Inst& t = insts[j + 1];
    if (t.opcode != Opcode::Add || t.site < 0 || t.dst < 0 || t.argc() != 2 || (t.a != s.dst) == (t.b != s.dst))
        return std::nullopt;
    auto k = const_of(f, defs, t.a == s.dst ? t.b : t.a);
    if (!k || *k <= 0 || *k > FACTOR_MAX) return std::nullopt;
    return k;
}

// The candidate at `blk`'s product k, if the ranges allow one.
std::optional<Candidate> candidate(const Func& f, const std::vector<Def>& defs, const std::vector<VRange>& r,
                                   const std::vector<int64_t>& uses, int64_t blk, size_t k, bool next_on) {
    const std::vector<Inst>& insts = f.blocks[blk].insts;
    const Inst& m = insts[k];
    if (m.opcode != Opcode::Mul || m.site < 0 || m.argc() != 2 || m.dst < 0 || uses[m.dst] != 1) return std::nullopt;
    auto ca = const_of(f, defs, m.a), cb = const_of(f, defs, m.b);
    int64_t n = cb ? m.a : m.b;
    auto c = cb ? cb : ca;
    if (!c || *c < 2 || *c > FACTOR_MAX || f.vals[n].tag != TyTag::Int) return std::nullopt;
    for (size_t j = k + 1; j < insts.size(); ++j) {
        const Inst& s = insts[j];
        if (s.opcode != Opcode::Add || s.argc() != 2 || (s.a != m.dst && s.b != m.dst)) continue;
        if (s.site < 0 || s.dst < 0) return std::nullopt;
        int64_t d = s.a == m.dst ? s.b : s.a;
        if (d == m.dst) return std::nullopt;
        const VRange& dr = r[d];
        const VRange& nr = r[n];
        if (dr.hi == VR_MAX || dr.lo == VR_MIN || nr.lo == VR_MIN) return std::nullopt;
        // The smallest factor and addend must not overflow either.
        auto low = vr_mul(nr.lo, *c);
        if (!low || !vr_add(*low, dr.lo)) return std::nullopt;
        // Held within 32 bits the test takes its bound as an immediate; a
        // larger factor takes the checked pair, as it did before.
        int64_t room = VR_MAX - std::max(dr.hi, int64_t{0});
        int64_t limit = std::min(room / *c, LIMIT_MAX);
        // Already safe everywhere: the range pass drops such checks.
        if (nr.hi <= limit || limit < nr.lo) return std::nullopt;
        // The guard may cover the next step too, within a smaller limit.
        if (auto step = next_on ? next_step(f, defs, insts, j) : std::nullopt; step && *step < room) {
            int64_t both = std::min((room - *step) / *c, LIMIT_MAX);
            if (nr.lo <= both) return Candidate{blk, k, j, n, both, true};
        }
        return Candidate{blk, k, j, n, limit};
    }
    return std::nullopt;
}

// b: the code before the product, then the test; the two pairs (with the
// next step, when it joins) on their own blocks; the rest of b on a block
// that takes the sum (and the step's result).
void split(Func& f, const Candidate& cd) {
    int64_t sum = new_val(f, f.vals[f.blocks[cd.block].insts[cd.add].dst]);
    std::map<int64_t, int64_t> names{{f.blocks[cd.block].insts[cd.add].dst, sum}};
    int64_t stepped = -1;
    if (cd.next) {
        stepped = new_val(f, f.vals[f.blocks[cd.block].insts[cd.add + 1].dst]);
        names[f.blocks[cd.block].insts[cd.add + 1].dst] = stepped;
    }
    Inst step = cd.next ? f.blocks[cd.block].insts[cd.add + 1] : Inst{};
    rename(f, names);
    Block& b = f.blocks[cd.block];
    std::vector<Inst> before(b.insts.begin(), b.insts.begin() + long(cd.add));
    std::vector<Inst> after(b.insts.begin() + long(cd.add) + 1 + long(cd.next), b.insts.end());
    Inst mul = before[cd.mul];
    before.erase(before.begin() + long(cd.mul));
    Inst add = b.insts[cd.add];
    Term term = b.term;

    int64_t limit = new_val(f, Ty::Int());
    int64_t ok = new_val(f, Ty::Bool());
    before.push_back(packed(limit, Opcode::Const, {}, cd.limit, 0.0, "", -1));
    before.push_back(packed(ok, Opcode::Le, {cd.n, limit}, 0, 0.0, "", -1));

    int64_t fast_mul = new_val(f, f.vals[mul.dst]);
    int64_t fast_add = new_val(f, f.vals[add.dst]);
    Inst fm = mul;
    fm.dst = fast_mul;
    fm.site = -1;
    fm.name = "nw";
    Inst fa = add.with_args({add.a == mul.dst ? fast_mul : add.a, add.b == mul.dst ? fast_mul : add.b});
    fa.dst = fast_add;
    fa.site = -1;
    fa.name = "nw";

    std::vector<Inst> fast_insts{fm, fa}, slow_insts{mul, add};
    Ids fast_args{fast_add}, slow_args{add.dst}, params{sum};
    if (cd.next) {
        // The step read the sum under its old name, which the slow pair still gives.
        Inst fs = step.with_args({step.a == add.dst ? fast_add : step.a, step.b == add.dst ? fast_add : step.b});
        fs.dst = new_val(f, f.vals[step.dst]);
        fs.site = -1;
        fs.name = "nw";
        fast_insts.push_back(fs);
        slow_insts.push_back(step);
        fast_args.push_back(fs.dst);
        slow_args.push_back(step.dst);
        params.push_back(stepped);
    }
    int64_t fast = int64_t(f.blocks.size());
    int64_t slow = fast + 1;
    int64_t rest = fast + 2;
    f.blocks[cd.block].insts = std::move(before);
    f.blocks[cd.block].term = branch_on(ok, fast, slow);
    f.blocks.emplace_back(Ids{}, std::move(fast_insts), jump_to(rest, fast_args));
    f.blocks.emplace_back(Ids{}, std::move(slow_insts), jump_to(rest, slow_args));
    f.blocks.emplace_back(params, std::move(after), std::move(term));
}

}  // namespace

void guard_products(Func& f, const OptSwitches& sw) {
    if (f.blocks.empty()) return;
    std::vector<LoopInfo> loops = find_loops(f);
    if (loops.empty()) return;
    std::vector<bool> in_loop(f.blocks.size(), false);
    for (const LoopInfo& lp : loops)
        for (int64_t b : lp.blocks) in_loop[b] = true;
    bool any = false;
    for (size_t b = 0; b < f.blocks.size() && !any; ++b)
        for (const Inst& i : f.blocks[b].insts) any = any || (in_loop[b] && i.opcode == Opcode::Mul && i.site >= 0);
    if (!any) return;
    std::vector<VRange> r = value_ranges(f, dominators(f), sw.on("vrchar"));
    if (r.empty()) return;
    std::vector<Def> defs = defs_of(f);
    std::vector<int64_t> uses = use_counts(f);
    std::vector<Candidate> found;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        if (!in_loop[b]) continue;
        // One guard per block: the rest of it moves to a block of its own.
        for (size_t k = 0; k < f.blocks[b].insts.size(); ++k)
            if (auto c = candidate(f, defs, r, uses, int64_t(b), k, sw.on("mulnext"))) {
                found.push_back(*c);
                break;
            }
    }
    for (const Candidate& c : found) split(f, c);
}

}  // namespace zyl::mir
