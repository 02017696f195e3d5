// The value-range pass: a range per integer value, from the instructions'
// meaning, from the comparisons that branches test and from a bounded
// fixed point over the blocks; then trap sites that cannot fire go, decided
// comparisons become constants and divisions of values that are never
// negative get the marks of the cheap division code.
#include <algorithm>

#include "host/text.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/bounds/ranges.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t VR_WIDEN = 3;
constexpr int64_t VR_ROUNDS = 64;
constexpr int64_t LEN_MAX = (int64_t{1} << 48) - 1;

struct Tables {
    Ids where, at, preds;
    std::vector<Ids> in_p, in_e;
};

// A comparison known to hold from `blk` on: v op w.
struct VrFact {
    int64_t blk = -1;
    int64_t v = -1;
    Opcode op = Opcode::Lt;
    int64_t w = -1;
};

// The region facts of one value that has many, by their blocks' places in
// the dominator tree: the blocks' subtrees nest or are apart, so those
// holding a use form a chain found from the last one to start before it.
struct FactTree {
    Ids pre, end, up;        // per fact block in pre-order: subtree, enclosing one (-1 at the top)
    std::vector<Ids> facts;  // per fact block: its facts' places in the value's list
    // Every block's facts come after those of the blocks above it in the
    // list: the list's order is then the order down the chain, and each
    // block's answer is its own facts applied to the one above it, kept
    // until a range they read changes.
    bool in_order = true;
    Ids sub_hi;                       // one past the last fact block below each one
    mutable std::vector<char> ok;     // whether memo holds
    mutable std::vector<VRange> memo;
};

struct VrState {
    std::vector<VRange> r;
    std::vector<bool> has;
    const Doms* doms = nullptr;
    std::vector<std::vector<VrFact>> facts;          // region facts per value
    std::vector<int64_t> tree_of;                    // per value: its FactTree, -1 for none
    std::vector<FactTree> trees;
    // Per value: the (tree, fact block) answers its range feeds, the block
    // -1 for all of the tree's (the tree's own value).
    std::vector<std::vector<std::pair<int64_t, int64_t>>> feeds;
    mutable Ids held;                                // vr_at's facts that hold, reused
    std::vector<std::vector<std::vector<VrFact>>> edge;  // per block, per target
    bool chars = false;
    std::vector<bool> nn_data;  // data of a list whose elements are never negative
    // A list parameter whose elements lie in a known range, and its data.
    std::vector<bool> elem_has;
    std::vector<VRange> elem_r;
    std::vector<int64_t> elem_of;  // the list parameter
    // A checked product that completes lies between its corner products,
    // each held at the int range's ends.
    bool held_products = false;
    // With "vrsized": a sized word that is a copy of an int carries the
    // int's range into the comparisons decided (a `.to_int()` check).
    bool sized = false;
    // With "vru8" as well: bytes compare by their own ranges.
    bool bytes = false;
    const Tables* tables = nullptr;
};

VRange held_product(const VRange& a, const VRange& b) {
    auto at = [](__int128 x) {
        return int64_t(std::clamp(x, __int128(VR_MIN), __int128(VR_MAX)));
    };
    __int128 c[] = {__int128(a.lo) * b.lo, __int128(a.lo) * b.hi, __int128(a.hi) * b.lo, __int128(a.hi) * b.hi};
    return {at(*std::min_element(c, c + 4)), at(*std::max_element(c, c + 4))};
}

Opcode vr_swap_op(Opcode op) {
    switch (op) {
        case Opcode::Lt: return Opcode::Gt;
        case Opcode::Le: return Opcode::Ge;
        case Opcode::Gt: return Opcode::Lt;
        case Opcode::Ge: return Opcode::Le;
        default: return op;
    }
}

// Chars compare as their codes do, so with `chars` ("vrchar") their
// comparisons count as well: a digit test bounds the digit's value.
bool is_int_vrange(const Func& g, int64_t v, bool chars) {
    return v >= 0 && (g.vals[v].tag == TyTag::Int || (chars && g.vals[v].tag == TyTag::Char));
}

