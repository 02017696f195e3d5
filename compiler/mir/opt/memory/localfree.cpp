// Lists a function makes and keeps to itself (`x := a.chars()`, rows of a
// table made by comprehensions) go back to the heap as it returns: the next
// call's lists take the same blocks while they are still in the cache, and
// a function called millions of times no longer fills the heap toward a
// collection that scans everything else live. A list qualifies when every
// value it flows through (copies, block parameters) is only read, written
// by index, pushed to or joined, and every list of those values comes from
// a maker of fresh storage: nothing else can hold it or a view of its
// storage once the function returns. Where one block outside every loop
// comes after the list's last use on every way to those returns
// (freeearly), it goes back there instead: main's lists no longer keep
// what they hold alive to the end of the program. A length read late of
// such a list, which nothing changed since an earlier read (lenlate), takes
// the earlier value first, so that read no longer keeps the list. One made
// in a loop and carried by none goes back in the same turn (loopfree). A
// list may be handed to a function whose parameter keeps nothing of it, by
// the parameters' escape summary (argfree). A list of records held in place
// may have its elements' addresses taken, for loads and stores only
// (flatfree): a list replaced by its own sorted copy goes back once copied.
// One whose last use copies it into another list or into bytes goes back
// after that copy (copyfree); bytes made of it there take its storage
// (bytestake).
#include <map>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/bounds/bce.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/memory/escape.hpp"
#include "mir/opt/memory/reuse.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool fresh_maker(const Inst& i) {
    return i.opcode == Opcode::Call && i.dst >= 0 &&
           (is_list_new(i.name) || is_list_new_for(i.name) || i.name == "rt.str_chars");
}

bool flat_push_call(const Inst& i) {
    return i.opcode == Opcode::Call && i.dst >= 0 && i.argc() >= 1 && (i.name == "rt.flat_push" || i.name == "rt.flat_push_refs");
}

// Runtime entries that read a list or grow it in place and keep nothing of
// it; the list is their first operand.
bool plain_list_call(const std::string& n) {
    static const std::set<std::string> names{"rt.list_push",  "rt.list_pushf",      "rt.list_pushb",
                                             "rt.list_pushw", "rt.list_pushd",      "rt.list_reserve",
                                             "rt.list_grow",  "rt.list_join",       "rt.list_join_chars",
                                             "rt.out_join",   "rt.out_join_chars", "rt.list_join_ints"};
    return names.count(n) > 0;
}

// Copies of a list's elements into another list or into bytes, as its last
// use (copyfree): the operand positions of the lists they read.
bool copying_list_call(const std::string& n, int64_t pos) {
    return (n == "rt.list_extend" && pos <= 1) || (n == "rt.bytes_from_list" && pos == 0);
}

struct Classes {
    Ids up;
    int64_t root(int64_t x) {
        while (up[size_t(x)] != x) x = up[size_t(x)] = up[size_t(up[size_t(x)])];
        return x;
    }
    void join(int64_t a, int64_t b) { up[size_t(root(a))] = root(b); }
};

// Whether the address `v` (a list's data word) is only an address of loads
// and stores; with `inner`, also of the elements' addresses made of it by
// sums (a list of records held in place, flatfree).
bool only_address(const Func& f, const UseIndex& uses, int64_t v, bool inner, int depth = 0) {
    for (const UseIndex::Use& u : uses.of(v)) {
        if (u.at < 0) return false;
        const Inst& i = f.blocks[size_t(u.block)].insts[size_t(u.at)];
        bool addr = u.pos == 0 && (i.opcode == Opcode::Ldx || i.opcode == Opcode::Stx || i.opcode == Opcode::Vldx ||
                                   i.opcode == Opcode::Vstx || i.opcode == Opcode::Load);
        bool stored_at = u.pos == 0 && i.opcode == Opcode::Store;
        bool offset = inner && depth < 4 && i.opcode == Opcode::Add && i.dst >= 0 &&
                      only_address(f, uses, i.dst, inner, depth + 1);
        if (!addr && !stored_at && !offset) return false;
    }
    return true;
}

