// Loop versioning: a chain of guard tests before a counted loop, and a copy
// of the loop without the checks the guards make redundant. A failing test
// enters the loop as it was, so every trap keeps its text and its place.
#include <algorithm>

#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"
#include "mir/opt/bounds/version_state.hpp"

namespace zyl::mir {

namespace vers {

// Names an instruction by block and index, so the third instruction of block 4 is "4:2". scan and
// reserved fill their position sets with these keys and copy_of looks them up again, so they hold
// only while the loop's blocks in `f` keep their instructions in place.
std::string k_of(int64_t b, int64_t k) { return std::to_string(b) + ":" + std::to_string(k); }

// An id without an entry stands for itself, which lets a value defined outside the loop pass
// through the copy's renaming unchanged.
int64_t mapped(const std::map<int64_t, int64_t>& m, int64_t v) {
    auto it = m.find(v);
    return it == m.end() ? v : it->second;
}

// An id that is out of range or has no defining block counts as not in the loop. `fixed` refuses
// such an id as well, so a false answer here does not make a value fixed.
bool State::inl(int64_t v) const {
    int64_t b = v >= 0 && v < int64_t(defs.size()) ? defs[v].block : -1;
    return b >= 0 && lp.member.at(b);
}

// True for a value that stays the same for the whole run of the loop. A hoisted read counts
// although its definition sits inside, because its list and index are fixed and the loop does not
// write the list. The answer can turn from false to true while `hoisted` is still adding reads.
bool State::fixed(int64_t v) const {
    if (v < 0 || v >= int64_t(defs.size()) || defs[v].block < 0) return false;
    return !lp.member.at(defs[v].block) || hidx.count(v) > 0;
}

// A length fact is usable only in a block that the fact's own block dominates. Without `dom`,
// which `version` sets only when it takes facts in, there is no answer at all.
std::optional<int64_t> State::known_at(int64_t x, int64_t b) const {
    auto k = known.find(x);
    if (k == known.end() || !dom) return std::nullopt;
    int64_t from = k->second.from;
    if (from < 0 || from >= int64_t(f.blocks.size()) || dom->pre_of.at(from) < 0 || !dom->has(b, from))
        return std::nullopt;
    return k->second.n;
}

// For a hoisted read this is the value emitted in the guard chain, and it is -1 until guards_of
// has filled it in. Other ids come back unchanged.
int64_t State::fresh_of(int64_t v) const {
    auto it = hidx.find(v);
    return it == hidx.end() ? v : hoists[it->second].fresh;
}

namespace {

bool list_val(const State& s, int64_t v) { return v >= 0 && is_list(s.f.vals.at(v)); }

// The `data` a raw element store writes through, when the outer loops'
// versioning may read it so.
std::optional<Inst> data_base(const State& s, const Inst& i) {
    if (i.opcode != Opcode::Stx || i.a < 0 || s.sw.off("bceouter")) return std::nullopt;
    auto d = inst_of(s.f, s.defs, i.a);
    if (!d || d->opcode != Opcode::Data || d->a < 0 || !is_list(s.f.vals.at(d->a))) return std::nullopt;
    return d;
}

// Sorts the loop's effects on lists into two sets: `written` for lists whose elements may change,
// and `lt` for lists whose length may change. The store through a known `data` has to be tried
// before the general raw store, or one such store would mark every list in the function.
void marks(State& s) {
    size_t n = s.f.vals.size();
    s.lt.assign(n, false);
    s.written.assign(n, false);
    s.nl.assign(n, false);
    for (int64_t b : s.lp.blocks)
        for (const Inst& i : s.f.blocks.at(b).insts) {
            // A callee may do anything to a list it is given, so both its elements and its length
            // are taken as changed.
            if (i.opcode == Opcode::Call || i.opcode == Opcode::Prim || i.opcode == Opcode::Icall) {
                for (int64_t u : i.operands())
                    if (list_val(s, u)) {
                        taint(s.f, s.defs, u, s.lt);
                        taint(s.f, s.defs, u, s.written);
                    }
            } else if (i.opcode == Opcode::Set) {
                taint(s.f, s.defs, i.a, s.written);
                // Replacing an element leaves the list's own length alone, but when the elements
                // are lists, a row read later may have another length.
                if (holds_lists(s.f.vals.at(i.a))) taint(s.f, s.defs, i.a, s.lt);
            } else if (auto d = data_base(s, i)) {
                // An element store through a list's data, as a versioned
                // inner loop makes, changes no length.
                taint(s.f, s.defs, d->a, s.written);
                if (holds_lists(s.f.vals.at(d->a))) taint(s.f, s.defs, d->a, s.lt);
            } else if (i.opcode == Opcode::Stx || i.opcode == Opcode::Store || i.opcode == Opcode::Vstx) {
                // A raw store may hit any list, its header included.
                for (size_t v = 0; v < n; ++v)
                    if (is_list(s.f.vals[v])) s.written[v] = s.lt[v] = true;
            }
        }
}

// Finds the lists from outside the loop that it grows by a set number of pushes per iteration, so
// that one capacity test ahead of the loop can cover all of them. Loops with a second counter get
// no such reservation.
void reserved(State& s) {
    if (s.c.q >= 0) return;
    const Doms& doms = *s.fdoms;
    for (int64_t b : s.lp.blocks)
        for (const Inst& i : s.f.blocks.at(b).insts)
            if ((i.opcode == Opcode::Call || i.opcode == Opcode::Prim || i.opcode == Opcode::Icall) &&
                !(i.opcode == Opcode::Call && is_push(i.name)))
                for (int64_t u : i.operands())
                    if (list_val(s, u)) taint(s.f, s.defs, u, s.nl);
    Ids roomy;
    std::vector<int64_t> per;
    std::set<int64_t> bad;
    for (int64_t b : s.lp.blocks) {
        // A block that dominates every latch is not skipped by an iteration that goes round again.
        // The header is left out because it also runs on the pass that leaves the loop. A push in
        // any other block makes its list unfit, since its count per iteration is not settled.
        bool every = b != s.lp.header;
        for (int64_t l : s.lp.latches) every = every && doms.has(l, b);
        for (const Inst& i : s.f.blocks.at(b).insts) {
            if (!push_call(i) || i.n < 1 || s.inl(i.a) || s.defs.at(i.a).block < 0) continue;
            if (!every) {
                bad.insert(i.a);
                continue;
            }
            auto at = std::find(roomy.begin(), roomy.end(), i.a);
            if (at == roomy.end()) {
                roomy.push_back(i.a);
                per.push_back(0);
                at = roomy.end() - 1;
            }
            // Two pushes to the same list give 2 here, and the guard then asks for two free slots
            // per iteration.
            per[size_t(at - roomy.begin())] += 1;
        }
    }
    // `nl` holds lists handed to calls other than pushes, which could use up or change the room
    // that was tested. MAX_PER bounds the factor that guards_of multiplies by.
    for (size_t k = 0; k < roomy.size(); ++k)
        if (!bad.count(roomy[k]) && clean(s.f, s.defs, roomy[k], s.nl) && per[k] <= MAX_PER) {
            s.kept.push_back(roomy[k]);
            s.kept_per.push_back(per[k]);
        }
    // A second walk is needed because a list can still become unfit in the last block seen.
    // copy_of marks the pushes recorded here.
    for (int64_t b : s.lp.blocks) {
        const auto& is = s.f.blocks.at(b).insts;
        for (size_t k = 0; k < is.size(); ++k)
            if (push_call(is[k]) && is[k].n >= 1 && !bad.count(is[k].a) &&
                std::find(s.kept.begin(), s.kept.end(), is[k].a) != s.kept.end())
                s.room_at.insert(k_of(b, int64_t(k)));
    }
}

// Collects element reads that give the same result in each iteration, so that the guard chain can
// do them once. It repeats until nothing is added, since one hoisted read can make another fixed:
// in `c[i][k][j]` with j the counter, `c[i]` goes first and then `c[i][k]`.
void hoisted(State& s) {
    for (bool grew = true; grew;) {
        grew = false;
        for (int64_t b : s.lp.blocks) {
            if (b == s.lp.header) continue;
            for (const Inst& i : s.f.blocks.at(b).insts) {
                if (i.opcode != Opcode::Get || i.dst < 0 || s.hidx.count(i.dst) || !list_val(s, i.a)) continue;
                // The list must be absent from `written`, not just keep its length, because it is
                // the element itself that is read early.
                if (!s.fixed(i.a) || !s.fixed(i.b) || !clean(s.f, s.defs, i.a, s.written)) continue;
                // Hoists are numbered in the order found. A read qualifies only after its operands
                // do, so a hoist's operands always come before it, and guards_of can emit them in
                // this order.
                s.hidx[i.dst] = s.hoists.size();
                s.hoists.push_back(Hoist{i.dst, i.a, i.b, -1});
                grew = true;
            }
        }
    }
}

bool room_candidate(const State& s, int64_t u) {
    if (u < 0 || u >= int64_t(s.defs.size()) || s.defs[u].block < 0) return false;
    return !s.lp.member.at(s.defs[u].block) && !s.hidx.count(u) && !cst(s.f, s.defs, u);
}

// Invariants used only as offsets of counter-relative indexes: the guard's
// room test covers them, so the proof need not assume them small.
Ids room_only(const State& s) {
    // First the sums made in the loop that index a fixed list of unchanging length. Only an
    // invariant added into one of these gets a room test.
    std::set<int64_t> idx;
    for (int64_t b : s.lp.blocks) {
        if (b == s.lp.header) continue;
        for (const Inst& i : s.f.blocks.at(b).insts) {
            if ((i.opcode != Opcode::Get && i.opcode != Opcode::Set) || i.site < 0 || s.hidx.count(i.dst)) continue;
            if (!list_val(s, i.a) || !s.fixed(i.a) || !clean(s.f, s.defs, i.a, s.lt)) continue;
            auto d = inst_of(s.f, s.defs, i.b);
            if (d && d->opcode == Opcode::Add && s.inl(i.b)) idx.insert(i.b);
        }
    }
    Ids offsets;
    std::set<int64_t> other;
    int64_t ctr = s.c.q >= 0 ? s.c.q : s.c.p;
    for (int64_t b : s.lp.blocks) {
        for (const Inst& i : s.f.blocks.at(b).insts)
            for (int64_t u : i.operands()) {
                if (!room_candidate(s, u)) continue;
                // The use counts as an offset only in a sum of exactly that invariant and the
                // counter. For `xs[a + i]`, `a` qualifies. If the body also compares `a` with
                // something, that use lands in `other` and rules it out.
                bool as_off = i.dst >= 0 && idx.count(i.dst) && i.n >= 2 && i.a != i.b && (i.a == u ? i.b : i.a) == ctr;
                if (as_off) {
                    if (std::find(offsets.begin(), offsets.end(), u) == offsets.end()) offsets.push_back(u);
                } else {
                    other.insert(u);
                }
            }
        for (int64_t u : s.f.blocks.at(b).term.uses())
            if (room_candidate(s, u)) other.insert(u);
    }
    Ids out;
    for (int64_t u : offsets)
        if (!other.count(u)) out.push_back(u);
    return out;
}

// Keeps one entry per list with the highest index reached: reaches of 7 and 15 leave 15, and a
// single test that 15 is in bounds covers both.
void add_reach(State& s, int64_t x, int64_t hi) {
    for (auto& [l, h] : s.reach)
        if (l == x) {
            h = std::max(h, hi);
            return;
        }
    s.reach.emplace_back(x, hi);
}

bool small_const_version(const std::optional<int64_t>& k, int64_t lo, int64_t hi) { return k && *k >= lo && *k <= hi; }

// Turns each element access into the condition that makes its check redundant. A Need goes to
// guards_of, and the access's position goes into `relax` for copy_of. The two must be added
// together: a position relaxed without its need would lose its check with nothing in its place.
void scan(State& s) {
    const Func& f = s.f;
    bool flat = s.sw.on("bceflat");
    // Reads behind the counter join a versioning the loop's other reads
    // ask for; alone, the later passes prove most of them with no copy.
    struct Back {
        Need n;
        std::string pos, add_pos;
    };
    std::vector<Back> backs;
    for (int64_t b : s.lp.blocks) {
        // The tests compare the loop bound with lengths, which says something about the counter
        // only where it is below the bound. The header also runs when it no longer is.
        if (b == s.lp.header) continue;
        const auto& is = f.blocks.at(b).insts;
        for (size_t k = 0; k < is.size(); ++k) {
            const Inst& i = is[k];
            std::string pos = k_of(b, int64_t(k));
            int64_t x = -1, idx = -1;
            bool bnd = i.opcode == Opcode::Bounds;
            if (bnd) {
                if (!flat || i.n < 2) continue;
                auto l = inst_of(f, s.defs, i.b);
                if (!l || l->opcode != Opcode::Len) continue;
                x = l->a;
                idx = i.a;
            } else if ((i.opcode == Opcode::Get && !s.hidx.count(i.dst)) || i.opcode == Opcode::Set) {
                x = i.a;
                idx = i.b;
            } else {
                continue;
            }
            if (x < 0 || idx < 0) continue;
            // The list is a row picked anew inside the loop, as `m[i]` in `m[i][j]` with i the
            // counter and j fixed. Its length cannot be read ahead of the loop, so the column is
            // tested against the shortest row of the parent list.
            if (s.rows && i.site >= 0 && list_val(s, x) && !s.fixed(x)) {
                if (bnd) continue;
                int64_t r = parent(f, s.defs, x);
                if (r >= 0 && s.fixed(idx) && clean(f, s.defs, x, s.lt) && floor_loop(f, s.defs, s.loops, s.lp, r) >= 0) {
                    s.needs.push_back(Need{"row", r, idx, 0});
                    s.relax.insert(pos);
                }
                continue;
            }
            // A length read before the loop must hold throughout it, so a list that is redefined
            // or may be resized in the loop keeps its checks.
            if (!list_val(s, x) || !s.fixed(x) || !clean(f, s.defs, x, s.lt)) continue;
            if (bnd) {
                s.bounds_at.insert(pos);
            } else {
                // Recorded before the `site` test below, so that an access already free of its
                // check still becomes a raw load or store in the copy.
                s.via.emplace_back(pos, x);
                s.via_at[pos] = x;
            }
            if (i.site < 0) continue;
            std::optional<Inst> d = s.inl(idx) ? inst_of(f, s.defs, idx) : std::nullopt;
            bool add = d && d->opcode == Opcode::Add && d->n == 2;
            std::string add_pos = d ? k_of(s.defs[idx].block, s.defs[idx].at) : "";
            // When the index is a sum, the addition is relaxed with the access: once the guard has
            // shown the sum to be within the list, it cannot overflow either.
            auto push = [&](Need n, bool with_add) {
                s.needs.push_back(n);
                s.relax.insert(pos);
                if (with_add) s.relax.insert(add_pos);
            };
            if (idx == s.c.p) {
                push(Need{"index", x, 0, 0}, false);
            } else if (s.c.q >= 0 && idx == s.c.q) {
                push(Need{"off", x, 1, 0}, false);
            } else if (auto v = const_of(f, s.defs, idx)) {
                // A negative constant adds no need, so the access keeps its check, and with it its
                // trap, in the copy as well.
                if (*v >= 0) push(Need{"const", x, *v, 0}, false);
            } else if (s.fixed(idx)) {
                push(Need{"inv", x, idx, 0}, false);
            } else if (add && s.fixed(d->a) && small_const_version(cst(f, s.defs, d->b), 0, 64)) {
                push(Need{"invoff", x, d->a, *cst(f, s.defs, d->b)}, true);
            } else if (add && ((s.fixed(d->a) && !cst(f, s.defs, d->a) && (d->b == s.c.p || (s.c.q >= 0 && d->b == s.c.q))) ||
                               (s.fixed(d->b) && !cst(f, s.defs, d->b) && (d->a == s.c.p || (s.c.q >= 0 && d->a == s.c.q))))) {
                bool first = s.fixed(d->a) && !cst(f, s.defs, d->a) && (d->b == s.c.p || (s.c.q >= 0 && d->b == s.c.q));
                int64_t a = first ? d->a : d->b;
                int64_t other = first ? d->b : d->a;
                // With a second counter present the counter's form is the
                // offset-1 one only for q.
                push(Need{"ivoff", x, a, other == s.c.p ? 0 : 1}, true);
            } else {
                bool reached = false;
                auto lo = s.pr.lo.find(idx);
                auto hi = s.pr.hi.find(idx);
                // The proof's range for the index lies within 0..MAX_REACH, so testing its top end
                // against the length is enough. The range rests on the proof's assumptions, which
                // is why a non-empty `reach` turns on use_proof in `version`.
                if (lo != s.pr.lo.end() && hi != s.pr.hi.end() && lo->second >= 0 && hi->second <= MAX_REACH &&
                    s.inl(idx)) {
                    add_reach(s, x, hi->second);
                    s.relax.insert(pos);
                    reached = true;
                }
                // With `xs[i + 2]`, a bound of 10 and a length of 12, the last read is at 11, and
                // the guard's test 10 <= 12 - 2 just passes.
                if (!reached && add && d->a == s.c.p && small_const_version(cst(f, s.defs, d->b), 1, 16))
                    push(Need{"off", x, *cst(f, s.defs, d->b), 0}, true);
                // `xs[i - 1]` in a loop from 1: the start covers the low
                // side, the bound plus the step back the high one.
                bool back = !reached && s.sw.on("bceback") && d && d->opcode == Opcode::Sub && d->n == 2 &&
                            d->a == s.c.p && small_const_version(cst(f, s.defs, d->b), 1, 16);
                if (back) {
                    int64_t k = *cst(f, s.defs, d->b);
                    auto lo = cst(f, s.defs, s.c.lo);
                    // A constant start below k would read before the list, so the access stays
                    // checked. A start that is not constant is compared with k by the guard.
                    if (!lo || *lo >= k) backs.push_back({Need{"back", x, k, 0}, pos, add_pos});
                }
            }
        }
    }
    if (!s.needs.empty())
        for (const Back& b : backs) {
            s.needs.push_back(b.n);
            s.relax.insert(b.pos);
            s.relax.insert(b.add_pos);
        }
}

// Replaces needs on an invariant index of known range by one constant need per list. An index in
// 0..7 with offset 2 gives a reach of 9, and the guard tests 9 against the length. This can refuse
// a list that the actual index would fit, and the checked loop then runs.
void fold(State& s) {
    std::vector<Need> kept;
    for (const Need& n : s.needs) {
        if ((n.kind == "inv" || n.kind == "invoff") && !s.hidx.count(n.arg)) {
            // Read where the loop uses it: an enclosing loop's counter is
            // below its bound inside that loop's body.
            int64_t at = s.sw.on("bodyrange") ? s.lp.header : s.defs.at(n.arg).block;
            Iv r = iv_from(s.f, s.defs, s.loops, n.arg, at, 0);
            // r.hi lies below 2^31 and off at most 64: the sum cannot overflow.
            if (r.ok && r.lo >= 0 && r.hi + n.off <= MAX_REACH) {
                add_reach(s, n.x, r.hi + n.off);
                continue;
            }
        }
        kept.push_back(n);
    }
    s.needs = kept;
    for (const auto& [x, hi] : s.reach) s.needs.push_back(Need{"const", x, hi, 0});
}

}  // namespace

// Groups the values by defining block. The result depends on the function and its definitions
// alone, so one result can serve several loops of the same function.
Placed placed_of(const Func& f, const std::vector<Def>& defs) {
    Placed p;
    p.has_block.assign(f.vals.size(), false);
    p.by_block.resize(f.blocks.size());
    for (size_t v = 0; v < f.vals.size() && v < defs.size(); ++v) {
        int64_t b = defs[v].block;
        if (b < 0) continue;
        p.has_block[v] = true;
        p.by_block.at(size_t(b)).push_back(int64_t(v));
    }
    return p;
}

// The order of steps matters. marks sizes the sets that the others test and fill, hoisted reads
// `written`, room_only and `fx` need the hoists, prove needs `fx`, and scan needs the proof's
// ranges. fold comes last because it rewrites the needs that scan collected.
void needs_of(State& s) {
    marks(s);
    reserved(s);
    hoisted(s);
    if (s.fplaced) {
        // Every value with a block is fixed but those the loop defines.
        s.fx = s.fplaced->has_block;
        // Gives the same answers as the full walk below, but asks `fixed` only about values the
        // loop's own blocks define.
        for (size_t b = 0; b < s.fplaced->by_block.size() && b < s.lp.member.size(); ++b)
            if (s.lp.member[b])
                for (int64_t v : s.fplaced->by_block[b]) s.fx[size_t(v)] = s.fixed(v);
    } else {
        s.fx.assign(s.f.vals.size(), false);
        for (size_t v = 0; v < s.f.vals.size(); ++v) s.fx[v] = s.fixed(int64_t(v));
    }
    // Clearing these keeps the proof from leaning on them as invariants, so no smallness test is
    // emitted for them on its behalf.
    for (int64_t u : room_only(s)) s.fx.at(u) = false;
    std::map<int64_t, int64_t> dl = data_lists(s.f, s.defs, s.loops, s.lp, s.sw);
    Ids own;
    const Ids& order = s.forder ? *s.forder : (own = rpo(s.f));
    s.pr = prove(s.f, s.defs, s.lp, s.c, order, s.fx, dl, s.sw);
    scan(s);
    fold(s);
}

}  // namespace vers

// Returns nothing when a copy would gain too little or the loop's shape does not allow one; `f`
// itself is never changed. The cache is copied into the state, so entries added on the way reach
// the caller only through a successful result.
std::optional<Versioned> version(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp,
                                 const CountedLoop& c, const std::vector<LoopInfo>& loops, bool rows,
                                 const std::map<std::string, int64_t>& cache, const OptSwitches& sw,
                                 const Doms& doms, const KnownLens& known, const Ids* order,
                                 const vers::Placed* placed) {
    if (lp.pre < 0) return std::nullopt;
    vers::State s{f, defs, lp, c, loops, rows, sw, cache};
    s.fdoms = &doms;
    s.forder = order;
    s.fplaced = placed;
    vers::needs_of(s);
    if (!known.empty() && sw.on("guardlen")) {
        s.known = known;
        // The loop's own pushes change the length of these lists, so facts about it are dropped.
        // This has to follow needs_of, which fills `kept`.
        for (int64_t x : s.kept) s.known.erase(x);
        s.dom = &doms;
    }
    bool worth = !s.needs.empty() || !s.hoists.empty() || !s.kept.empty();
    // Counts the checks that only the proof removes. Two of them justify a copy by themselves; a
    // single one is taken only if the loop is being versioned anyway.
    int64_t more = 0;
    for (const std::string& k : s.pr.proven) more += s.relax.count(k) ? 0 : 1;
    s.use_proof = more >= 2 || (more == 1 && worth) || !s.reach.empty();
    if (s.use_proof)
        for (const std::string& k : s.pr.proven) s.relax.insert(k);
    if (!worth && !s.use_proof) return std::nullopt;
    if (!vers::exits_of(s)) return std::nullopt;
    Guard gd;
    gd.g = f;
    // Guard blocks are numbered from the end of the existing blocks. A failed test goes to the old
    // header with the arguments the preheader passed, so the checked loop starts as if no guard
    // had run.
    gd.base = int64_t(f.blocks.size());
    gd.fail = lp.header;
    const Term& pt = f.blocks.at(lp.pre).term;
    // copy_of replaces this terminator with a jump to the guards, which is right only if the
    // preheader does nothing but enter the loop.
    if (pt.kind != TermKind::Jump || pt.targets.size() != 1 || pt.targets[0] != lp.header) return std::nullopt;
    gd.fail_args = pt.args.empty() ? Ids{} : pt.args[0];
    // Only facts that hold at the preheader are handed over, since the guards run directly after
    // it.
    for (const auto& [x, k] : s.known)
        if (auto n = s.known_at(x, lp.pre)) gd.known[x] = *n;
    if (!vers::guards_of(s, gd)) return std::nullopt;
    return vers::copy_of(s, gd);
}

}  // namespace zyl::mir