// Both operands plain ints: the comparisons the pass learns from and decides.
bool int_pair(const Func& g, const Inst& i, bool chars) {
    return i.n == 2 && int_rel(i.opcode) != Rel::None && is_int_vrange(g, i.a, chars) &&
           is_int_vrange(g, i.b, chars);
}

// A contradiction narrows nothing: the fact's edge or region is never taken.
VRange vr_refine(const VrState& s, const VRange& r, const VrFact& f) {
    VRange w = s.has[f.w] ? s.r[f.w] : vr_top();
    int64_t lo = r.lo, hi = r.hi;
    switch (f.op) {
        case Opcode::Lt:
            if (w.hi != VR_MIN) hi = std::min(hi, w.hi - 1);
            break;
        case Opcode::Le: hi = std::min(hi, w.hi); break;
        case Opcode::Gt:
            if (w.lo != VR_MAX) lo = std::max(lo, w.lo + 1);
            break;
        case Opcode::Ge: lo = std::max(lo, w.lo); break;
        case Opcode::Eq:
            lo = std::max(lo, w.lo);
            hi = std::min(hi, w.hi);
            break;
        default: break;
    }
    if (lo > hi) return r;
    return {lo, hi};
}

// A value tested by many branches (the tag of a long `match`) would cost a
// look at every fact at each use: past this many they go in a FactTree.
constexpr size_t VR_FACT_TREE = 16;

void fact_trees(VrState& s) {
    const Doms& d = *s.doms;
    s.tree_of.assign(s.facts.size(), -1);
    s.feeds.assign(s.facts.size(), {});
    for (size_t v = 0; v < s.facts.size(); ++v) {
        const std::vector<VrFact>& fs = s.facts[v];
        if (fs.size() <= VR_FACT_TREE) continue;
        Ids at;  // the facts by their blocks' pre-order numbers, then their own order
        for (size_t k = 0; k < fs.size(); ++k)
            if (d.pre_of[fs[k].blk] >= 0) at.push_back(int64_t(k));
        std::stable_sort(at.begin(), at.end(),
                         [&](int64_t x, int64_t y) { return d.pre_of[fs[x].blk] < d.pre_of[fs[y].blk]; });
        FactTree t;
        Ids open;
        for (int64_t k : at) {
            int64_t blk = fs[k].blk;
            if (!t.pre.empty() && t.pre.back() == d.pre_of[blk]) {
                t.facts.back().push_back(k);
                continue;
            }
            while (!open.empty() && t.end[open.back()] < d.pre_of[blk]) open.pop_back();
            t.up.push_back(open.empty() ? -1 : open.back());
            t.pre.push_back(d.pre_of[blk]);
            t.end.push_back(d.sub_end[blk]);
            t.facts.push_back({k});
            open.push_back(int64_t(t.pre.size()) - 1);
        }
        size_t nt = t.pre.size();
        Ids last(nt, -1);  // the greatest place on the chain down to each block
        for (size_t x = 0; x < nt; ++x) {
            int64_t above = t.up[x] < 0 ? -1 : last[size_t(t.up[x])];
            t.in_order = t.in_order && t.facts[x].front() > above;
            last[x] = std::max(above, t.facts[x].back());
        }
        int64_t id = int64_t(s.trees.size());
        if (t.in_order) {
            t.sub_hi.assign(nt, int64_t(nt));
            t.ok.assign(nt, 0);
            t.memo.assign(nt, vr_top());
            Ids open;
            for (size_t x = 0; x < nt; ++x) {
                while (!open.empty() && t.end[size_t(open.back())] < t.pre[x]) {
                    t.sub_hi[size_t(open.back())] = int64_t(x);
                    open.pop_back();
                }
                open.push_back(int64_t(x));
                for (int64_t k : t.facts[x]) s.feeds[size_t(fs[size_t(k)].w)].push_back({id, int64_t(x)});
            }
            s.feeds[v].push_back({id, -1});
        }
        s.tree_of[v] = id;
        s.trees.push_back(std::move(t));
    }
}

