// Constant list lengths: a list made empty in the function, only pushed to
// and read (also by calls that only read or write its elements), and filled by a fixed number of pushes (straight-line, or per
// iteration of a counted loop with constant bounds) has a length known now.
// Its "len" becomes a constant and its checked element accesses check the
// index against that constant.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/bounds/bce.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// The largest trip count and length the analysis believes.
constexpr int64_t LEN_LIMIT = int64_t{1} << 30;

using AtMap = std::map<int64_t, std::vector<At>>;

// Matched by name on operand 0 of a call. A push missing from this set would go to keeps_length
// instead and, unless that accepts it, rule the list out.
bool list_push_name(const std::string& n) {
    return n == "rt.list_push" || n == "rt.list_pushf" || n == "rt.list_pushb" || n == "rt.list_pushw" ||
           n == "rt.list_pushd";
}

// Callers walk blocks and instructions in order, so the places of one value stay sorted.
void add_at(AtMap& m, int64_t v, At at) { m[v].push_back(at); }

// The callee only reads the k-th parameter's length and reads or writes its
// elements: it hands the list on to nothing (no call, edge or store), so the
// list's length is the same after the call.
bool keeps_length(const FuncLookup* look, const std::string& name, int64_t k) {
    // Without a lookup no callee can be inspected, so any call on the list other than a push rules
    // it out.
    if (!look) return false;
    const Func* callee = look->find(name);
    if (!callee || k >= int64_t(callee->params.size())) return false;
    int64_t p = callee->params[size_t(k)];
    for (const Block& b : callee->blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j) {
                if (i.arg(j) != p) continue;
                // Operand 0 is the list being accessed. As a later operand, say the value a Set
                // stores, the list itself would escape into memory and could grow through that
                // copy.
                bool plain = j == 0 && (i.opcode == Opcode::Get || i.opcode == Opcode::Set ||
                                        i.opcode == Opcode::Len || i.opcode == Opcode::Data);
                if (!plain) return false;
            }
        // A return or a block argument would give the list a second name, which this scan by value
        // id does not follow.
        for (int64_t v : b.term.uses())
            if (v == p) return false;
    }
    return true;
}

bool reachable(const Doms& dom, int64_t b) { return dom.pre_of.at(b) >= 0; }

// Handles two shapes: all pushes in the block that makes the list, or all in a counted loop
// entered after it. The result pairs the length with a block, the making block or the loop's exit.
// Anything else gives nullopt and the list keeps its run-time length.
std::optional<KnownLen> length_of(const Func& f, const std::vector<Def>& defs, const Doms& dom,
                                 const std::vector<LoopInfo>& loops, const Ids& pred_count, int64_t x,
                                 const std::vector<At>& pushes, const std::vector<At>& reads) {
    int64_t made = defs.at(x).block;
    // Also true for no pushes at all, which gives length 0 and keeps pushes[0] below from touching
    // an empty vector.
    bool straight = std::all_of(pushes.begin(), pushes.end(), [&](const At& p) { return p.b == made; });
    if (straight) {
        int64_t last = -1;
        for (const At& p : pushes) last = std::max(last, p.k);
        // With pushes at 3 and 5, a read at 4 would see one element, not two, so one early read
        // refuses the whole list. Reads in other blocks come after the making block has finished,
        // since it defines the value they use.
        for (const At& r : reads)
            if (r.b == made && r.k < last) return std::nullopt;
        return KnownLen{int64_t(pushes.size()), made};
    }
    const LoopInfo* lp = nullptr;
    for (const LoopInfo& l : loops)
        if (l.member.at(pushes[0].b) && (!lp || l.blocks.size() < lp->blocks.size())) lp = &l;
    // A list made inside the loop is a new one on each iteration, so multiplying by the trip count
    // would be wrong.
    if (!lp || lp->member.at(made)) return std::nullopt;
    auto c = counted_one_exit(f, defs, *lp);
    if (!c || c->step != -1 || c->q != -1) return std::nullopt;
    for (const At& p : pushes) {
        if (!lp->member.at(p.b) || p.b == lp->header) return std::nullopt;
        // The push must dominate each reachable latch, or an iteration could go round without it,
        // as with a push under an `if`.
        for (int64_t l : lp->latches)
            if (reachable(dom, l) && !dom.has(l, p.b)) return std::nullopt;
        for (const LoopInfo& o : loops)
            if (o.header != lp->header && lp->member.at(o.header) && o.member.at(p.b)) return std::nullopt;
    }
    auto lo = const_of(f, defs, c->lo);
    auto hi = const_of(f, defs, c->hi);
    if (!lo || !hi) return std::nullopt;
    // Only with a single edge into the exit does being dominated by it prove that the loop has run
    // to its end.
    if (pred_count.at(c->exit) != 1) return std::nullopt;
    // A read inside the loop sees a partly filled list, and one before it an empty one.
    // Unreachable reads never run and are ignored.
    for (const At& r : reads)
        if (reachable(dom, r.b) && (lp->member.at(r.b) || !dom.has(r.b, c->exit))) return std::nullopt;
    if (*hi <= *lo) return KnownLen{0, c->exit};
    // lo is never negative here, so the difference fits; the limits come
    // before the product is formed.
    int64_t trips = *hi - *lo;
    int64_t per = int64_t(pushes.size());
    // Dividing avoids an overflowing product, and trips is at least 1 after the test above. With
    // 2^20 trips the quotient is 1024, so 1024 pushes pass and 1025 are refused.
    if (trips > LEN_LIMIT || per > LEN_LIMIT / trips) return std::nullopt;
    return KnownLen{trips * per, c->exit};
}

