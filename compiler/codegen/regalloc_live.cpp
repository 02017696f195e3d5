/*
 * Computes which values enter each block live, and does the arithmetic on ranges, which are flat
 * lists of inclusive from/to pairs in ascending order. The range helpers answer the overlap and
 * crossing questions the scan asks when it picks a register, and use_weights supplies the costs it
 * compares when none is free.
 */
#include "codegen/regalloc.hpp"

#include <algorithm>

#include "mir/ir/loops.hpp"

namespace zyl::codegen {

using mir::Ids;

std::vector<Ids> liveness(const mir::Func& f, const Ids& order) {
    size_t n = f.vals.size(), nb = f.blocks.size();
    // The last block that defined or read a value serves as its stamp, so neither table is cleared
    // between blocks.
    std::vector<int64_t> def_at(n, -1), read_at(n, -1);
    std::vector<Ids> defs(nb), reads(nb);
    for (int64_t b : order) {
        const auto& blk = f.blocks.at(b);
        for (int64_t p : blk.params)
            if (def_at.at(p) != b) {
                def_at[p] = b;
                defs[b].push_back(p);
            }
        auto read = [&](int64_t a) {
            if (def_at.at(a) != b && read_at.at(a) != b) {
                read_at[a] = b;
                reads[b].push_back(a);
            }
        };
        for (const auto& i : blk.insts) {
            // Operands go before dst: in x = x + 1 the read must count as coming from outside the
            // block.
            for (int64_t a : i.operands()) read(a);
            if (i.dst >= 0 && def_at.at(i.dst) != b) {
                def_at[i.dst] = b;
                defs[b].push_back(i.dst);
            }
        }
        for (int64_t a : blk.term.uses()) read(a);
    }
    std::vector<Ids> live_in(nb);
    std::vector<int64_t> killed(n, 0), seen(n, 0);
    int64_t tick = 0;
    bool changed = true;
    while (changed) {
        changed = false;
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            int64_t b = *it;
            tick += 1;
            for (int64_t v : defs[b]) killed[v] = tick;
            Ids live;
            for (int64_t s : f.blocks[b].term.targets)
                for (int64_t v : live_in.at(s))
                    if (killed[v] != tick && seen[v] != tick) {
                        seen[v] = tick;
                        live.push_back(v);
                    }
            // Not tested against killed: these reads precede any definition in the block, so they
            // are live on entry even when the block redefines the value.
            for (int64_t v : reads[b])
                if (seen[v] != tick) {
                    seen[v] = tick;
                    live.push_back(v);
                }
            // The sets are compared as vectors, so without sorting a mere change of order would
            // count as a change.
            std::sort(live.begin(), live.end());
            if (live != live_in[b]) {
                live_in[b] = live;
                changed = true;
            }
        }
    }
    return live_in;
}

void add_range(Range& r, int64_t from, int64_t to) {
    // Expects calls in ascending order of from. A gap of up to 2 is closed: after 4..10, adding
    // 12..20 gives 4..20, while 13..20 starts a new pair.
    if (!r.empty() && r.back() >= from - 2) {
        if (to > r.back()) r.back() = to;
        return;
    }
    r.push_back(from);
    r.push_back(to);
}

bool spans(const Range& r, int64_t from, int64_t to) {
    for (size_t i = 0; i + 1 < r.size(); i += 2)
        if (r[i] <= from && r[i + 1] >= to) return true;
    return false;
}

bool overlaps(const Range& a, const Range& b) {
    size_t i = 0, j = 0;
    while (i + 1 < a.size() && j + 1 < b.size()) {
        // Ends are inclusive, so 1..5 and 5..9 overlap.
        if (a[i + 1] < b[j]) {
            i += 2;
        } else if (b[j + 1] < a[i]) {
            j += 2;
        } else {
            return true;
        }
    }
    return false;
}

// cs is sorted: each interval looks for the first point past its start.
bool live_across(const Range& r, const std::vector<int64_t>& cs) {
    for (size_t i = 0; i + 1 < r.size(); i += 2) {
        auto it = std::upper_bound(cs.begin(), cs.end(), r[i]);
        // Strictly inside: for 4..10 a point at 7 counts, one at 4 or 10 doesn't.
        if (it != cs.end() && *it < r[i + 1]) return true;
    }
    return false;
}

bool short_lived(const std::vector<int64_t>& start, const std::vector<int64_t>& end, int64_t v, int64_t at) {
    return start.at(v) >= 0 && end.at(v) == at && at - start.at(v) <= 12;
}

std::vector<int64_t> use_weights(const mir::Func& f) {
    auto loops = mir::find_loops(f);
    size_t nb = f.blocks.size();
    std::vector<int64_t> depth(nb, 0);
    for (const auto& lp : loops)
        for (int64_t b : lp.blocks) depth.at(b) += 1;
    std::vector<int64_t> w(f.vals.size(), 0);
    for (size_t b = 0; b < nb; ++b) {
        int64_t unit = 1;
        // Eightfold per loop level: 64 at depth 2, capped at 4096 from depth 4 on.
        for (int64_t k = 0; k < std::min<int64_t>(depth[b], 4); ++k) unit *= 8;
        const auto& blk = f.blocks[b];
        for (int64_t p : blk.params) w.at(p) += unit;
        for (const auto& i : blk.insts) {
            if (i.dst >= 0) w.at(i.dst) += unit;
            for (int64_t a : i.operands()) w.at(a) += unit;
        }
        for (int64_t a : blk.term.uses()) w.at(a) += unit;
        for (const Ids& edge : blk.term.args)
            for (int64_t a : edge) w.at(a) += unit;
    }
    return w;
}

}  // namespace zyl::codegen