VRange vr_at(const VrState& s, int64_t v, int64_t b) {
    if (v < 0 || !s.has[v]) return vr_top();
    VRange r = s.r[v];
    const std::vector<VrFact>& fs = s.facts[v];
    int64_t p = s.doms->pre_of[b];
    if (fs.size() <= VR_FACT_TREE || p < 0 || s.tree_of[v] < 0) {
        for (const VrFact& f : fs)
            if (s.doms->has(b, f.blk)) r = vr_refine(s, r, f);
        return r;
    }
    // The facts the look at each one takes, the ones above first.
    const FactTree& t = s.trees[s.tree_of[v]];
    int64_t j = int64_t(std::upper_bound(t.pre.begin(), t.pre.end(), p) - t.pre.begin()) - 1;
    while (j >= 0 && t.end[j] < p) j = t.up[j];
    s.held.clear();
    if (t.in_order) {
        if (j < 0) return r;
        for (int64_t x = j; x >= 0 && !t.ok[x]; x = t.up[x]) s.held.push_back(x);
        for (auto x = s.held.rbegin(); x != s.held.rend(); ++x) {
            VRange a = t.up[*x] < 0 ? r : t.memo[t.up[*x]];
            for (int64_t k : t.facts[*x]) a = vr_refine(s, a, fs[k]);
            t.memo[*x] = a;
            t.ok[*x] = 1;
        }
        return t.memo[j];
    }
    for (; j >= 0; j = t.up[j]) s.held.insert(s.held.end(), t.facts[j].begin(), t.facts[j].end());
    std::sort(s.held.begin(), s.held.end());
    for (int64_t k : s.held) r = vr_refine(s, r, fs[k]);
    return r;
}

// Every change of a range goes here: the answers it fed are dropped.
void vr_set(VrState& s, int64_t v, const VRange& r) {
    bool same = s.has[v] && vr_same(s.r[v], r);
    s.r[v] = r;
    s.has[v] = true;
    if (same || s.feeds.empty()) return;
    for (auto [id, x] : s.feeds[v]) {
        const FactTree& t = s.trees[id];
        if (x < 0) std::fill(t.ok.begin(), t.ok.end(), 0);
        else std::fill(t.ok.begin() + x, t.ok.begin() + t.sub_hi[x], 0);
    }
}

VRange vr_on_edge(const VrState& s, int64_t v, int64_t p, int64_t e) {
    VRange r = vr_at(s, v, p);
    for (const VrFact& f : s.edge[p][e])
        if (f.v == v) r = vr_refine(s, r, f);
    return r;
}

VRange checked_or_top(const VrOut& o, const Inst& i) { return o.safe || i.site >= 0 ? o.r : vr_top(); }

