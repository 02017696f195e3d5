// Interval arithmetic over one counted loop. Every known span stays within
// plus or minus BIG, so adding or subtracting two of them never overflows.
#include "mir/opt/bounds/prove.hpp"

#include <algorithm>

#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// The two fields are separate claims: ok says the operation itself cannot overflow, span bounds
// its result. A sum of two known spans is ok even when the result is too large to keep a known
// span.
struct Verdict {
    bool ok = false;
    Span span;
};

// Spans by value id, with the facts they rest on. arg_span and span_of record an assumption as
// they use it, so the spans hold only together with the lists of the same state.
struct ProveState {
    std::map<int64_t, Span> spans;
    Ids assumed_values;
    Ids assumed_lists;
};

// A header parameter p that enters the loop as the value start and changes by lo to hi each turn,
// where lo is at most 0 and hi at least 0.
struct Acc {
    int64_t p = -1;
    int64_t start = -1;
    int64_t lo = 0;
    int64_t hi = 0;
};

// Bounds past BIG become unknown instead of being clamped, so a known span is a true bound.
Span exact(int64_t lo, int64_t hi) {
    if (lo >= -BIG && hi <= BIG) return Span{true, lo, hi};
    return Span{};
}

Span unknown() { return Span{}; }

bool arith_prove(Opcode op) {
    return op == Opcode::Add || op == Opcode::Sub || op == Opcode::Mul || op == Opcode::Neg || op == Opcode::Div ||
           op == Opcode::Rem;
}

bool is_int_prove(const Func& f, int64_t v) { return v >= 0 && f.vals.at(v).tag == TyTag::Int; }

void add_once(Ids& xs, int64_t v) {
    if (std::find(xs.begin(), xs.end(), v) == xs.end()) xs.push_back(v);
}

int64_t max_abs(const Span& s) { return std::max(s.lo < 0 ? -s.lo : s.lo, s.hi < 0 ? -s.hi : s.hi); }

Verdict times(const Span& a, const Span& b) {
    int64_t m = max_abs(a), n = max_abs(b);
    // Dividing first keeps the four products below from overflowing: past this test none exceeds
    // BIG in magnitude. An m of 0 must skip the division, and its products are all 0.
    if (m != 0 && n > BIG / m) return Verdict{false, unknown()};
    int64_t p[4] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
    return Verdict{true, exact(*std::min_element(p, p + 4), *std::max_element(p, p + 4))};
}

struct Ctx {
    const Func& f;
    const std::vector<Def>& defs;
    const LoopInfo& lp;
    const std::vector<bool>& held;
    const std::map<int64_t, int64_t>& lists;
};

Span arg_span(const Ctx& x, int64_t v, ProveState& w) {
    auto it = w.spans.find(v);
    if (it != w.spans.end()) return it->second;
    if (auto k = const_of(x.f, x.defs, v)) return exact(*k, *k);
    // Tried last, because a span or a constant costs nothing while this adds a fact for the guard
    // to test.
    if (v >= 0 && v < int64_t(x.held.size()) && x.held[v] && is_int_prove(x.f, v)) {
        add_once(w.assumed_values, v);
        return Span{true, -LIMIT, LIMIT};
    }
    return unknown();
}

Verdict span_of(const Ctx& x, const Inst& i, ProveState& w) {
    if (i.opcode == Opcode::Const) return Verdict{true, exact(i.imm, i.imm)};
    if (i.opcode == Opcode::Get && x.lists.count(i.a)) {
        add_once(w.assumed_lists, x.lists.at(i.a));
        return Verdict{true, Span{true, -DATA_RANGE, DATA_RANGE}};
    }
    // For opcodes outside arith_prove, ok carries no claim; walk tests the opcode again before it
    // counts a proof.
    if (!arith_prove(i.opcode) || i.n < 1) return Verdict{true, unknown()};
    Span a = arg_span(x, i.a, w);
    if (!a.known) return Verdict{false, unknown()};
    if (i.opcode == Opcode::Neg) return Verdict{true, exact(-a.hi, -a.lo)};
    if (i.n < 2) return Verdict{false, unknown()};
    Span b = arg_span(x, i.b, w);
    if (!b.known) return Verdict{false, unknown()};
    switch (i.opcode) {
        // Two values within BIG sum to at most 2^63 - 2, so ok holds even where exact drops the
        // span.
        case Opcode::Add: return Verdict{true, exact(a.lo + b.lo, a.hi + b.hi)};
        case Opcode::Sub: return Verdict{true, exact(a.lo - b.hi, a.hi - b.lo)};
        case Opcode::Mul: return times(a, b);
        case Opcode::Div:
            // A single positive divisor rules out 0 and -1, and truncating division keeps order,
            // so ends map to ends: [-7, 9] by 2 gives [-3, 4].
            if (b.lo == b.hi && b.lo > 0) return Verdict{true, exact(a.lo / b.lo, a.hi / b.lo)};
            return Verdict{false, unknown()};
        case Opcode::Rem:
            // The remainder takes the dividend's sign: by 8 it is [0, 7] for a dividend never
            // negative, else [-7, 7].
            if (b.lo == b.hi && b.lo > 0) return Verdict{true, exact(a.lo >= 0 ? 0 : 1 - b.lo, b.lo - 1)};
            return Verdict{false, unknown()};
        default: return Verdict{false, unknown()};
    }
}

