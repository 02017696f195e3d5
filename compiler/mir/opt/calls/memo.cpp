// Memoisation: a small tree-recursive int function that reads no memory
// keeps its body as NAME$raw, and a wrapper under its own name looks the
// arguments up in a table of the global area before calling the body. The
// body's self-calls still name the wrapper, so every level is cached.
#include <map>

#include "host/text.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/opt/calls/effects.hpp"
#include "mir/opt/later.hpp"

namespace zyl::mir {

namespace {

// Rewrites qualifying functions so that their results are cached in tables held in global words.
// memoize picks the functions with memo_candidate and has memo_wrapper build the replacement
// through MemoBuild, which appends values and instructions to a new Func. A table has MEMO_ENTRIES
// entries of four words: a filled flag at byte 0, the arguments at 8 and 16, the result at 24. A
// colliding call overwrites the entry, so a lookup compares the full arguments and a collision
// costs only a recomputation.
constexpr int64_t MEMO_WORDS = MEMO_ENTRIES * 4;
constexpr int64_t MEMO_HASH = 7919;

struct MemoBuild {
    Func g;

    // vals and names grow together, so a value's id indexes both.
    int64_t fresh(const Ty& t) {
        g.vals.push_back(t);
        g.names.push_back("");
        return int64_t(g.vals.size()) - 1;
    }
    int64_t add(int64_t b, Opcode op, const Ids& args, const Ty& t) {
        int64_t v = fresh(t);
        g.blocks[b].insts.push_back(inst(v, op, args));
        return v;
    }
    int64_t konst(int64_t b, int64_t n) {
        int64_t v = fresh(Ty::Int());
        g.blocks[b].insts.push_back(packed(v, Opcode::Const, {}, n, 0.0, "", -1));
        return v;
    }
    int64_t global(int64_t b, int64_t slot) {
        int64_t k = konst(b, slot);
        int64_t v = fresh(Ty::Int());
        g.blocks[b].insts.push_back(packed(v, Opcode::Prim, {k}, 0, 0.0, "global", -1));
        return v;
    }
    int64_t load(int64_t b, int64_t base, int64_t offset) {
        int64_t v = fresh(Ty::Int());
        g.blocks[b].insts.push_back(packed(v, Opcode::Load, {base}, offset, 0.0, "", -1));
        return v;
    }
    void store(int64_t b, int64_t base, int64_t offset, int64_t v) {
        g.blocks[b].insts.push_back(packed(-1, Opcode::Store, {base, v}, offset, 0.0, "", -1));
    }
};

// The parameter position v is a positive constant below, or -1.
int64_t memo_shift(int64_t v, const std::map<int64_t, const Inst*>& def, const Func& f) {
    auto it = def.find(v);
    if (it == def.end() || it->second->opcode != Opcode::Sub || it->second->n != 2) return -1;
    auto k = def.find(it->second->b);
    if (k == def.end() || k->second->opcode != Opcode::Const || k->second->imm < 1) return -1;
    for (size_t p = 0; p < f.params.size(); ++p)
        if (f.params[p] == it->second->a) return int64_t(p);
    return -1;
}

}  // namespace

bool uses_clone(const Module& m) {
    for (const Func& f : m.funcs)
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.prim == Prim::Clone) return true;
    return false;
}

// Accepts a function whose self-calls pass only parameters or parameters less a positive constant,
// with at least one such decrease per call. f(n - 1) + f(n - 2) passes; f(n - 1) alone has one
// self-call and is refused, as is f(n + 1) + f(n - 1).
bool memo_candidate(const Func& f, const PcEffects& fx) {
    auto e = fx.find(f.name);
    if (e == fx.end() || !e->second.noread || !e->second.scalar) return false;
    // An entry has room for two argument words, hence the limit on parameters.
    if (f.params.empty() || f.params.size() > 2 || f.ret.name() != "int") return false;
    for (int64_t p : f.params)
        if (f.vals[p].name() != "int") return false;
    std::map<int64_t, const Inst*> def;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.dst >= 0) def[i.dst] = &i;
    auto is_param = [&](int64_t v) {
        for (int64_t p : f.params)
            if (p == v) return true;
        return false;
    };
    int64_t self = 0;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            if (i.opcode != Opcode::Call || i.name != f.name) continue;
            ++self;
            if (i.n != int64_t(f.params.size())) return false;
            bool shifted = false;
            for (int64_t a : i.operands()) {
                if (is_param(a)) continue;
                if (memo_shift(a, def, f) < 0) return false;
                shifted = true;
            }
            if (!shifted) return false;
        }
    return self >= 2;
}