VRange eval_raw(const VrState& s, const Inst& i, int64_t b) {
    VRange a = vr_at(s, i.arg(0), b);
    VRange c = vr_at(s, i.arg(1), b);
    switch (i.opcode) {
        case Opcode::Const: return {i.imm, i.imm};
        case Opcode::Copy: return a;
        case Opcode::Len:
        case Opcode::Cap: return {0, LEN_MAX};
        case Opcode::Lt:
        case Opcode::Le:
        case Opcode::Gt:
        case Opcode::Ge:
        case Opcode::Eq:
        case Opcode::Ne:
        case Opcode::Flt:
        case Opcode::Fle:
        case Opcode::Fgt:
        case Opcode::Fge:
        case Opcode::Feq:
        case Opcode::Fne:
        case Opcode::Not: return {0, 1};
        case Opcode::Prim:
            if (i.prim == Prim::Load8) return {0, 255};
            return vr_top();
        case Opcode::Mul:
            if (s.held_products && i.site >= 0) return held_product(a, c);
            return checked_or_top(vr_arith(i.opcode, a, c), i);
        case Opcode::Add:
        case Opcode::Sub:
        case Opcode::Div:
        case Opcode::Rem: return checked_or_top(vr_arith(i.opcode, a, c), i);
        case Opcode::Neg: return checked_or_top(vr_arith(Opcode::Neg, a, vr_top()), i);
        case Opcode::Shl:
        case Opcode::Shr:
            if (vr_shift_ok(c)) return vr_shift(i.opcode, a, c);
            // A checked shift traps on a count outside 0..63.
            if (i.site >= 0 && c.hi >= 0 && c.lo <= 63)
                return vr_shift(i.opcode, a, {std::max(c.lo, int64_t{0}), std::min(c.hi, int64_t{63})});
            return vr_top();
        case Opcode::Band:
            if (a.lo >= 0 && c.lo >= 0) return {0, std::min(a.hi, c.hi)};
            if (a.lo >= 0) return {0, a.hi};
            if (c.lo >= 0) return {0, c.hi};
            return vr_top();
        case Opcode::Bor:
        case Opcode::Bxor:
            if (a.lo >= 0 && c.lo >= 0) return {0, vr_mask(std::max(a.hi, c.hi))};
            return vr_top();
        case Opcode::Bnot: return {~a.hi, ~a.lo};
        case Opcode::Rotr32: return {0, 4294967295};
        default: return vr_top();
    }
}

// The constant behind v, through copies; none where v is no constant.
std::optional<int64_t> vr_const(const VrState& s, const Func& g, int64_t v) {
    for (int k = 0; k < 4 && v >= 0 && s.tables->where[v] >= 0; ++k) {
        const Inst& d = g.blocks[s.tables->where[v]].insts[s.tables->at[v]];
        if (d.opcode == Opcode::Const) return d.imm;
        if (d.opcode != Opcode::Copy || d.n != 1) return std::nullopt;
        v = d.a;
    }
    return std::nullopt;
}

// A u64 remainder or quotient by a constant d >= 1 lies in 0..d-1, or in
// 0..(2^64-1)/d (never negative from d = 2 on).
std::optional<VRange> u64_by_const(const VrState& s, const Func& g, const Inst& i) {
    if (!s.sized || !s.tables || i.opcode != Opcode::Call || i.n != 2) return std::nullopt;
    bool rem = i.name == "rt.u64_rem";
    if (!rem && i.name != "rt.u64_div") return std::nullopt;
    auto d = vr_const(s, g, i.arg(1));
    if (!d || *d < (rem ? 1 : 2)) return std::nullopt;
    if (rem) return VRange{0, *d - 1};
    return VRange{0, int64_t(~uint64_t{0} / uint64_t(*d))};
}

VRange vr_eval(const VrState& s, const Func& g, const Inst& i, int64_t b) {
    if (auto r = u64_by_const(s, g, i)) return *r;
    if (i.opcode == Opcode::Ldx && i.arg(0) >= 0 && size_t(i.arg(0)) < s.nn_data.size() && s.nn_data[size_t(i.arg(0))] &&
        i.dst >= 0 && g.vals[size_t(i.dst)].tag == TyTag::Int)
        return {0, VR_MAX};
    VRange r = eval_raw(s, i, b);
    // An element read as the element's own type (not a wider word).
    if ((i.opcode == Opcode::Ldx || i.opcode == Opcode::Get) && i.arg(0) >= 0 &&
        size_t(i.arg(0)) < s.elem_has.size() && s.elem_has[size_t(i.arg(0))] && i.dst >= 0 &&
        g.vals[size_t(i.dst)] == g.vals[size_t(s.elem_of[size_t(i.arg(0))])].e()) {
        const VRange& e = s.elem_r[size_t(i.arg(0))];
        r = {std::max(r.lo, e.lo), std::min(r.hi, e.hi)};
        if (r.lo > r.hi) r = e;
    }
    if (i.dst >= 0 && g.vals[i.dst].tag == TyTag::U8) {
        int64_t lo = std::max(r.lo, int64_t{0}), hi = std::min(r.hi, int64_t{255});
        if (lo > hi) return {0, 255};
        return {lo, hi};
    }
    return r;
}