// Blocks reachable from the successors of `from` (not `from` itself
// unless a way leads back to it), going no further than `stop`.
std::vector<bool> reached_after(const Func& f, int64_t from, int64_t stop = -1) {
    std::vector<bool> seen(f.blocks.size(), false);
    Ids work(f.blocks[size_t(from)].term.targets);
    while (!work.empty()) {
        int64_t b = work.back();
        work.pop_back();
        if (b < 0 || seen[size_t(b)]) continue;
        seen[size_t(b)] = true;
        if (b == stop) continue;
        for (int64_t t : f.blocks[size_t(b)].term.targets) work.push_back(t);
    }
    return seen;
}

// The values whose reads stand for reads of a list: its own values and the
// data addresses taken of them (only_address keeps those to loads and stores),
// with `inner` the elements' addresses too.
using RootOf = std::function<int64_t(int64_t)>;

Ids data_roots(const Func& f, const RootOf& root_of, bool inner) {
    Ids of(f.vals.size(), -1);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if ((i.opcode == Opcode::Data && i.argc() == 1 && i.dst >= 0) || (inner && flat_push_call(i)))
                of[size_t(i.dst)] = root_of(i.arg(0));
    for (bool grew = inner; grew;) {
        grew = false;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.opcode != Opcode::Add || i.dst < 0 || of[size_t(i.dst)] >= 0) continue;
                for (int64_t j = 0; j < i.argc(); ++j)
                    if (i.arg(j) >= 0 && of[size_t(i.arg(j))] >= 0) {
                        of[size_t(i.dst)] = of[size_t(i.arg(j))];
                        grew = true;
                        break;
                    }
            }
    }
    return of;
}

int64_t read_root(const RootOf& root_of, const Ids& data_of, int64_t v) {
    if (v < 0) return -1;
    int64_t r = root_of(v);
    return r >= 0 ? r : data_of[size_t(v)];
}

// What can change a list's length: a push, or a store of its length word,
// or a function it is handed to (a `mut` parameter's list is the caller's).
bool sets_length(const Inst& i) {
    if (i.opcode == Opcode::Store) return i.imm == 0;
    return i.opcode == Opcode::Call && (text::starts_with(i.name, "rt.list_push") || flat_push_call(i) ||
                                        i.name == "rt.list_extend" || !text::starts_with(i.name, "rt."));
}

void late_lengths(Func& f, const RootOf& root_of, const std::vector<bool>& bad) {
    Doms doms = dominators(f);
    struct Read {
        int64_t block, at, list, dst;
    };
    std::vector<Read> reads;
    std::vector<std::pair<int64_t, int64_t>> sets;  // (block, at) of each length change of a good class
    std::vector<int64_t> set_root;
    for (size_t b = 0; b < f.blocks.size(); ++b)
        for (size_t k = 0; k < f.blocks[b].insts.size(); ++k) {
            const Inst& i = f.blocks[b].insts[k];
            if (i.argc() < 1) continue;
            int64_t r = root_of(i.arg(0));
            if (r >= 0 && !bad[size_t(r)] && i.opcode == Opcode::Len && i.dst >= 0)
                reads.push_back({int64_t(b), int64_t(k), i.arg(0), i.dst});
            if (!sets_length(i)) continue;
            for (int64_t j = 0; j < (i.opcode == Opcode::Call ? i.argc() : 1); ++j) {
                int64_t rj = root_of(i.arg(j));
                if (rj < 0 || bad[size_t(rj)]) continue;
                sets.push_back({int64_t(b), int64_t(k)});
                set_root.push_back(rj);
            }
        }
    std::vector<std::vector<bool>> after;  // per block on demand: reached from its successors
    std::vector<bool> have(f.blocks.size(), false);
    after.resize(f.blocks.size());
    auto reached = [&](int64_t b) -> const std::vector<bool>& {
        if (!have[size_t(b)]) {
            after[size_t(b)] = reached_after(f, b);
            have[size_t(b)] = true;
        }
        return after[size_t(b)];
    };
    for (const Read& late : reads) {
        for (const Read& first : reads) {
            if (first.list != late.list || first.dst == late.dst) continue;
            bool before = first.block == late.block ? first.at < late.at
                                                    : doms.has(late.block, first.block) && doms.pre_of[size_t(late.block)] >= 0;
            if (!before) continue;
            // No change of the list's length on a way from the first read to the late one.
            int64_t root = root_of(late.list);
            bool changed = false;
            for (size_t s = 0; s < sets.size() && !changed; ++s) {
                if (set_root[s] != root) continue;
                auto [b, k] = sets[s];
                bool from_first = (b == first.block && k > first.at) || reached(first.block)[size_t(b)];
                bool to_late = (b == late.block && k < late.at) || reached(b)[size_t(late.block)];
                changed = from_first && to_late;
            }
            if (changed) continue;
            f.blocks[size_t(late.block)].insts[size_t(late.at)] = packed(late.dst, Opcode::Copy, {first.dst}, 0, 0.0, "", -1);
            break;
        }
    }
}