// Either appends the full replacement to `out` and returns true, or returns false with `out`
// untouched, so that the caller can copy the instruction as it was. New values go into g, while
// defs and types are looked up in the unchanged f.
bool rewrite_access(Func& g, const Func& f, const std::vector<Def>& defs, const Inst& i,
                    const std::map<int64_t, int64_t>& known, bool in_counted, std::vector<Inst>& out) {
    if (i.opcode != Opcode::Len && i.opcode != Opcode::Get && i.opcode != Opcode::Set) return false;
    auto it = known.find(i.a);
    if (it == known.end()) return false;
    int64_t n = it->second;
    if (i.opcode == Opcode::Len) {
        // Keeping the same dst means the users of the length need no renaming.
        out.push_back(packed(i.dst, Opcode::Const, {}, n, 0.0, "", -1));
        return true;
    }
    // Only a length is folded inside the marked loops; their element accesses stay whole, as do
    // those that carry no check site.
    if (in_counted || i.site < 0 || i.n < 2) return false;
    int64_t idx = i.b;
    if (auto c = const_of(f, defs, idx)) {
        // For length 4, index 3 needs no check and becomes a bare access, while index 4 stays as
        // written and still traps at run time.
        if (*c < 0 || *c >= n) return false;
    } else {
        int64_t kn = new_val(g, Ty::Int());
        out.push_back(packed(kn, Opcode::Const, {}, n, 0.0, "", -1));
        // The check takes over the access's site, so a trap still reports the same place, and it
        // must come before the load or store.
        out.push_back(packed(-1, Opcode::Bounds, {idx, kn}, 0, 0.0, "", i.site));
    }
    int64_t d = new_val(g, Ty::Int());
    out.push_back(inst(d, Opcode::Data, {i.a}));
    if (i.opcode == Opcode::Get) {
        out.push_back(packed(i.dst, Opcode::Ldx, {d, idx}, f.vals.at(i.dst).elem_bytes(), 0.0, "", -1));
    } else {
        out.push_back(packed(-1, Opcode::Stx, {d, idx, i.c}, f.vals.at(i.c).elem_bytes(), 0.0, "", -1));
    }
    return true;
}

}  // namespace