// The int that sized word v copies, through copies; -1 when there is none.
// Only the int's bits pass: its range counts where the word holds it whole.
int64_t sized_source(const VrState& s, const Func& g, int64_t v) {
    for (int k = 0; k < 4 && v >= 0 && g.vals[v].is_sized(); ++k) {
        if (s.tables->where[v] < 0) return -1;
        const Inst& d = g.blocks[s.tables->where[v]].insts[s.tables->at[v]];
        if (d.opcode != Opcode::Copy || d.n != 1 || d.a < 0) return -1;
        v = d.a;
    }
    return v >= 0 && g.vals[v].tag == TyTag::Int ? v : -1;
}

// The ranges of a comparison's operands where the pass may decide it:
// plain ints, or (with `sized`) sized words copied from ints whose range
// lies in 0..the kind's highest, against an int or another such word, both
// never negative, so that a signed and an unsigned test agree.
std::optional<std::pair<VRange, VRange>> vr_operands(const VrState& s, const Func& g, const Inst& i, int64_t b) {
    if (int_pair(g, i, s.chars)) return std::pair{vr_at(s, i.a, b), vr_at(s, i.b, b)};
    if (!s.sized || !s.tables || i.n != 2 || int_rel(i.opcode) == Rel::None || i.a < 0 || i.b < 0) return std::nullopt;
    auto side = [&](int64_t v) -> std::optional<VRange> {
        if (g.vals[v].tag == TyTag::Int) return vr_at(s, v, b);
        // A byte is held zero-extended: its own range counts.
        if (s.bytes && g.vals[v].tag == TyTag::U8) return vr_at(s, v, b);
        int64_t src = sized_source(s, g, v);
        if (src < 0) return std::nullopt;
        VRange r = vr_at(s, src, b);
        IntKind k = g.vals[v].int_kind;
        int64_t hi = k == IntKind::U64 ? VR_MAX : int_kind_hi(k);
        if (r.lo < 0 || r.hi > hi) return std::nullopt;
        return r;
    };
    auto x = side(i.a), y = side(i.b);
    if (!x || !y || x->lo < 0 || y->lo < 0) return std::nullopt;
    return std::pair{*x, *y};
}

std::optional<int64_t> vr_decide(const VrState& s, const Func& g, const Inst& i, int64_t b) {
    auto ops = vr_operands(s, g, i, b);
    if (!ops) return std::nullopt;
    VRange x = ops->first, y = ops->second;
    if (vr_same(x, vr_top()) || vr_same(y, vr_top())) return std::nullopt;
    bool one = x.lo == x.hi && y.lo == y.hi && x.lo == y.lo;
    bool apart = x.hi < y.lo || x.lo > y.hi;
    switch (i.opcode) {
        case Opcode::Lt:
            if (x.hi < y.lo) return 1;
            if (x.lo >= y.hi) return 0;
            return std::nullopt;
        case Opcode::Ge:
            if (x.lo >= y.hi) return 1;
            if (x.hi < y.lo) return 0;
            return std::nullopt;
        case Opcode::Le:
            if (x.hi <= y.lo) return 1;
            if (x.lo > y.hi) return 0;
            return std::nullopt;
        case Opcode::Gt:
            if (x.lo > y.hi) return 1;
            if (x.hi <= y.lo) return 0;
            return std::nullopt;
        case Opcode::Eq:
            if (one) return 1;
            if (apart) return 0;
            return std::nullopt;
        case Opcode::Ne:
            if (apart) return 1;
            if (one) return 0;
            return std::nullopt;
        default: return std::nullopt;
    }
}

