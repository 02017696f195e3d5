// The guard chain of a versioned loop: one test per distinct need, each a
// branch to the next test or to the checked loop. Quantities an enclosing
// loop leaves unchanged are computed in its preheader, once.
#include <algorithm>

#include "mir/opt/bounds/version_state.hpp"

namespace zyl::mir::vers {

namespace {

// Allocates the result's id now but only queues the instruction; copy_of appends it to `block`.
// The id can serve at once as an operand of later placements or of the guards.
int64_t place(State& s, Guard& gd, int64_t block, Opcode op, const Ids& args, int64_t imm, const std::string& name,
              const Ty& ty) {
    int64_t d = gd.value(ty);
    s.placed.emplace_back(block, packed(d, op, args, imm, 0.0, name, -1));
    return d;
}

// One constant is shared by the whole chain. It is made at the first use, and each later test is
// reached only through that block.
int64_t zero(Guard& gd) {
    if (gd.zero < 0) gd.zero = gd.konst(0);
    return gd.zero;
}

// The loop bound is the list's own length, read where nothing between the
// read and the loop can resize the list: no call or primitive given it (or
// a list it was read from), no store of a row into such a list, no raw store.
bool bound_is_len(const State& s, int64_t x) {
    // If the bound is `len(xs)`, the test `bound <= len(xs)` cannot fail and is left out. The walk
    // goes backwards from the preheader to the block of the read and looks at each instruction
    // that may run in between.
    const Func& f = s.f;
    const Def& d = s.defs.at(s.c.bound);
    if (d.block < 0 || d.at < 0) return false;
    const Inst& li = f.blocks.at(d.block).insts.at(d.at);
    if (li.opcode != Opcode::Len || li.a != x) return false;
    std::vector<Ids> preds(f.blocks.size());
    for (size_t b = 0; b < f.blocks.size(); ++b)
        for (int64_t t : f.blocks[b].term.targets) preds.at(t).push_back(int64_t(b));
    std::vector<bool> seen(f.blocks.size(), false), marks(f.vals.size(), false);
    Ids work{s.lp.pre};
    bool raw = false;
    auto look = [&](const Inst& i) {
        if (i.opcode == Opcode::Call || i.opcode == Opcode::Prim || i.opcode == Opcode::Icall) {
            for (int64_t u : i.operands())
                if (u >= 0 && is_list(f.vals.at(u))) taint(f, s.defs, u, marks);
        } else if (i.opcode == Opcode::Set && holds_lists(f.vals.at(i.a))) {
            taint(f, s.defs, i.a, marks);
        } else if (i.opcode == Opcode::Store || i.opcode == Opcode::Stx || i.opcode == Opcode::Vstx) {
            raw = true;
        }
    };
    while (!work.empty()) {
        int64_t b = work.back();
        work.pop_back();
        if (seen.at(b)) continue;
        seen[b] = true;
        const auto& is = f.blocks[b].insts;
        // In the block of the read only what follows it matters, and the walk stops there, since
        // an earlier path has to pass the read again.
        size_t from = b == d.block ? size_t(d.at) + 1 : 0;
        for (size_t k = from; k < is.size(); ++k) look(is[k]);
        if (b == d.block) continue;
        for (int64_t p : preds[b]) work.push_back(p);
    }
    return !raw && clean(f, s.defs, x, marks);
}

// The shortest row length of a list, computed by one runtime call in the preheader of the loop
// floor_loop picks. scan records a row need only if that loop exists, so its index is not tested
// here. The cache lets several columns of one list share the call.
int64_t rows_min(State& s, Guard& gd, int64_t x) {
    int64_t o = floor_loop(s.f, s.defs, s.loops, s.lp, x);
    int64_t pre = s.loops.at(o).pre;
    std::string key = std::to_string(x) + "|" + std::to_string(pre);
    auto it = s.cache.find(key);
    if (it != s.cache.end()) return it->second;
    int64_t m = place(s, gd, pre, Opcode::Call, {x}, 0, "rt.list_rows_min", Ty::Int());
    s.cache[key] = m;
    return m;
}

// Picks the outermost enclosing loop that has a preheader, defines neither the list nor the
// offset, and does not hand the list to a call. The result is -1 if there is none.
int64_t room_loop(const State& s, int64_t x, int64_t a) {
    int64_t best = -1;
    for (size_t k = 0; k < s.loops.size(); ++k) {
        const LoopInfo& o = s.loops[k];
        if (!contains(o, s.lp) || o.pre < 0) continue;
        int64_t bx = s.defs.at(x).block, ba = s.defs.at(a).block;
        if (bx < 0 || ba < 0 || o.member.at(bx) || o.member.at(ba)) continue;
        std::vector<bool> marks(s.f.vals.size(), false);
        for (int64_t ob : o.blocks)
            for (const Inst& i : s.f.blocks.at(ob).insts) {
                if (i.opcode == Opcode::Call || i.opcode == Opcode::Prim || i.opcode == Opcode::Icall) {
                    for (int64_t u : i.operands())
                        if (u >= 0 && is_list(s.f.vals.at(u))) taint(s.f, s.defs, u, marks);
                } else if (i.opcode == Opcode::Set && holds_lists(s.f.vals.at(i.a))) {
                    taint(s.f, s.defs, i.a, marks);
                }
            }
        if (!clean(s.f, s.defs, x, marks)) continue;
        // A loop that contains the best one's header lies outside it, and its preheader runs less
        // often.
        if (best < 0 || o.member.at(s.loops[best].header)) best = int64_t(k);
    }
    return best;
}

// The room mask of a + s <= len(x): negative exactly when a < 0, a > len(x)
// or len(x) - s - a < 0. The term len(x) - a keeps an `a` near the largest
// int from wrapping len(x) - s - a back to a non-negative value: once a lies
// within 0..len(x), the second subtraction is exact.
void ivoff_const(State& s, Guard& gd, const Need& n, int64_t sum) {
    // The OR carries the sign bit if any of its parts does, so one comparison covers three
    // conditions. With length 10 and sum 4, an offset of 6 gives 6 | 0 | 4 = 6 and passes; 7 makes
    // the second part -1 and fails. A hoisted value exists only in the guard chain, so it rules
    // out an enclosing preheader.
    bool hoisted = s.hidx.count(n.arg) || s.hidx.count(n.x);
    int64_t o = hoisted ? -1 : room_loop(s, n.x, n.arg);
    int64_t m;
    if (o >= 0) {
        int64_t pre = s.loops.at(o).pre;
        // The key has to hold the sum and the preheader as well, because the mask depends on one
        // and is available only below the other. The leading word keeps it apart from other
        // entries in the same cache.
        std::string key =
            "room|" + std::to_string(n.x) + "|" + std::to_string(n.arg) + "|" + std::to_string(sum) + "|" + std::to_string(pre);
        auto it = s.cache.find(key);
        if (it != s.cache.end()) {
            m = it->second;
        } else {
            auto kn = s.known_at(n.x, pre);
            int64_t l = kn ? place(s, gd, pre, Opcode::Const, {}, *kn, "", Ty::Int())
                           : place(s, gd, pre, Opcode::Len, {n.x}, 0, "", Ty::Int());
            int64_t k = place(s, gd, pre, Opcode::Const, {}, sum, "", Ty::Int());
            int64_t t = place(s, gd, pre, Opcode::Sub, {l, k}, 0, "", Ty::Int());
            int64_t u = place(s, gd, pre, Opcode::Sub, {t, n.arg}, 0, "", Ty::Int());
            int64_t w = place(s, gd, pre, Opcode::Sub, {l, n.arg}, 0, "", Ty::Int());
            int64_t v = place(s, gd, pre, Opcode::Bor, {n.arg, u}, 0, "", Ty::Int());
            m = place(s, gd, pre, Opcode::Bor, {v, w}, 0, "", Ty::Int());
            s.cache[key] = m;
        }
    } else {
        // The same arithmetic as above, done in the guard chain on the fresh values.
        int64_t a = s.fresh_of(n.arg);
        int64_t l = gd.len_of(s.fresh_of(n.x));
        int64_t t = gd.emit(Opcode::Sub, {l, gd.konst(sum)}, Ty::Int());
        int64_t u = gd.emit(Opcode::Sub, {t, a}, Ty::Int());
        int64_t w = gd.emit(Opcode::Sub, {l, a}, Ty::Int());
        int64_t v = gd.emit(Opcode::Bor, {a, u}, Ty::Int());
        m = gd.emit(Opcode::Bor, {v, w}, Ty::Int());
    }
    gd.check(gd.emit(Opcode::Ge, {m, zero(gd)}, Ty::Bool()));
}

}  // namespace

// Emits the tests in the order they depend on each other: hoisted reads come before the needs that
// use their results. False gives up the versioning.
bool guards_of(State& s, Guard& gd) {
    const Func& f = s.f;
    const CountedLoop& c = s.c;
    // 1. The counter's start.
    if (!cst(f, s.defs, c.lo)) {
        // A range already known from the enclosing loops makes a test needless, so each is emitted
        // only if the range does not settle it.
        Iv r = iv_of(f, s.defs, s.loops, c.lo, 0);
        if (!r.ok || r.lo < 0) gd.check(gd.emit(Opcode::Ge, {c.lo, zero(gd)}, Ty::Bool()));
        if (!r.ok || r.hi > SMALL || r.lo < -SMALL) gd.small(c.lo);
    }
    // 2. A step held in a value.
    if (c.step >= 0) {
        // A step of zero or less would not move the counter up towards the bound, and the
        // reasoning about its range would fail.
        gd.check(gd.emit(Opcode::Ge, {c.step, gd.konst(1)}, Ty::Bool()));
        gd.small(c.step);
    }
    // 3. Hoisted reads.
    for (Hoist& h : s.hoists) {
        // The index is tested before the read is done, so an index out of bounds goes to the
        // checked loop, which traps in its usual place. Operands that are hoists themselves have
        // their fresh values by now.
        int64_t y = s.fresh_of(h.y), ci = s.fresh_of(h.c);
        gd.in_bounds(y, ci, cst(f, s.defs, h.c));
        h.fresh = gd.emit(Opcode::Get, {y, ci}, f.vals.at(h.dst));
    }
    // 4. What the proof assumed.
    if (s.use_proof) {
        // Each assumption can cost a test, so beyond eight the loop is left as it is.
        if (s.pr.assumed_values.size() > 8) return false;
        for (int64_t v : s.pr.assumed_values) {
            Iv r = iv_of(f, s.defs, s.loops, v, 0);
            if (!r.ok || r.hi > SMALL || r.lo < -SMALL) gd.small(s.fresh_of(v));
        }
        for (int64_t r : s.pr.assumed_lists) {
            // The proof relied on the numbers stored in this list being small. Their largest
            // magnitude is computed once in an outer preheader and compared here; with no suitable
            // loop to hold the call, versioning ends.
            int64_t o = data_loop(f, s.defs, s.loops, s.lp, r, 2);
            if (o < 0) return false;
            int64_t pre = s.loops.at(o).pre;
            std::string key = "abs|" + std::to_string(r) + "|" + std::to_string(pre);
            int64_t m;
            auto it = s.cache.find(key);
            if (it != s.cache.end()) {
                m = it->second;
            } else {
                int64_t d = place(s, gd, pre, Opcode::Const, {}, int_rows(f.vals.at(r)), "", Ty::Int());
                m = place(s, gd, pre, Opcode::Call, {r, d}, 0, "rt.datarange_absmax", Ty::Int());
                s.cache[key] = m;
            }
            gd.check(gd.emit(Opcode::Le, {m, gd.konst(DATA_RANGE)}, Ty::Bool()));
        }
        // The proof's ranges hold for at most this many trips, so a larger bound goes to the
        // checked loop.
        if (s.pr.trip > 0) gd.check(gd.emit(Opcode::Le, {c.bound, gd.konst(s.pr.trip)}, Ty::Bool()));
    }
    // 5. The needs.
    std::set<int64_t> offset_lists;
    // Gathered in a walk of its own, because the need that makes another one redundant may come
    // later in the list.
    std::map<std::string, int64_t> deepest;
    for (const Need& n : s.needs) {
        if (n.kind == "off") offset_lists.insert(n.x);
        if (n.kind == "invoff") {
            std::string key = std::to_string(n.x) + "|" + std::to_string(n.arg);
            auto it = deepest.find(key);
            deepest[key] = it == deepest.end() ? n.off : std::max(it->second, n.off);
        }
    }
    std::set<std::string> handled;
    int64_t hi = c.bound;
    for (const Need& n : s.needs) {
        std::string key = n.kind + "|" + std::to_string(n.x) + "|" + std::to_string(n.arg) + "|" + std::to_string(n.off);
        if (handled.count(key)) continue;
        // `off` tests the bound against the length less at least 1, which already implies the
        // plain test against the length.
        if (n.kind == "index" && offset_lists.count(n.x)) continue;
        handled.insert(key);
        // Only the largest offset from the same base is tested: for `xs[a]` with offsets 1 and 3,
        // `a >= 0` and `a < len - 3` cover both.
        if (n.kind == "invoff" && deepest[std::to_string(n.x) + "|" + std::to_string(n.arg)] != n.off) continue;
        int64_t xv = s.fresh_of(n.x);
        if (n.kind == "row") {
            int64_t m = rows_min(s, gd, n.x);
            int64_t a = s.fresh_of(n.arg);
            gd.check(gd.emit(Opcode::Ge, {a, zero(gd)}, Ty::Bool()));
            gd.check(gd.emit(Opcode::Lt, {a, m}, Ty::Bool()));
            continue;
        }
        if (n.kind == "ivoff") {
            auto kb = cst(f, s.defs, c.bound);
            // Within these limits the bound plus an offset of 0 or 1 cannot overflow, so the
            // single mask test can be used.
            if (kb && *kb > -0x80000000LL && *kb < 0x80000000LL) {
                ivoff_const(s, gd, n, *kb + n.off);
                continue;
            }
            int64_t a = s.fresh_of(n.arg);
            // This test must come first: with `a` not negative, the length less `a` cannot
            // overflow, nor can taking off one more. With length 20 and `a` 5 the room is 15, and
            // a bound of 15 reads up to index 19.
            gd.nonneg(a);
            int64_t room = gd.emit(Opcode::Sub, {gd.len_of(xv), a}, Ty::Int());
            if (n.off > 0) room = gd.emit(Opcode::Sub, {room, gd.konst(n.off)}, Ty::Int());
            gd.check(gd.emit(Opcode::Le, {hi, room}, Ty::Bool()));
            continue;
        }
        if (n.kind == "index") {
            if (!bound_is_len(s, n.x)) gd.check(gd.emit(Opcode::Le, {hi, gd.len_of(xv)}, Ty::Bool()));
        } else if (n.kind == "off") {
            int64_t room = gd.emit(Opcode::Sub, {gd.len_of(xv), gd.konst(n.arg)}, Ty::Int());
            gd.check(gd.emit(Opcode::Le, {hi, room}, Ty::Bool()));
        } else if (n.kind == "const") {
            // The index is a plain number, so -1 stands in for the value id.
            gd.in_bounds(xv, -1, n.arg);
        } else if (n.kind == "invoff") {
            int64_t a = s.fresh_of(n.arg);
            gd.nonneg(a);
            int64_t room = gd.emit(Opcode::Sub, {gd.len_of(xv), gd.konst(n.off)}, Ty::Int());
            gd.check(gd.emit(Opcode::Lt, {a, room}, Ty::Bool()));
        } else if (n.kind == "inv") {
            gd.in_bounds(xv, s.fresh_of(n.arg), std::nullopt);
        } else if (n.kind == "back") {
            // For `xs[i - 1]` with length 8, a start of 1 and a bound of 9 pass: the reads run
            // from 0 to 7. A constant start was compared with k in scan.
            if (!cst(f, s.defs, c.lo)) gd.check(gd.emit(Opcode::Ge, {c.lo, gd.konst(n.arg)}, Ty::Bool()));
            int64_t room = gd.emit(Opcode::Add, {gd.len_of(xv), gd.konst(n.arg)}, Ty::Int());
            gd.check(gd.emit(Opcode::Le, {hi, room}, Ty::Bool()));
        }
    }
    // 6. Room for the reserved pushes. The bound and the start are small
    // here, so neither the difference nor the product can overflow.
    if (!s.kept.empty()) {
        gd.small(c.bound);
        auto lo = cst(f, s.defs, c.lo);
        // A start that is not constant has been dealt with in the first step, so only a large
        // constant is left to test.
        if (lo && *lo > SMALL) gd.small(c.lo);
        for (size_t k = 0; k < s.kept.size(); ++k) {
            int64_t x = s.kept[k];
            int64_t room = gd.emit(Opcode::Sub, {gd.emit(Opcode::Cap, {x}, Ty::Int()), gd.len_of(x)}, Ty::Int());
            // With a bound of 100, a start of 0 and two pushes per iteration, the list needs 200
            // free slots. A bound below the start gives a negative count, which fits any room, and
            // the loop then pushes nothing.
            int64_t n = lo && *lo == 0 ? c.bound : gd.emit(Opcode::Sub, {c.bound, c.lo}, Ty::Int());
            if (s.kept_per[k] > 1) n = gd.emit(Opcode::Mul, {n, gd.konst(s.kept_per[k])}, Ty::Int());
            gd.check(gd.emit(Opcode::Le, {n, room}, Ty::Bool()));
        }
    }
    return true;
}

}  // namespace zyl::mir::vers