Func memo_wrapper(const Func& f, int64_t base) {
    MemoBuild mb;
    mb.g.name = f.name;
    mb.g.ret = Ty::Int();
    bool two = f.params.size() == 2;
    // Block 0 probes, 1 and 2 compare the arguments, 3 returns a hit and 4 computes a miss. With
    // one parameter nothing branches to block 2, which stays unreachable.
    for (int k = 0; k < 5; ++k) mb.g.blocks.push_back(Block{{}, {}, unreachable_term()});
    int64_t p0 = mb.fresh(Ty::Int());
    int64_t p1 = two ? mb.fresh(Ty::Int()) : -1;
    mb.g.params = two ? Ids{p0, p1} : Ids{p0};
    mb.g.blocks[0].params = mb.g.params;

    // Probe: the entry of the arguments' hash.
    int64_t tab = mb.global(0, base);
    int64_t h = p0;
    if (two) {
        int64_t c = mb.konst(0, MEMO_HASH);
        int64_t m = mb.add(0, Opcode::Mul, {p1, c}, Ty::Int());
        h = mb.add(0, Opcode::Add, {p0, m}, Ty::Int());
    }
    // Unread: it makes the module count every word of the table as used.
    mb.global(0, base + MEMO_WORDS - 1);
    // Masking with MEMO_ENTRIES - 1 gives an index in range, even for a negative hash, and reaches
    // every entry only if MEMO_ENTRIES is a power of two.
    int64_t c255 = mb.konst(0, MEMO_ENTRIES - 1);
    int64_t idx = mb.add(0, Opcode::Band, {h, c255}, Ty::Int());
    // 32 is the entry's size in bytes, four words of 8, so index 3 starts at byte 96.
    int64_t c32 = mb.konst(0, 32);
    int64_t off = mb.add(0, Opcode::Mul, {idx, c32}, Ty::Int());
    int64_t ent = mb.add(0, Opcode::Add, {tab, off}, Ty::Int());
    // The flag tells an unwritten entry from a stored one, whose arguments and result may all be
    // 0.
    int64_t flag = mb.load(0, ent, 0);
    int64_t c0 = mb.konst(0, 0);
    int64_t set = mb.add(0, Opcode::Ne, {flag, c0}, Ty::Bool());
    mb.g.blocks[0].term = branch_on(set, 1, 4);

    // The stored arguments must match before the stored result counts.
    int64_t k0 = mb.load(1, ent, 8);
    int64_t same0 = mb.add(1, Opcode::Eq, {k0, p0}, Ty::Bool());
    mb.g.blocks[1].term = branch_on(same0, two ? 2 : 3, 4);
    if (two) {
        int64_t k1 = mb.load(2, ent, 16);
        int64_t same1 = mb.add(2, Opcode::Eq, {k1, p1}, Ty::Bool());
        mb.g.blocks[2].term = branch_on(same1, 3, 4);
    }

    int64_t hit = mb.load(3, ent, 24);
    mb.g.blocks[3].term = return_of(hit);

    int64_t r = mb.fresh(Ty::Int());
    // The entry is written only after the body returns. Nested calls may fill the same entry
    // meanwhile, and writing all its words afterwards keeps arguments and result matched.
    mb.g.blocks[4].insts.push_back(packed(r, Opcode::Call, mb.g.params, 0, 0.0, f.name + "$raw", -1));
    int64_t c1 = mb.konst(4, 1);
    mb.store(4, ent, 0, c1);
    mb.store(4, ent, 8, p0);
    if (two) mb.store(4, ent, 16, p1);
    mb.store(4, ent, 24, r);
    mb.g.blocks[4].term = return_of(r);
    return mb.g;
}

void memoize(Module& m, const OptSwitches& sw) {
    // The wrapper reads and writes its table with plain loads and stores, so a module that uses
    // Clone gets no tables.
    if (uses_clone(m)) return;
    PcEffects fx = pc_effects(m, sw.threads);
    int64_t base = globals_used(m);
    // Taken before the loop, so the wrappers appended below are not themselves considered.
    size_t count = m.funcs.size();
    int64_t done = 0;
    for (size_t k = 0; k < count && done < MEMO_MAX_FUNCS; ++k) {
        const Func& f = m.funcs[k];
        if (text::starts_with(f.name, "rt.") || !memo_candidate(f, fx)) continue;
        // Built before the rename, since the wrapper takes its name and its callee's from f.name.
        // The push_back may move m.funcs, after which f must not be used.
        Func wrapper = memo_wrapper(f, base);
        base += MEMO_WORDS;
        m.funcs[k].name += "$raw";
        m.funcs.push_back(std::move(wrapper));
        ++done;
    }
}

}  // namespace zyl::mir