// A comparison of ints counts too: without a branch or a check it may
// still be decided.
bool worth_a_look(const Func& g, bool cmp, bool chars, bool sized) {
    auto word = [&](int64_t v) { return v >= 0 && (g.vals[v].tag == TyTag::Int || g.vals[v].is_sized()); };
    for (const Block& b : g.blocks) {
        if (b.term.kind == TermKind::Branch) return true;
        for (const Inst& i : b.insts)
            if (i.site >= 0 || i.opcode == Opcode::Div || i.opcode == Opcode::Rem || (cmp && int_pair(g, i, chars)) ||
                (cmp && sized && i.n == 2 && int_rel(i.opcode) != Rel::None && word(i.a) && word(i.b)))
                return true;
    }
    return false;
}

Tables tables_of(const Func& g, VrState& s) {
    size_t nb = g.blocks.size();
    Tables t;
    t.where.assign(g.vals.size(), -1);
    t.at.assign(g.vals.size(), -1);
    t.preds.assign(nb, 0);
    t.in_p.resize(nb);
    t.in_e.resize(nb);
    s.edge.resize(nb);
    for (size_t b = 0; b < nb; ++b) {
        const Block& blk = g.blocks[b];
        for (size_t k = 0; k < blk.insts.size(); ++k)
            if (blk.insts[k].dst >= 0) {
                t.where[blk.insts[k].dst] = int64_t(b);
                t.at[blk.insts[k].dst] = int64_t(k);
            }
        s.edge[b].resize(blk.term.targets.size());
        for (size_t e = 0; e < blk.term.targets.size(); ++e) {
            int64_t to = blk.term.targets[e];
            t.preds[to] += 1;
            t.in_p[to].push_back(int64_t(b));
            t.in_e[to].push_back(int64_t(e));
        }
    }
    return t;
}

void branch_facts(const Func& g, const Tables& t, VrState& s) {
    for (size_t b = 0; b < g.blocks.size(); ++b) {
        const Term& term = g.blocks[b].term;
        if (term.kind != TermKind::Branch || term.cond < 0 || term.targets.size() != 2) continue;
        int64_t c = term.cond;
        if (t.where[c] < 0) continue;
        const Inst& d = g.blocks[t.where[c]].insts[t.at[c]];
        if (!int_pair(g, d, s.chars)) continue;
        for (int64_t e = 0; e < 2; ++e) {
            Opcode op = e == 0 ? d.opcode : vr_negated(d.opcode);
            if (op == Opcode::Ne) continue;
            int64_t to = term.targets[e];
            VrFact one{to, d.a, op, d.b};
            VrFact two{to, d.b, vr_swap_op(op), d.a};
            s.edge[b][e].push_back(one);
            s.edge[b][e].push_back(two);
            if (t.preds[to] == 1 && to != 0) {
                s.facts[one.v].push_back(one);
                s.facts[two.v].push_back(two);
            }
        }
    }
}

// One visit of block b's parameters: true when one changed.
bool join_params(const Func& g, const Tables& t, const std::vector<bool>& reached, Ids& grew, VrState& s,
                 int64_t b) {
    bool changed = false;
    const Ids& params = g.blocks[b].params;
    for (size_t j = 0; j < params.size(); ++j) {
        int64_t prm = params[j];
        std::optional<VRange> join;
        for (size_t x = 0; x < t.in_p[b].size(); ++x) {
            int64_t p = t.in_p[b][x], e = t.in_e[b][x];
            if (!reached[p]) continue;
            const Ids& args = g.blocks[p].term.args[e];
            if (args.size() < j + 1) continue;
            int64_t v = args[j];
            if (!s.has[v]) continue;
            VRange r = vr_on_edge(s, v, p, e);
            if (!join) join = r;
            else join = VRange{std::min(join->lo, r.lo), std::max(join->hi, r.hi)};
        }
        if (!join) continue;
        if (!s.has[prm]) {
            vr_set(s, prm, *join);
            changed = true;
            continue;
        }
        VRange old = s.r[prm];
        VRange nr{std::min(join->lo, old.lo), std::max(join->hi, old.hi)};
        if (vr_same(nr, old)) continue;
        grew[prm] += 1;
        if (grew[prm] > VR_WIDEN) {
            if (nr.lo != old.lo) nr.lo = VR_MIN;
            if (nr.hi != old.hi) nr.hi = VR_MAX;
        }
        vr_set(s, prm, nr);
        changed = true;
    }
    return changed;
}