// Needs an order that visits definitions before uses, since a use met first finds no span. Block
// parameters are given none here.
std::set<std::string> walk(const Ctx& x, const Ids& order, ProveState& w) {
    std::set<std::string> out;
    for (int64_t b : order) {
        if (!x.lp.member.at(b) || b == x.lp.header) continue;
        const auto& is = x.f.blocks.at(b).insts;
        for (size_t k = 0; k < is.size(); ++k) {
            const Inst& i = is[k];
            if (i.dst < 0 || !is_int_prove(x.f, i.dst)) continue;
            Verdict v = span_of(x, i, w);
            if (v.ok && arith_prove(i.opcode) && i.site >= 0) out.insert(std::to_string(b) + ":" + std::to_string(k));
            // Stored even when unknown, so a later lookup stops at this entry and does not assume
            // a range through held.
            w.spans[i.dst] = v.span;
        }
    }
    return out;
}

// Bounds v - p, the change one turn makes to p, by tracing v back to p through one add or subtract
// or through joins inside the loop.
Span acc_step(const Ctx& x, const std::map<int64_t, Span>& spans, int64_t p, int64_t v, int64_t depth) {
    if (v == p) return Span{true, 0, 0};
    // The depth limit also ends the search when joins feed each other in a cycle.
    if (depth > 3 || v < 0) return unknown();
    const Def& d = x.defs.at(v);
    if (d.block < 0) return unknown();
    if (d.at >= 0) {
        if (!x.lp.member.at(d.block)) return unknown();
        const Inst& i = x.f.blocks.at(d.block).insts.at(d.at);
        int64_t delta = -1;
        bool neg = false;
        // One operand must be p itself, so a chain such as (p + a) + b is not recognised.
        if (i.opcode == Opcode::Add && i.n == 2 && i.a == p && i.b != p) delta = i.b;
        else if (i.opcode == Opcode::Add && i.n == 2 && i.b == p && i.a != p) delta = i.a;
        else if (i.opcode == Opcode::Sub && i.n == 2 && i.a == p && i.b != p) delta = i.b, neg = true;
        if (delta < 0) return unknown();
        Span s;
        auto it = spans.find(delta);
        if (it != spans.end()) s = it->second;
        else if (auto k = const_of(x.f, x.defs, delta)) s = exact(*k, *k);
        if (!s.known) return unknown();
        // Subtracting a delta of [2, 5] changes p by [-5, -2].
        return neg ? exact(-s.hi, -s.lo) : s;
    }
    if (!x.lp.member.at(d.block) || d.block == x.lp.header) return unknown();
    int64_t q = param_index(x.f.blocks.at(d.block), v);
    if (q < 0) return unknown();
    bool any = false;
    int64_t lo = 0, hi = 0;
    for (int64_t b : x.lp.blocks) {
        const Term& t = x.f.blocks.at(b).term;
        for (size_t e = 0; e < t.targets.size(); ++e) {
            if (t.targets[e] != d.block || q >= int64_t(t.args.at(e).size())) continue;
            Span st = acc_step(x, spans, p, t.args[e][q], depth + 1);
            // One edge with an unknown change spoils the join, since that path may be the one
            // taken.
            if (!st.known) return unknown();
            // The hull over all edges: an arm adding [2, 5] and an arm passing p unchanged give
            // [0, 5].
            lo = any ? std::min(lo, st.lo) : st.lo;
            hi = any ? std::max(hi, st.hi) : st.hi;
            any = true;
        }
    }
    if (!any) return unknown();
    return exact(lo, hi);
}

