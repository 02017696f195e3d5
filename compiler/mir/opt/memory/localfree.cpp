// Lists a function makes and keeps to itself (`x := a.chars()`, rows of a
// table made by comprehensions) go back to the heap as it returns: the next
// call's lists take the same blocks while they are still in the cache, and
// a function called millions of times no longer fills the heap toward a
// collection that scans everything else live. A list qualifies when every
// value it flows through (copies, block parameters) is only read, written
// by index, pushed to or joined, and every list of those values comes from
// a maker of fresh storage: nothing else can hold it or a view of its
// storage once the function returns.
#include <set>
#include <vector>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/bounds/bce.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/memory/reuse.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool fresh_maker(const Inst& i) {
    return i.opcode == Opcode::Call && i.dst >= 0 &&
           (is_list_new(i.name) || is_list_new_for(i.name) || i.name == "rt.str_chars");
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

struct Classes {
    Ids up;
    int64_t root(int64_t x) {
        while (up[size_t(x)] != x) x = up[size_t(x)] = up[size_t(up[size_t(x)])];
        return x;
    }
    void join(int64_t a, int64_t b) { up[size_t(root(a))] = root(b); }
};

// Whether the address `v` (a list's data word) is only an address of loads
// and stores.
bool only_address(const Func& f, int64_t v) {
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j) {
                if (i.arg(j) != v) continue;
                bool addr = j == 0 && (i.opcode == Opcode::Ldx || i.opcode == Opcode::Stx || i.opcode == Opcode::Vldx ||
                                       i.opcode == Opcode::Vstx || i.opcode == Opcode::Load);
                bool stored_at = j == 0 && i.opcode == Opcode::Store;
                if (!addr && !stored_at) return false;
            }
        for (int64_t u : b.term.uses())
            if (u == v) return false;
    }
    return true;
}

void free_in(Func& f) {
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
            if (i.opcode == Opcode::Data && i.argc() == 1 && i.dst >= 0 && !only_address(f, i.dst)) spoil(i.arg(0));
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
                        fine = j == 0 && plain_list_call(i.name);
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
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        if (f.blocks[b].term.kind != TermKind::Return || doms.pre_of[b] < 0) continue;
        for (int64_t m : makers) {
            // Each maker's last list, where every way to this return made one.
            if (!doms.has(int64_t(b), defs[size_t(m)].block)) continue;
            f.blocks[b].insts.push_back(packed(-1, Opcode::Call, {m}, 0, 0.0, "rt.list_local_free", -1));
        }
    }
}

}  // namespace

void each_program_func(Module& m, const std::string& rt, void (*in)(Func&)) {
    bool there = false;
    for (const Func& f : m.funcs) there = there || f.name == rt;
    for (const std::string& n : m.rt_assumed) there = there || n == rt;
    if (!there) return;
    for (Func& f : m.funcs)
        if (!text::starts_with(f.name, "rt.")) in(f);
}

void free_local_lists(Module& m, const OptSwitches& sw) {
    if (!sw.off("localfree")) each_program_func(m, "rt.list_local_free", free_in);
}

}  // namespace zyl::mir