// The fixed point; false when it did not settle within the limit.
bool settle(const Func& g, const Tables& t, const Ids& order, std::vector<bool>& reached, VrState& s) {
    int64_t nparams = 0;
    for (const Block& b : g.blocks) nparams += int64_t(b.params.size());
    int64_t limit = std::min(8 + (VR_WIDEN + 3) * nparams, VR_ROUNDS);
    Ids grew(g.vals.size(), 0);
    reached[0] = true;
    for (int64_t p : g.blocks[0].params) vr_set(s, p, s.r[p]);
    // What the calls pass; an edge back into the entry would pass more.
    for (size_t j = 0; t.preds[0] == 0 && j < g.nonneg_params.size() && j < g.params.size(); ++j)
        if (g.nonneg_params[j]) vr_set(s, g.params[j], {0, VR_MAX});
    int64_t rounds = 0;
    bool changed = true;
    while (changed) {
        changed = false;
        if (++rounds > limit) return false;
        for (int64_t b : order) {
            if (b != 0) {
                bool any = false;
                for (int64_t p : t.in_p[b]) any = any || reached[p];
                if (!any) continue;
                if (!reached[b]) {
                    reached[b] = true;
                    changed = true;
                }
                if (join_params(g, t, reached, grew, s, b)) changed = true;
            }
            for (const Inst& i : g.blocks[b].insts) {
                if (i.dst < 0) continue;
                VRange r = vr_eval(s, g, i, b);
                if (!s.has[i.dst] || !vr_same(r, s.r[i.dst])) {
                    vr_set(s, i.dst, r);
                    changed = true;
                }
            }
        }
    }
    return true;
}

bool can_drop_site(const Inst& i, const VRange& a, const VRange& b) {
    switch (i.opcode) {
        case Opcode::Add:
        case Opcode::Sub:
        case Opcode::Mul:
        case Opcode::Div:
        case Opcode::Rem: return vr_arith(i.opcode, a, b).safe;
        case Opcode::Neg: return a.lo > VR_MIN;
        case Opcode::Shl:
        case Opcode::Shr: return vr_shift_ok(b);
        default: return false;
    }
}

// The ranges at their fixed point; `ok` false when it did not settle.
struct Settled {
    VrState s;
    Tables t;
    Ids order;
    std::vector<bool> reached;
    bool ok = false;

    Settled(const Settled&) = delete;  // s.tables points into t
    Settled(const Func& g, const Doms& dom, bool chars, bool held, bool sized = false,
            const std::vector<std::pair<int64_t, VRange>>& lists = {}) {
        size_t n = g.vals.size();
        s.r.assign(n, vr_top());
        s.has.assign(n, false);
        s.doms = &dom;
        s.chars = chars;
        s.held_products = held;
        s.sized = sized;
        s.facts.resize(n);
        s.nn_data.assign(n, false);
        for (size_t j = 0; j < g.nonneg_elems.size() && j < g.params.size(); ++j)
            if (g.nonneg_elems[j])
                for (const Block& b : g.blocks)
                    for (const Inst& i : b.insts)
                        if (i.opcode == Opcode::Data && i.arg(0) == g.params[j] && i.dst >= 0) s.nn_data[size_t(i.dst)] = true;
        s.elem_has.assign(n, false);
        s.elem_r.assign(n, vr_top());
        s.elem_of.assign(n, -1);
        for (size_t j = 0; j < g.elem_ranges.size() && j < g.params.size(); ++j) {
            auto [lo, hi] = g.elem_ranges[j];
            int64_t p = g.params[j];
            if (lo > hi || g.vals[size_t(p)].tag != TyTag::List || g.vals[size_t(p)].ts.size() != 1) continue;
            auto mark = [&](int64_t v) {
                s.elem_has[size_t(v)] = true;
                s.elem_r[size_t(v)] = {lo, hi};
                s.elem_of[size_t(v)] = p;
            };
            mark(p);
            for (const Block& b : g.blocks)
                for (const Inst& i : b.insts)
                    if (i.opcode == Opcode::Data && i.arg(0) == p && i.dst >= 0) mark(i.dst);
        }
        for (const auto& [l, r] : lists) {
            if (l < 0 || size_t(l) >= n || g.vals[size_t(l)].tag != TyTag::List || g.vals[size_t(l)].ts.size() != 1)
                continue;
            auto mark = [&](int64_t v) {
                s.elem_has[size_t(v)] = true;
                s.elem_r[size_t(v)] = r;
                s.elem_of[size_t(v)] = l;
            };
            mark(l);
            for (const Block& b : g.blocks)
                for (const Inst& i : b.insts)
                    if (i.opcode == Opcode::Data && i.arg(0) == l && i.dst >= 0) mark(i.dst);
        }
        t = tables_of(g, s);
        s.tables = &t;
        branch_facts(g, t, s);
        fact_trees(s);
        order = rpo(g);
        reached.assign(g.blocks.size(), false);
        ok = settle(g, t, order, reached, s);
    }
};

}  // namespace

