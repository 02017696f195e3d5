// Bounds checks that the branches before them already imply, in loops that
// are not counted (a `while` that walks a heap, a search that halves): a
// check `bounds x, n` goes when 0 <= x < n follows from the tests that lead
// to it, from how x and n are computed and, for a block parameter, from
// every value passed to it. A loop's own parameter is assumed to hold the
// bound while its back edges are read: an induction over the loop's trips.
#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/bounds/ranges.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

constexpr int WB_DEPTH = 16;
constexpr int WB_STEPS = 4000;
constexpr int WB_NEST = 3;
constexpr int64_t WB_OFF = int64_t{1} << 40;
constexpr int64_t WB_MIN = INT64_MIN;
constexpr int64_t WB_MAX = INT64_MAX;
constexpr int64_t WB_LEN_MAX = (int64_t{1} << 48) - 1;

// One side of a comparison: a value, or the constant k when v < 0.
struct Side {
    int64_t v = -1;
    int64_t k = 0;
};

Side val(int64_t v) { return Side{v, 0}; }
Side num(int64_t k) { return Side{-1, k}; }
bool same(const Side& a, const Side& b) { return a.v == b.v && (a.v >= 0 || a.k == b.k); }

// x + off <= y from block blk on (or on one edge).
struct Fact {
    int64_t blk = -1;
    int64_t x = -1;
    int64_t off = 0;
    int64_t y = -1;
};

// x != y from block blk on.
struct Apart {
    int64_t blk = -1;
    int64_t x = -1;
    int64_t y = -1;
};

// a + off <= b, taken as true while the parameter it is about is proven.
struct Goal {
    Side a;
    Side b;
    int64_t off = 0;
};

// Where a goal is asked: in block blk, or at the end of block p on its
// edge e when p >= 0.
struct At {
    int64_t blk = -1;
    int64_t p = -1;
    int64_t e = -1;
};

bool is_cmp(Opcode op) {
    return op == Opcode::Lt || op == Opcode::Le || op == Opcode::Gt || op == Opcode::Ge || op == Opcode::Eq ||
           op == Opcode::Ne;
}

class Prover {
public:
    Prover(const Func& f, const OptSwitches& sw) : f_(f), sw_(sw), defs_(defs_of(f)), doms_(dominators(f)) {
        size_t nb = f.blocks.size();
        in_.resize(nb);
        edge_.resize(nb);
        for (size_t b = 0; b < nb; ++b) {
            const Term& t = f.blocks[b].term;
            edge_[b].resize(t.targets.size());
            for (size_t e = 0; e < t.targets.size(); ++e) in_[t.targets[e]].push_back({int64_t(b), int64_t(e)});
        }
        for (size_t b = 0; b < nb; ++b) branch_facts(int64_t(b));
        if (!sw_.off("lenafter"))
            for (size_t b = 0; b < nb; ++b) read_facts(int64_t(b));
        settle_nonneg();
    }

    // 0 <= x < n where the check sits.
    bool in_range(int64_t x, int64_t n, int64_t blk) {
        At at{blk, -1, -1};
        steps_ = 0;
        failed_.clear();
        if (!le(num(0), val(x), 0, at, 0)) return false;
        steps_ = 0;
        failed_.clear();
        return le(val(x), val(n), 1, at, 0);
    }

private:
    const Func& f_;
    const OptSwitches& sw_;
    std::vector<Def> defs_;
    Doms doms_;
    std::vector<std::vector<std::pair<int64_t, int64_t>>> in_;
    std::vector<std::vector<std::vector<Fact>>> edge_;
    std::vector<Fact> facts_;
    // i + 1 <= n for a length n read right after a checked `get l, i`:
    // true wherever n is, so only a goal about n reads them.
    std::vector<Fact> lens_;
    std::vector<Apart> aparts_;
    std::vector<Goal> assumed_;
    std::set<std::array<int64_t, 8>> failed_, open_;
    int steps_ = 0;

    std::vector<bool> nonneg_;