struct Free {
    int64_t block, at, list;
};

// The early place of a maker's free: the first block from the maker's own
// down the dominator tree to the one common to all its returns, outside
// every loop, that no read of the list follows.
struct Placer {
    const Func& f;
    const Doms& doms;
    RootOf root_of;
    Ids data_of;
    std::vector<std::map<int64_t, int64_t>> reads;  // per block: root -> index of its last read
    std::vector<bool> looped;
    std::vector<std::vector<bool>> loops;  // per loop, its blocks
    std::set<int64_t> carried;             // roots of lists a block parameter holds
    bool inner = false;

    void index() {
        data_of = data_roots(f, root_of, inner);
        reads.assign(f.blocks.size(), {});
        looped.assign(f.blocks.size(), false);
        for (const LoopInfo& lp : find_loops(f)) {
            for (int64_t b : lp.blocks) looped[size_t(b)] = true;
            loops.push_back(lp.member);
        }
        for (size_t b = 0; b < f.blocks.size(); ++b) {
            const Block& blk = f.blocks[b];
            auto note = [&](int64_t v, int64_t at) {
                int64_t r = read_root(root_of, data_of, v);
                if (r < 0) return;
                auto [it, fresh] = reads[b].emplace(r, at);
                if (!fresh) it->second = std::max(it->second, at);
            };
            for (size_t k = 0; k < blk.insts.size(); ++k)
                for (int64_t j = 0; j < blk.insts[k].argc(); ++j) note(blk.insts[k].arg(j), int64_t(k));
            for (int64_t u : blk.term.uses()) note(u, int64_t(blk.insts.size()));
            for (int64_t p : blk.params) {
                note(p, -1);
                if (root_of(p) >= 0) carried.insert(root_of(p));
            }
        }
    }

    bool same_loops(int64_t a, int64_t b) const {
        for (const auto& in : loops)
            if (in[size_t(a)] != in[size_t(b)]) return false;
        return true;
    }

    // The place after the last read in x (past the maker in its own block),
    // or none where x's terminator reads the list.
    std::optional<int64_t> after_reads(int64_t x, int64_t root, Def def) const {
        int64_t last = last_read(x, root);
        const auto& insts = f.blocks[size_t(x)].insts;
        if (last >= int64_t(insts.size())) return std::nullopt;
        int64_t at = std::max(last, x == def.block ? def.at : int64_t(-1)) + 1;
        // A join read last may be wrapped into the text made of it next; a
        // function's results are read next to its call (the words after it).
        if (at > 0 && insts[size_t(at - 1)].opcode == Opcode::Call &&
            (insts[size_t(at - 1)].name == "rt.list_join" || !text::starts_with(insts[size_t(at - 1)].name, "rt.")))
            at = int64_t(insts.size());
        return at;
    }