std::vector<VRange> value_ranges(const Func& g, const Doms& dom, bool chars) { return value_ranges(g, dom, chars, {}); }

std::vector<VRange> value_ranges(const Func& g, const Doms& dom, bool chars,
                                 const std::vector<std::pair<int64_t, VRange>>& lists) {
    if (g.blocks.empty()) return {};
    Settled st(g, dom, chars, true, false, lists);
    if (!st.ok) return {};
    for (size_t v = 0; v < g.vals.size(); ++v)
        if (!st.s.has[v]) st.s.r[v] = vr_top();
    return st.s.r;
}

void apply_ranges(Func& g, const Doms& dom, const OptSwitches& sw, const std::vector<std::pair<int64_t, VRange>>& lists) {
    bool nocmp = sw.off("vrcmp");
    bool chars = sw.on("vrchar");
    bool sized = sw.on("vrsized");
    bool bytes = sized && sw.on("vru8");
    if (sw.off("vrange") || g.blocks.empty() || !worth_a_look(g, !nocmp, chars, sized)) return;
    Settled st(g, dom, chars, false, sized, lists);
    st.s.bytes = bytes;
    if (!st.ok) return;
    VrState& s = st.s;
    const Tables& t = st.t;
    const Ids& order = st.order;
    const std::vector<bool>& reached = st.reached;

    bool rt = text::starts_with(g.name, "rt.");
    auto const_of = [&](int64_t v) -> std::optional<int64_t> {
        if (v < 0 || t.where[v] < 0) return std::nullopt;
        const Inst& d = g.blocks[t.where[v]].insts[t.at[v]];
        if (d.opcode != Opcode::Const) return std::nullopt;
        return d.imm;
    };
    for (int64_t b : order) {
        if (!reached[b]) continue;
        std::vector<Inst>& insts = g.blocks[b].insts;
        for (size_t k = 0; k < insts.size(); ++k) {
            Inst& i = insts[k];
            VRange a = vr_at(s, i.arg(0), b), c = vr_at(s, i.arg(1), b);
            if (i.site >= 0 && can_drop_site(i, a, c)) {
                i.site = -1;
                if ((i.opcode == Opcode::Add || i.opcode == Opcode::Mul) && i.name.empty()) i.name = "nw";
            }
            if (!nocmp && i.dst >= 0) {
                if (auto d = vr_decide(s, g, i, b)) {
                    i = packed(i.dst, Opcode::Const, {}, *d, 0.0, "", -1);
                    continue;
                }
            }
            if (rt || (i.opcode != Opcode::Div && i.opcode != Opcode::Rem) || !i.name.empty()) continue;
            auto d = const_of(i.b);
            if (!d || a.lo < 0) continue;
            if (vr_pow2(*d)) i.name = "nn";
            else if (*d >= 3) i.name = "nnm";
        }
    }
}

}  // namespace zyl::mir