std::vector<Acc> accumulators(const Ctx& x, const CountedLoop& c, const std::map<int64_t, Span>& spans) {
    std::vector<Acc> out;
    const Block& h = x.f.blocks.at(x.lp.header);
    const Term& pt = x.f.blocks.at(x.lp.pre).term;
    for (size_t k = 0; k < h.params.size(); ++k) {
        int64_t p = h.params[k];
        if (p == c.p || p == c.q || !is_int_prove(x.f, p)) continue;
        // Starting from 0 keeps the unchanged start value in range, so multiplying by the trip
        // count covers each earlier turn too: steps of [2, 5] are kept as [0, 5].
        int64_t dlo = 0, dhi = 0;
        bool ok = true;
        for (int64_t l : x.lp.latches) {
            const Term& t = x.f.blocks.at(l).term;
            for (size_t e = 0; e < t.targets.size() && ok; ++e) {
                if (t.targets[e] != x.lp.header) continue;
                Span st = acc_step(x, spans, p, t.args.at(e).at(k), 0);
                if (!st.known) {
                    ok = false;
                } else {
                    dlo = std::min(dlo, st.lo);
                    dhi = std::max(dhi, st.hi);
                }
            }
        }
        if (ok && !pt.args.empty() && k < pt.args[0].size()) out.push_back(Acc{p, pt.args[0][k], dlo, dhi});
    }
    return out;
}

}  // namespace

// Must count by the same tests as walk, because prove compares this number with the size of walk's
// result.
int64_t checked_sites(const Func& f, const LoopInfo& lp) {
    int64_t n = 0;
    for (int64_t b : lp.blocks) {
        if (b == lp.header) continue;
        for (const Inst& i : f.blocks.at(b).insts)
            if (i.site >= 0 && arith_prove(i.opcode) && i.dst >= 0 && is_int_prove(f, i.dst)) n += 1;
    }
    return n;
}

Proof prove(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, const CountedLoop& c, const Ids& order,
            const std::vector<bool>& held, const std::map<int64_t, int64_t>& lists, const OptSwitches& sw) {
    Ctx x{f, defs, lp, held, lists};
    auto lc = const_of(f, defs, c.lo);
    int64_t lo0 = lc ? *lc : 0;
    ProveState w;
    bool guarded;
    int64_t trip;
    auto kb = const_of(f, defs, c.bound);
    // A constant bound beyond the counter's reach of BIG is treated as unknown.
    if (kb && *kb <= BIG && *kb >= -BIG) {
        // A bound of 100 from 0 gives the counter [0, 99]; the max keeps the span from being empty
        // when the loop has no turns.
        w.spans[c.p] = exact(lo0, std::max(*kb - 1, lo0));
        guarded = false;
        trip = std::max<int64_t>(*kb, 0);
    } else {
        w.spans[c.p] = exact(lo0, LIMIT - 1);
        add_once(w.assumed_values, c.bound);
        guarded = true;
        trip = LIMIT;
    }
    // Copied before the first walk, so the second attempt collects its own assumptions and can be
    // dropped whole.
    ProveState second = w;
    std::set<std::string> first = walk(x, order, w);
    const ProveState* chosen = &w;
    const std::set<std::string>* keys = &first;
    bool flag = false;
    std::set<std::string> later;
    std::vector<Acc> accs;
    // Must follow the first walk, which fills in the spans acc_step reads for the deltas.
    if (sw.on("datarange") && lp.pre >= 0) accs = accumulators(x, c, w.spans);
    if (!accs.empty()) {
        // At least 1, as it is a divisor below.
        int64_t widest = 1;
        for (const Acc& a : accs) widest = std::max({widest, a.hi, -a.lo});
        // Steps up to 2^40, such as products of two list elements, cut the trip count to 4194303;
        // small steps leave it at LIMIT.
        if (guarded) trip = std::min((BIG - LIMIT) / widest, LIMIT);
        // Keeps trip times any step within BIG - LIMIT, which leaves room for a start value
        // assumed within LIMIT.
        if (trip > 0 && widest <= (BIG - LIMIT) / trip) {
            for (const Acc& a : accs) {
                Span st = arg_span(x, a.start, second);
                if (st.known) second.spans[a.p] = exact(st.lo + trip * a.lo, st.hi + trip * a.hi);
            }
            later = walk(x, order, second);
            // The second attempt may need more guard facts, so it must prove more than the first
            // and, when guarded, every checked site.
            if (later.size() > first.size() && (!guarded || int64_t(later.size()) == checked_sites(f, lp))) {
                chosen = &second;
                keys = &later;
                flag = guarded;
            }
        }
    }
    Proof out;
    out.proven = *keys;
    out.assumed_values = chosen->assumed_values;
    out.assumed_lists = chosen->assumed_lists;
    for (const auto& [v, s] : chosen->spans)
        if (s.known) {
            out.lo[v] = s.lo;
            out.hi[v] = s.hi;
        }
    // A cap of LIMIT is left out because the assumption on c.bound already implies it.
    out.trip = flag && trip != LIMIT ? trip : 0;
    return out;
}

}  // namespace zyl::mir