// Collects the new lists, sorts each use into push, read or disqualifying, then asks length_of
// about those left. Lists without a known length are absent from the result.
KnownLens known_lengths(const Func& f, const FuncLookup* m) {
    KnownLens out;
    size_t nv = f.vals.size();
    std::vector<bool> cand(nv, false);
    bool any = false;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && is_list_new(i.name) && i.dst >= 0 && size_t(i.dst) < nv &&
                f.vals[i.dst].tag == TyTag::List) {
                cand[i.dst] = true;
                any = true;
            }
    if (!any) return out;
    auto is_cand = [&](int64_t v) { return v >= 0 && size_t(v) < nv && cand[v]; };
    AtMap pushes, reads;
    std::set<int64_t> bad;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        for (size_t k = 0; k < blk.insts.size(); ++k) {
            const Inst& i = blk.insts[k];
            // Each operand is judged on its own, so a list passed twice to one call must be
            // acceptable in both positions.
            for (int64_t j = 0; j < i.argc(); ++j) {
                int64_t x = i.arg(j);
                if (!is_cand(x)) continue;
                At at{int64_t(b), int64_t(k)};
                if (j == 0 && i.opcode == Opcode::Call && list_push_name(i.name)) {
                    add_at(pushes, x, at);
                } else if (j == 0 && (i.opcode == Opcode::Get || i.opcode == Opcode::Len ||
                                      i.opcode == Opcode::Set || i.opcode == Opcode::Data)) {
                    add_at(reads, x, at);
                } else if (i.opcode == Opcode::Call && keeps_length(m, i.name, j)) {
                    // Counted as a read, so the call is held to the same placement after the
                    // pushes as a "len".
                    add_at(reads, x, at);
                } else {
                    bad.insert(x);
                }
            }
        }
        // Leaving through a terminator makes the list known under another value, whose pushes
        // would go unseen.
        for (int64_t v : blk.term.uses())
            if (is_cand(v)) bad.insert(v);
    }
    std::vector<Def> defs = defs_of(f);
    Doms dom = dominators(f);
    std::vector<LoopInfo> loops = find_loops(f);
    Ids pred_count(f.blocks.size(), 0);
    // Counts edges, not blocks: a branch with both targets equal adds 2.
    for (const Block& b : f.blocks)
        for (int64_t t : b.term.targets) pred_count.at(t) += 1;
    for (size_t x = 0; x < nv; ++x) {
        // A list with no reads has nothing to rewrite.
        if (!cand[x] || bad.count(int64_t(x)) || !reads.count(int64_t(x))) continue;
        static const std::vector<At> none;
        auto p = pushes.find(int64_t(x));
        auto n = length_of(f, defs, dom, loops, pred_count, int64_t(x), p == pushes.end() ? none : p->second,
                           reads[int64_t(x)]);
        if (n) out[int64_t(x)] = *n;
    }
    return out;
}

Func known_lists(const Func& f, const OptSwitches& sw, const FuncLookup* m) {
    if (sw.off("constlen") || text::starts_with(f.name, "rt.")) return f;
    std::map<int64_t, int64_t> known;
    // With "lencalls" not on, the null lookup makes keeps_length refuse each call.
    for (const auto& [x, k] : known_lengths(f, sw.on("lencalls") ? m : nullptr)) known[x] = k.n;
    if (known.empty()) return f;
    std::vector<Def> defs = defs_of(f);
    std::vector<bool> marked(f.blocks.size(), false);
    // Marks all blocks of such a loop, nested ones included, for the in_counted test of
    // rewrite_access.
    for (const LoopInfo& lp : find_loops(f))
        if (lp.exits == 1 && counted_multi(f, defs, lp))
            for (int64_t b : lp.blocks) marked[b] = true;
    // The rewrite goes into a copy because defs holds positions in f, which would shift as
    // instructions are added. Blocks are neither added nor removed, so an index means the same
    // block in both.
    Func g = f;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        std::vector<Inst> out;
        bool changed = false;
        for (const Inst& i : f.blocks[b].insts) {
            if (rewrite_access(g, f, defs, i, known, marked[b], out)) {
                changed = true;
            } else {
                out.push_back(i);
            }
        }
        if (changed) g.blocks[b].insts = std::move(out);
    }
    return g;
}

void known_lists_step(Func& f, Pipe& p) { f = known_lists(f, p.sw, p.look); }

}  // namespace zyl::mir
