// Int lists whose contents hold still over at least two enclosing loop
// levels: their largest magnitude can be measured once, far out, and tested
// in a versioned loop's guard.
#include "mir/opt/bounds/bce.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

// Gives 1 for a list of Int, 2 for a list of Int lists and 0 for the rest, deeper nesting
// included, so a nonzero result also says how many Gets reach an Int.
int64_t int_rows(const Ty& t) {
    if (!is_list(t)) return 0;
    if (t.e().tag == TyTag::Int) return 1;
    if (is_list(t.e()) && t.e().e().tag == TyTag::Int) return 2;
    return 0;
}

// Index in loops of the outermost loop around lp that leaves r's contents untouched, or -1. The
// levels are the loops strictly around lp up to and including the candidate: with lp inside Q
// inside O, Q scores 1 and O scores 2, so a need of 2 rules out Q.
int64_t data_loop(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                  const LoopInfo& lp, int64_t r, int64_t need) {
    int64_t best = -1;
    for (size_t k = 0; k < loops.size(); ++k) {
        const LoopInfo& o = loops[k];
        if (!contains(o, lp) || o.pre < 0) continue;
        int64_t db = defs.at(r).block;
        // r must exist before the candidate is entered, since the measurement belongs in front of
        // it.
        if (db < 0 || o.member.at(db)) continue;
        int64_t levels = 0;
        for (const LoopInfo& q : loops)
            if (q.header != lp.header && q.member.at(lp.header) && o.member.at(q.header)) levels += 1;
        if (levels < need) continue;
        std::vector<bool> marks(f.vals.size(), false);
        for (int64_t ob : o.blocks)
            for (const Inst& i : f.blocks.at(ob).insts) {
                if (i.opcode == Opcode::Call || i.opcode == Opcode::Prim) {
                    // These two runtime calls take lists without counting as writers; otherwise a
                    // measurement already placed in an outer loop would block later ones.
                    if (i.name == "rt.datarange_absmax" || i.name == "rt.list_rows_min") continue;
                    for (int64_t u : i.operands())
                        if (u >= 0 && is_list(f.vals.at(u))) taint(f, defs, u, marks);
                } else if (i.opcode == Opcode::Set) {
                    taint(f, defs, i.a, marks);
                } else if (i.opcode == Opcode::Stx) {
                    auto d = i.a >= 0 ? inst_of(f, defs, i.a) : std::nullopt;
                    // A raw store whose address does not come straight from a Data instruction
                    // cannot be tied to a list, so the whole search gives up, not just this
                    // candidate.
                    if (!d || d->opcode != Opcode::Data) return -1;
                    taint(f, defs, d->a, marks);
                }
            }
        if (!clean(f, defs, r, marks)) continue;
        // A candidate replaces the best one only when it encloses it, so the answer does not
        // depend on the order of loops.
        if (best < 0 || o.member.at(loops[best].header)) best = int64_t(k);
    }
    return best;
}

// Maps each Int list read in lp's body to the list to measure: itself, or the list of rows it was
// taken from. For a row x of a grid g the entry is x to g, and all rows of g share one
// measurement.
std::map<int64_t, int64_t> data_lists(const Func& f, const std::vector<Def>& defs,
                                      const std::vector<LoopInfo>& loops, const LoopInfo& lp,
                                      const OptSwitches& sw) {
    std::map<int64_t, int64_t> out;
    if (sw.off("datarange")) return out;
    std::map<int64_t, bool> tried;
    for (int64_t b : lp.blocks) {
        if (b == lp.header) continue;
        for (const Inst& i : f.blocks.at(b).insts) {
            if (i.opcode != Opcode::Get || i.dst < 0 || f.vals.at(i.dst).tag != TyTag::Int) continue;
            int64_t x = i.a;
            if (out.count(x)) continue;
            int64_t p = parent(f, defs, x);
            int64_t r = x;
            if (p >= 0) {
                // Only one level of nesting is followed: the parent must be a root and hold rows
                // of Int.
                if (parent(f, defs, p) != -1 || int_rows(f.vals.at(p)) != 2) continue;
                r = p;
            } else if (int_rows(f.vals.at(x)) != 1) {
                continue;
            }
            // The loop search scans whole loop bodies, so its verdict is kept per root, not per
            // row.
            if (!tried.count(r)) tried[r] = data_loop(f, defs, loops, lp, r, 2) >= 0;
            if (tried[r]) out[x] = r;
        }
    }
    return out;
}

}  // namespace zyl::mir