    bool is_int(int64_t v) const { return v >= 0 && f_.vals.at(v).tag == TyTag::Int; }

    // Never negative wherever it is defined: what the instruction gives
    // from operands that are not, and a parameter when every edge passes
    // such a value, from all parameters assumed so and the ones that fail
    // taken out until none does.
    bool nonneg_now(const Inst& i) const {
        auto nn = [&](int64_t v) { return v >= 0 && nonneg_[v]; };
        auto konst = [&](int64_t v, int64_t lo) {
            Side s = norm(val(v));
            return s.v < 0 && s.k >= lo;
        };
        switch (i.opcode) {
            case Opcode::Const: return i.imm >= 0;
            case Opcode::Copy: return nn(i.a);
            case Opcode::Len:
            case Opcode::Cap: return true;
            case Opcode::Add:
            case Opcode::Mul: return i.n == 2 && (i.site >= 0 || i.name == "nw") && nn(i.a) && nn(i.b);
            case Opcode::Shr: return i.n == 2 && nn(i.a) && konst(i.b, 0);
            case Opcode::Div: return i.n == 2 && nn(i.a) && konst(i.b, 1);
            case Opcode::Rem: return i.n == 2 && nn(i.a);
            case Opcode::Band: return i.n == 2 && (nn(i.a) || nn(i.b));
            default: return false;
        }
    }