    bool read_in(const std::vector<bool>& blocks, int64_t root, int64_t except) const {
        for (size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b] && int64_t(b) != except && last_read(int64_t(b), root) > -2) return true;
        return false;
    }

    // A maker inside a loop whose list no block parameter carries: its list
    // goes back in the same turn of the loop, in a block of the same loops
    // that it dominates, once no read follows before the maker runs again.
    std::optional<Free> in_loop(int64_t m, Def def) const {
        int64_t root = root_of(m), d = def.block;
        if (d < 0 || !looped[size_t(d)] || carried.count(root)) return std::nullopt;
        Ids cands;
        for (size_t b = 0; b < f.blocks.size(); ++b)
            if (doms.pre_of[b] >= 0 && doms.has(int64_t(b), d) && same_loops(int64_t(b), d)) cands.push_back(int64_t(b));
        std::sort(cands.begin(), cands.end(), [&](int64_t a, int64_t b) { return doms.pre_of[size_t(a)] < doms.pre_of[size_t(b)]; });
        if (cands.size() > 32) cands.resize(32);
        for (int64_t x : cands) {
            std::optional<int64_t> at = after_reads(x, root, def);
            if (!at) continue;
            const std::vector<bool> later = reached_after(f, x, d);
            if (later[size_t(x)] && x != d) continue;
            if (read_in(later, root, d)) continue;
            return Free{x, *at, m};
        }
        return std::nullopt;
    }

    int64_t last_read(int64_t b, int64_t root) const {
        auto it = reads[size_t(b)].find(root);
        return it == reads[size_t(b)].end() ? -2 : it->second;
    }

    std::optional<Free> early(int64_t m, Def def, const Ids& rets) const {
        if (rets.empty() || def.block < 0) return std::nullopt;
        int64_t root = root_of(m);
        int64_t common = rets[0];
        for (int64_t r : rets)
            while (!doms.has(r, common)) common = doms.idom_of[size_t(common)];
        Ids chain;
        for (int64_t b = common;; b = doms.idom_of[size_t(b)]) {
            chain.push_back(b);
            if (b == def.block || b == doms.idom_of[size_t(b)]) break;
        }
        if (chain.back() != def.block) return std::nullopt;
        std::reverse(chain.begin(), chain.end());
        // Whether a block reached from each block's successors reads the
        // list, for all blocks at once: asked down a long chain, a walk of
        // the function per block was the square of its length.
        size_t nb = f.blocks.size();
        std::vector<bool> read_later(nb, false);
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t b = nb; b-- > 0;) {
                if (read_later[b]) continue;
                for (int64_t t : f.blocks[b].term.targets)
                    if (read_later[size_t(t)] || last_read(t, root) > -2) {
                        read_later[b] = grew = true;
                        break;
                    }
            }
        }
        for (int64_t x : chain) {
            if (looped[size_t(x)] || read_later[size_t(x)]) continue;
            std::optional<int64_t> at = after_reads(x, root, def);
            if (!at) continue;
            if (reached_after(f, x)[size_t(x)]) continue;
            return Free{x, *at, m};
        }
        return std::nullopt;
    }
};