    void settle_nonneg() {
        nonneg_.assign(f_.vals.size(), false);
        for (size_t b = 1; b < f_.blocks.size(); ++b)
            if (!in_[b].empty())
                for (int64_t p : f_.blocks[b].params)
                    if (is_int(p)) nonneg_[p] = true;
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t b = 0; b < f_.blocks.size(); ++b) {
                for (const Inst& i : f_.blocks[b].insts)
                    if (i.dst >= 0 && is_int(i.dst) && nonneg_[i.dst] != nonneg_now(i)) {
                        nonneg_[i.dst] = !nonneg_[i.dst];
                        changed = true;
                    }
                const Ids& ps = f_.blocks[b].params;
                for (size_t j = 0; b > 0 && j < ps.size(); ++j) {
                    if (!nonneg_[ps[j]]) continue;
                    for (const auto& [p, e] : in_[b]) {
                        const Ids& args = f_.blocks[p].term.args.at(e);
                        if (j < args.size() && args[j] >= 0 && nonneg_[args[j]]) continue;
                        nonneg_[ps[j]] = false;
                        changed = true;
                        break;
                    }
                }
            }
        }
    }

    const Inst* def(int64_t v) const {
        if (v < 0 || size_t(v) >= defs_.size()) return nullptr;
        const Def& d = defs_[v];
        if (d.block < 0 || d.at < 0) return nullptr;
        return &f_.blocks.at(d.block).insts.at(d.at);
    }

    Side norm(Side s) const {
        if (s.v < 0) return s;
        const Inst* i = def(s.v);
        if (i && i->opcode == Opcode::Const && is_int(s.v)) return num(i->imm);
        return s;
    }

    // v = z + c, checked, with a small constant c.
    bool checked_sum(int64_t v, int64_t& z, int64_t& c) const {
        const Inst* i = def(v);
        if (!i || i->site < 0 || i->n != 2 || (i->opcode != Opcode::Add && i->opcode != Opcode::Sub)) return false;
        Side r = norm(val(i->b)), l = norm(val(i->a));
        if (r.v < 0) {
            z = i->a;
            c = i->opcode == Opcode::Add ? r.k : -r.k;
        } else if (l.v < 0 && i->opcode == Opcode::Add) {
            z = i->b;
            c = l.k;
        } else {
            return false;
        }
        return c > -WB_OFF && c < WB_OFF && is_int(z);
    }

    void branch_facts(int64_t b) {
        const Term& t = f_.blocks[b].term;
        if (t.kind != TermKind::Branch || t.targets.size() != 2) return;
        const Inst* c = def(t.cond);
        if (!c || !is_cmp(c->opcode) || c->n != 2 || !is_int(c->a) || !is_int(c->b)) return;
        for (int64_t e = 0; e < 2; ++e) {
            Opcode op = e == 0 ? c->opcode : vr_negated(c->opcode);
            int64_t to = t.targets[e];
            bool region = to != 0 && in_[to].size() == 1;
            std::vector<Fact> fs;
            switch (op) {
                case Opcode::Lt: fs.push_back({to, c->a, 1, c->b}); break;
                case Opcode::Le: fs.push_back({to, c->a, 0, c->b}); break;
                case Opcode::Gt: fs.push_back({to, c->b, 1, c->a}); break;
                case Opcode::Ge: fs.push_back({to, c->b, 0, c->a}); break;
                case Opcode::Eq:
                    fs.push_back({to, c->a, 0, c->b});
                    fs.push_back({to, c->b, 0, c->a});
                    break;
                default:
                    if (region) aparts_.push_back({to, c->a, c->b});
                    break;
            }
            // A side that is a checked sum with a constant says the same of
            // its other operand: `i + 1 < n` bounds i too.
            size_t given = fs.size();
            for (size_t k = 0; k < given; ++k) {
                Fact ft = fs[k];
                int64_t z = -1, c = 0;
                if (checked_sum(ft.x, z, c)) fs.push_back({ft.blk, z, ft.off + c, ft.y});
                if (checked_sum(ft.y, z, c)) fs.push_back({ft.blk, ft.x, ft.off - c, z});
            }
            for (const Fact& ft : fs) {
                edge_[b][e].push_back(ft);
                if (region) facts_.push_back(ft);
            }
        }
    }

    // A checked read of list l at i, then `n = len l` with nothing between
    // that may change a length (a call, a store): i < n.
    void read_facts(int64_t b) {
        const std::vector<Inst>& is = f_.blocks[b].insts;
        for (size_t k = 0; k < is.size(); ++k) {
            const Inst& g = is[k];
            if (g.opcode != Opcode::Get || g.site < 0 || g.argc() != 2 || !is_int(g.b)) continue;
            for (size_t j = k + 1; j < is.size(); ++j) {
                const Inst& i = is[j];
                if (i.opcode == Opcode::Len && i.a == g.a && i.dst >= 0) {
                    lens_.push_back({b, g.b, 1, i.dst});
                    break;
                }
                if (i.opcode == Opcode::Call || i.opcode == Opcode::Icall || i.opcode == Opcode::Prim ||
                    i.opcode == Opcode::Store || i.opcode == Opcode::Stx || i.opcode == Opcode::Set)
                    break;
            }
        }
    }

    bool holds_at(int64_t region, const At& at) const { return doms_.has(at.p >= 0 ? at.p : at.blk, region); }

    using Key = std::array<int64_t, 8>;

    // A goal already being proven, asked again below itself, fails there; a
    // goal that failed fails again: neither keeps a proof from being sound.
    bool le(Side a, Side b, int64_t off, const At& at, int depth) {
        a = norm(a);
        b = norm(b);
        Key key{a.v, a.v < 0 ? a.k : 0, b.v, b.v < 0 ? b.k : 0, off, at.blk, at.p, at.e};
        if (failed_.count(key) || open_.count(key)) return false;
        open_.insert(key);
        bool ok = le_raw(a, b, off, at, depth);
        open_.erase(key);
        if (!ok) failed_.insert(key);
        return ok;
    }

    // a + off <= b.
    bool le_raw(Side a, Side b, int64_t off, const At& at, int depth) {
        if (++steps_ > WB_STEPS || depth > WB_DEPTH || off > WB_OFF || off < -WB_OFF) return false;
        a = norm(a);
        b = norm(b);
        if (a.v < 0 && b.v < 0) return static_cast<__int128>(a.k) + off <= b.k;
        if (a.v >= 0 && a.v == b.v) return off <= 0;
        if ((a.v >= 0 && !is_int(a.v)) || (b.v >= 0 && !is_int(b.v))) return false;
        if (a.v < 0 && b.v >= 0 && static_cast<__int128>(a.k) + off <= 0 && nonneg_[b.v]) return true;
        for (const Goal& g : assumed_)
            if (same(g.a, a) && same(g.b, b) && off <= g.off) return true;
        auto use = [&](const Fact& ft) {
            if (a.v >= 0 && ft.x == a.v && le(val(ft.y), b, off - ft.off, at, depth + 1)) return true;
            return b.v >= 0 && ft.y == b.v && le(a, val(ft.x), off - ft.off, at, depth + 1);
        };
        for (const Fact& ft : facts_)
            if (holds_at(ft.blk, at) && use(ft)) return true;
        if (at.p >= 0)
            for (const Fact& ft : edge_[at.p][at.e])
                if (use(ft)) return true;
        for (const Fact& ft : lens_)
            if (b.v >= 0 && ft.y == b.v && le(a, val(ft.x), off - ft.off, at, depth + 1)) return true;
        // x != y with x <= y shown gives x + 1 <= y.
        for (const Apart& ap : aparts_) {
            if (a.v < 0 || b.v < 0 || !holds_at(ap.blk, at)) continue;
            for (int side = 0; side < 2; ++side) {
                int64_t x = side == 0 ? ap.x : ap.y, y = side == 0 ? ap.y : ap.x;
                if (a.v == x && le(val(x), val(y), 0, at, depth + 1) && le(val(y), b, off - 1, at, depth + 1))
                    return true;
                if (b.v == y && le(val(x), val(y), 0, at, depth + 1) && le(a, val(x), off - 1, at, depth + 1))
                    return true;
            }
        }
        if (a.v >= 0 && from_left(a.v, b, off, at, depth)) return true;
        return b.v >= 0 && from_right(a, b.v, off, at, depth);
    }

    // The constant operand of x op c, with the other operand.
    bool const_operand(const Inst& i, bool either, int64_t& other, int64_t& k) const {
        Side r = norm(val(i.b));
        if (r.v < 0) {
            other = i.a;
            k = r.k;
            return true;
        }
        Side l = norm(val(i.a));
        if (either && l.v < 0) {
            other = i.b;
            k = l.k;
            return true;
        }
        return false;
    }

    // x + c computed without wrapping: checked, or x far enough from the ends.
    bool exact_add(const Inst& i, int64_t x, int64_t c, const At& at, int depth) {
        if (i.site >= 0) return true;
        if (text::starts_with(f_.name, "rt.") || c == WB_MIN) return false;
        if (c >= 0) return le(val(x), num(WB_MAX - c), 0, at, depth + 1);
        return le(num(WB_MIN - c), val(x), 0, at, depth + 1);
    }

    bool nonneg(int64_t v, const At& at, int depth) {
        return (v >= 0 && nonneg_[v]) || le(num(0), val(v), 0, at, depth + 1);
    }

    // a + off <= b from what a is.
    bool from_left(int64_t av, const Side& b, int64_t off, const At& at, int depth) {
        const Inst* i = def(av);
        if (!i) return param(av, val(av), b, off, at, depth, true);
        int64_t x = -1, c = 0;
        switch (i->opcode) {
            case Opcode::Copy: return le(val(i->a), b, off, at, depth + 1);
            case Opcode::Add:
                if (i->n == 2 && const_operand(*i, true, x, c) && exact_add(*i, x, c, at, depth))
                    return le(val(x), b, off + c, at, depth + 1);
                return false;
            case Opcode::Sub:
                if (i->n == 2 && const_operand(*i, false, x, c) && c != WB_MIN && exact_add(*i, x, -c, at, depth))
                    return le(val(x), b, off - c, at, depth + 1);
                return false;
            case Opcode::Shr:
            case Opcode::Div:
                // Of a value that is not negative: at most that value.
                if (i->n == 2 && const_operand(*i, false, x, c) && c >= (i->opcode == Opcode::Div ? 1 : 0))
                    return nonneg(x, at, depth) && le(val(x), b, off, at, depth + 1);
                return false;
            case Opcode::Rem:
                // x % y for x >= 0 and y >= 1 lies below y.
                return i->n == 2 && nonneg(i->a, at, depth) && le(num(1), val(i->b), 0, at, depth + 1) &&
                       le(val(i->b), b, off - 1, at, depth + 1);
            case Opcode::Band:
                if (i->n == 2 && const_operand(*i, true, x, c) && c >= 0) return le(num(c), b, off, at, depth + 1);
                return false;
            // As the value ranges take a length: below 2^48.
            case Opcode::Len:
            case Opcode::Cap: return le(num(WB_LEN_MAX), b, off, at, depth + 1);
            default: return false;
        }
    }

    // a + off <= b from what b is.
    bool from_right(const Side& a, int64_t bv, int64_t off, const At& at, int depth) {
        const Inst* i = def(bv);
        if (!i) return param(bv, a, val(bv), off, at, depth, false);
        int64_t y = -1, c = 0;
        switch (i->opcode) {
            case Opcode::Copy: return le(a, val(i->a), off, at, depth + 1);
            case Opcode::Add:
                if (i->n == 2 && const_operand(*i, true, y, c) && exact_add(*i, y, c, at, depth))
                    return le(a, val(y), off - c, at, depth + 1);
                return false;
            case Opcode::Sub:
                if (i->n == 2 && const_operand(*i, false, y, c) && c != WB_MIN && exact_add(*i, y, -c, at, depth))
                    return le(a, val(y), off + c, at, depth + 1);
                return false;
            case Opcode::Len:
            case Opcode::Cap: return le(a, num(0), off, at, depth + 1);
            case Opcode::Mul:
                // c * y for c >= 1 and y >= 0, checked: at least y.
                if (i->n == 2 && i->site >= 0 && const_operand(*i, true, y, c) && c >= 1)
                    return nonneg(y, at, depth) && le(a, val(y), off, at, depth + 1);
                return false;
            case Opcode::Shr:
            case Opcode::Div:
                if (i->n == 2 && const_operand(*i, false, y, c) && c >= (i->opcode == Opcode::Div ? 1 : 0))
                    return nonneg(y, at, depth) && le(a, num(0), off, at, depth + 1);
                return false;
            case Opcode::Rem: return i->n == 2 && nonneg(i->a, at, depth) && le(a, num(0), off, at, depth + 1);
            case Opcode::Band:
                if (i->n == 2 && const_operand(*i, true, y, c) && c >= 0) return le(a, num(0), off, at, depth + 1);
                return false;
            default: return false;
        }
    }

    // Whether block `from` reaches `to` along a path that avoids `skip`.
    bool reaches_avoiding(int64_t from, int64_t to, int64_t skip) const {
        std::vector<bool> seen(f_.blocks.size(), false);
        std::vector<int64_t> work;
        for (int64_t t : f_.blocks[from].term.targets) work.push_back(t);
        while (!work.empty()) {
            int64_t b = work.back();
            work.pop_back();
            if (b == skip || seen[b]) continue;
            if (b == to) return true;
            seen[b] = true;
            for (int64_t t : f_.blocks[b].term.targets) work.push_back(t);
        }
        return false;
    }

    // A value that the parameter p (of block q) cannot hold where the goal
    // is asked: what an edge into q passes is that very value there, since
    // its definition comes before q and runs again only through q.
    bool excludable(int64_t x, int64_t q, const At& at) const {
        const Def& d = defs_.at(x);
        if (d.block < 0 || d.block == q || !doms_.has(q, d.block)) return false;
        return !reaches_avoiding(d.block, at.p >= 0 ? at.p : at.blk, q);
    }

    struct Leaf {
        int64_t v;
        int64_t p;
        int64_t e;
    };

    // The values the edges into p's block pass for it, through the
    // parameters of blocks without a loop back into them when some are
    // excluded; false when a parameter is not one of the block's.
    bool leaves_of(int64_t pv, const std::vector<int64_t>& excl, const At& at, int nest, std::vector<Leaf>& out) {
        int64_t q = defs_.at(pv).block;
        const Ids& ps = f_.blocks.at(q).params;
        auto it = std::find(ps.begin(), ps.end(), pv);
        if (it == ps.end()) return false;
        size_t j = size_t(it - ps.begin());
        for (const auto& [p, e] : in_.at(q)) {
            const Ids& args = f_.blocks[p].term.args.at(e);
            if (j >= args.size()) return false;
            int64_t v = args[j];
            if (std::find(excl.begin(), excl.end(), v) != excl.end()) continue;
            const Def& d = v >= 0 ? defs_.at(v) : Def{};
            bool deeper = !excl.empty() && nest < WB_NEST && d.block >= 0 && d.at < 0 && d.block != q &&
                          d.block != 0 && is_int(v);
            for (int64_t x : excl) deeper = deeper && excludable(x, d.block, at);
            if (deeper) {
                if (!leaves_of(v, excl, at, nest + 1, out)) return false;
            } else {
                out.push_back({v, p, e});
            }
        }
        return true;
    }

    // The goal about a block parameter pv, from every edge into its block.
    bool param(int64_t pv, const Side& a, const Side& b, int64_t off, const At& at, int depth, bool left) {
        const Def& d = defs_.at(pv);
        int64_t q = d.block;
        if (q <= 0 || in_.at(q).empty()) return false;
        // The other side must be fixed for the whole of the induction.
        const Side& other = left ? b : a;
        if (other.v >= 0) {
            int64_t ob = defs_.at(other.v).block;
            if (ob < 0 || ob == q || !doms_.has(q, ob)) return false;
        }
        std::vector<int64_t> excl;
        for (const Apart& ap : aparts_) {
            if (a.v < 0 || b.v < 0 || !holds_at(ap.blk, at)) continue;
            int64_t x = ap.x == pv ? ap.y : ap.y == pv ? ap.x : -1;
            if (x >= 0 && excludable(x, q, at)) excl.push_back(x);
        }
        std::vector<Leaf> leaves;
        if (!leaves_of(pv, excl, at, 0, leaves)) return false;
        // An earlier value of the parameter may have been an excluded one:
        // with exclusions the goal holds for this value only, no induction.
        bool induct = excl.empty();
        if (induct) assumed_.push_back(Goal{a, b, off});
        bool ok = true;
        for (const Leaf& l : leaves) {
            At on{l.p, l.p, l.e};
            ok = left ? le(val(l.v), b, off, on, depth + 1) : le(a, val(l.v), off, on, depth + 1);
            if (!ok) break;
        }
        if (induct) assumed_.pop_back();
        return ok;
    }
};

bool has_bounds(const Func& f) {
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Bounds) return true;
    return false;
}

}  // namespace

void drop_implied_bounds(Func& f, const OptSwitches& sw) {
    if (f.blocks.empty() || !has_bounds(f)) return;
    Prover pr(f, sw);
    std::vector<std::vector<bool>> gone(f.blocks.size());
    bool any = false;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const std::vector<Inst>& is = f.blocks[b].insts;
        gone[b].assign(is.size(), false);
        for (size_t k = 0; k < is.size(); ++k) {
            const Inst& i = is[k];
            if (i.opcode != Opcode::Bounds || i.n != 2) continue;
            if (pr.in_range(i.a, i.b, int64_t(b))) gone[b][k] = any = true;
        }
    }
    if (!any) return;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        std::vector<Inst> kept;
        for (size_t k = 0; k < f.blocks[b].insts.size(); ++k)
            if (!gone[b][k]) kept.push_back(f.blocks[b].insts[k]);
        f.blocks[b].insts = std::move(kept);
    }
}

void while_bounds_step(Func& f, Pipe& p) {
    if (p.sw.off("whilebounds") || text::starts_with(f.name, "rt.")) return;
    drop_implied_bounds(f, p.sw);
}

}  // namespace zyl::mir