void free_in(Func& f, bool early, bool lenlate, bool loopfree, bool flat, bool copies, bool take,
             const ParamEscapes* pe) {
    if (f.blocks.empty()) return;
    size_t n = f.vals.size();
    std::vector<bool> list(n, false);
    for (size_t v = 0; v < n; ++v) list[v] = is_list(f.vals[v]);
    Classes c{Ids(n)};
    for (size_t v = 0; v < n; ++v) c.up[v] = int64_t(v);
    // A class is bad once one of its values comes from anything but a
    // fresh maker, a copy or a block parameter past the entry, flows into a
    // value of another type (a word copied out of it), or has a use other
    // than the plain ones.
    std::vector<bool> bad(n, false);
    std::vector<int64_t> spoilt;
    auto spoil = [&](int64_t v) { spoilt.push_back(v); };
    // Asked once per data address: a walk of the function each time made
    // a function of many lists quadratic.
    std::optional<UseIndex> use_index;
    auto only_addr = [&](int64_t v, bool inner) {
        if (!use_index) use_index.emplace(f);
        return only_address(f, *use_index, v, inner);
    };
    auto flow = [&](int64_t to, int64_t from) {
        if (to < 0 || from < 0) return;
        if (list[size_t(to)] && list[size_t(from)])
            c.join(to, from);
        else if (list[size_t(to)] || list[size_t(from)]) {
            spoil(to);
            spoil(from);
        }
    };
    each_flow(f, flow);
    for (int64_t p : f.blocks[0].params) spoil(p);
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts) {
            if (i.dst >= 0 && list[size_t(i.dst)] && !fresh_maker(i) && i.opcode != Opcode::Copy) spoil(i.dst);
            if (i.opcode == Opcode::Data && i.argc() == 1 && i.dst >= 0 && !only_addr(i.dst, flat)) spoil(i.arg(0));
            for (int64_t j = 0; j < i.argc(); ++j) {
                int64_t v = i.arg(j);
                if (v < 0 || !list[size_t(v)]) continue;
                bool fine = false;
                switch (i.opcode) {
                    case Opcode::Copy: case Opcode::Len: case Opcode::Cap: case Opcode::Data:
                        fine = true;
                        break;
                    // The length and capacity words; the data word only through Data.
                    case Opcode::Load:
                        fine = i.imm == 0 || i.imm == 8;
                        break;
                    case Opcode::Store:
                        fine = j == 0 && i.imm == 0;
                        break;
                    case Opcode::Get: case Opcode::Set: case Opcode::Bounds:
                        fine = j == 0;
                        break;
                    case Opcode::Call:
                        fine = (j == 0 && plain_list_call(i.name)) ||
                               (j == 0 && flat && flat_push_call(i) && only_addr(i.dst, true)) ||
                               (j == 0 && flat && i.name == "rt.flat_reserve") ||
                               (copies && copying_list_call(i.name, j)) ||
                               (pe && !text::starts_with(i.name, "rt.") && !pe->keeps(i.name, j));
                        break;
                    default:
                        break;
                }
                if (!fine) spoil(v);
            }
        }
        if (b.term.value >= 0 && list[size_t(b.term.value)]) spoil(b.term.value);
        if (b.term.cond >= 0 && list[size_t(b.term.cond)]) spoil(b.term.cond);
    }
    for (int64_t v : spoilt) bad[size_t(c.root(v))] = true;
    std::vector<Def> defs = defs_of(f);
    Doms doms = dominators(f);
    Ids makers;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (fresh_maker(i) && !bad[size_t(c.root(i.dst))]) makers.push_back(i.dst);
    if (makers.empty()) return;
    auto root_of = [&](int64_t v) { return v >= 0 && size_t(v) < n && list[size_t(v)] ? c.root(v) : int64_t(-1); };
    if (lenlate) late_lengths(f, root_of, bad);
    Placer place{f, doms, root_of, {}, {}, {}, {}, {}, flat};
    if (early) place.index();
    std::vector<Free> frees;
    for (int64_t m : makers) {
        Ids rets;
        for (size_t b = 0; b < f.blocks.size(); ++b)
            if (f.blocks[b].term.kind == TermKind::Return && doms.pre_of[b] >= 0 &&
                doms.has(int64_t(b), defs[size_t(m)].block))
                rets.push_back(int64_t(b));
        // Each maker's last list, where every way to this return made one.
        std::optional<Free> at = early && loopfree ? place.in_loop(m, defs[size_t(m)]) : std::nullopt;
        if (!at && early) at = place.early(m, defs[size_t(m)], rets);
        if (at) {
            frees.push_back(*at);
            continue;
        }
        for (int64_t b : rets) frees.push_back({b, int64_t(f.blocks[size_t(b)].insts.size()), m});
    }
    // Later places first, so the earlier ones keep their indexes.
    std::stable_sort(frees.begin(), frees.end(), [](const Free& a, const Free& b) {
        return a.block != b.block ? a.block < b.block : a.at > b.at;
    });
    for (const Free& fr : frees) {
        auto& insts = f.blocks[size_t(fr.block)].insts;
        // Bytes made of the list just before it goes back take its storage
        // instead of a copy (bytestake).
        if (take && fr.at > 0) {
            Inst& last = insts[size_t(fr.at - 1)];
            if (last.opcode == Opcode::Call && last.name == "rt.bytes_from_list" && last.argc() == 1 &&
                root_of(last.arg(0)) == root_of(fr.list)) {
                last.name = "rt.bytes_take_list";
                continue;
            }
        }
        insts.insert(insts.begin() + fr.at, packed(-1, Opcode::Call, {fr.list}, 0, 0.0, "rt.list_local_free", -1));
    }
}

}  // namespace

void each_program_func(Module& m, const std::string& rt, const std::function<void(Func&)>& in) {
    bool there = false;
    for (const Func& f : m.funcs) there = there || f.name == rt;
    for (const std::string& n : m.rt_assumed) there = there || n == rt;
    if (!there) return;
    for (Func& f : m.funcs)
        if (!text::starts_with(f.name, "rt.")) in(f);
}

void free_local_lists(Module& m, const OptSwitches& sw) {
    if (sw.off("localfree")) return;
    bool early = !sw.off("freeearly"), lenlate = !sw.off("lenlate"), loopfree = !sw.off("loopfree");
    bool flat = !sw.off("flatfree"), copies = !sw.off("copyfree"), take = !sw.off("bytestake");
    std::optional<ParamEscapes> pe;
    if (!sw.off("argfree")) pe = param_escapes(m);
    each_program_func(m, "rt.list_local_free",
                      [&](Func& f) { free_in(f, early, lenlate, loopfree, flat, copies, take, pe ? &*pe : nullptr); });
}

}  // namespace zyl::mir
