#include "mir/genframe/genframe.hpp"

#include <map>
#include <set>

namespace zyl::mir {

namespace {

bool is_yield(const Inst& i) { return i.opcode == Opcode::Call && i.name == GEN_YIELD; }

struct Builder {
    Func f;
    int64_t value(const Ty& t) {
        f.vals.push_back(t);
        f.names.push_back("");
        return (int64_t)f.vals.size() - 1;
    }
    int64_t konst(Block& b, int64_t v) {
        int64_t d = value(Ty::Int());
        b.insts.push_back(packed(d, Opcode::Const, {}, v, 0.0, "", -1));
        return d;
    }
};

void rename_term(Term& t, const std::map<int64_t, int64_t>& m) {
    auto re = [&](int64_t& v) {
        if (auto it = m.find(v); it != m.end()) v = it->second;
    };
    re(t.cond);
    re(t.value);
    for (auto& as : t.args)
        for (auto& a : as) re(a);
}

}  // namespace

GenFrame gen_frame(const Func& body, const Ty& ret) {
    Builder bd;
    bd.f = body;
    Func& f = bd.f;
    const int64_t nparams = (int64_t)body.params.size();
    // 1. Split each block at its yields: the part before returns the value,
    // the rest becomes a block of its own that a later call resumes at.
    std::vector<int64_t> resume;  // block of state k + 1
    std::vector<std::pair<int64_t, int64_t>> yields;  // (block, yielded value)
    for (size_t b = 0; b < f.blocks.size(); b++) {
        for (size_t k = 0; k < f.blocks[b].insts.size(); k++) {
            if (!is_yield(f.blocks[b].insts[k])) continue;
            Block rest;
            rest.insts.assign(f.blocks[b].insts.begin() + (long)k + 1, f.blocks[b].insts.end());
            rest.term = f.blocks[b].term;
            int64_t v = f.blocks[b].insts[k].a;
            f.blocks[b].insts.resize(k);
            f.blocks.push_back(rest);
            resume.push_back((int64_t)f.blocks.size() - 1);
            yields.push_back({(int64_t)b, v});
            f.blocks[b].term = unreachable_term();  // filled in below
            break;  // the rest is scanned as its own block
        }
    }
    // 2. Where each value is defined, and which values another block uses.
    std::map<int64_t, int64_t> def_block;
    for (size_t b = 0; b < f.blocks.size(); b++) {
        for (int64_t p : f.blocks[b].params) def_block[p] = (int64_t)b;
        for (const auto& i : f.blocks[b].insts)
            if (i.dst >= 0) def_block[i.dst] = (int64_t)b;
    }
    std::map<int64_t, int64_t> slot;
    auto note_use = [&](int64_t v, size_t b) {
        if (v < 0) return;
        auto it = def_block.find(v);
        if (it == def_block.end() || it->second == (int64_t)b) return;
        if (!slot.count(v)) slot[v] = (int64_t)slot.size();
    };
    for (size_t b = 0; b < f.blocks.size(); b++) {
        for (const auto& i : f.blocks[b].insts)
            for (int64_t v : i.operands()) note_use(v, b);
        for (int64_t v : f.blocks[b].term.uses()) note_use(v, b);
    }
    for (const auto& [blk, v] : yields) note_use(v, (size_t)-1);
    const int64_t frame = bd.value(Ty::Int());
    auto word_of = [&](int64_t v) { return 8 * (GEN_SLOT0 + nparams + slot.at(v)); };
    // 3. Each block loads the slots it reads, and stores the slotted values
    // it defines right after their definition.
    for (size_t b = 0; b < f.blocks.size(); b++) {
        Block& blk = f.blocks[b];
        std::map<int64_t, int64_t> local;
        std::vector<Inst> out;
        auto load_of = [&](int64_t v) -> int64_t {
            if (v < 0 || !slot.count(v) || def_block[v] == (int64_t)b) return v;
            if (auto it = local.find(v); it != local.end()) return it->second;
            int64_t d = bd.value(f.vals[(size_t)v]);
            out.push_back(packed(d, Opcode::Load, {frame}, word_of(v), 0.0, "", -1));
            local[v] = d;
            return d;
        };
        std::vector<Inst> head;
        for (int64_t p : blk.params)
            if (slot.count(p)) head.push_back(packed(-1, Opcode::Store, {frame, p}, word_of(p), 0.0, "", -1));
        out = head;
        for (const Inst& i : blk.insts) {
            Ids ops = i.operands();
            for (auto& v : ops) v = load_of(v);
            out.push_back(i.with_args(ops));
            if (i.dst >= 0 && slot.count(i.dst))
                out.push_back(packed(-1, Opcode::Store, {frame, i.dst}, word_of(i.dst), 0.0, "", -1));
        }
        for (int64_t v : blk.term.uses()) load_of(v);
        rename_term(blk.term, local);
        blk.insts = out;
    }
    // 4. A yield stores the state that resumes after it and returns its
    // value; the body's end stores -1 and returns none.
    for (size_t k = 0; k < yields.size(); k++) {
        auto [b, v] = yields[k];
        Block& blk = f.blocks[(size_t)b];
        int64_t val = v;
        if (slot.count(v) && def_block[v] != b) {
            val = bd.value(f.vals[(size_t)v]);
            blk.insts.push_back(packed(val, Opcode::Load, {frame}, word_of(v), 0.0, "", -1));
        }
        int64_t st = bd.konst(blk, (int64_t)k + 1);
        blk.insts.push_back(packed(-1, Opcode::Store, {frame, st}, 8 * GEN_STATE, 0.0, "", -1));
        blk.term = return_of(val);
    }
    std::set<int64_t> yielding;
    for (const auto& y : yields) yielding.insert(y.first);
    for (size_t b = 0; b < f.blocks.size(); b++) {
        Block& blk = f.blocks[b];
        if (blk.term.kind != TermKind::Return || yielding.count((int64_t)b)) continue;
        int64_t done = bd.konst(blk, -1);
        blk.insts.push_back(packed(-1, Opcode::Store, {frame, done}, 8 * GEN_STATE, 0.0, "", -1));
        blk.term = return_of(bd.konst(blk, 0));
    }
    // 5. A new entry reads the state: 0 starts the body with the arguments
    // from the frame, k resumes, anything else has ended.
    Block entry, start, ended;
    entry.params = {frame};
    int64_t state = bd.value(Ty::Int());
    entry.insts.push_back(packed(state, Opcode::Load, {frame}, 8 * GEN_STATE, 0.0, "", -1));
    Ids args;
    for (int64_t j = 0; j < nparams; j++) {
        int64_t a = bd.value(f.vals[(size_t)body.params[(size_t)j]]);
        start.insts.push_back(packed(a, Opcode::Load, {frame}, 8 * (GEN_SLOT0 + j), 0.0, "", -1));
        args.push_back(a);
    }
    const int64_t first = 0, shift = 3;
    start.term = jump_to(first + shift, args);
    ended.term = return_of(bd.konst(ended, 0));
    Ids cases{1};
    for (int64_t r : resume) cases.push_back(r + shift);
    entry.term = switch_on(state, cases, 2);
    auto move_targets = [&](Term& t) {
        for (auto& x : t.targets) x += shift;
    };
    for (auto& blk : f.blocks) move_targets(blk.term);
    f.blocks.insert(f.blocks.begin(), {entry, start, ended});
    f.params = {frame};
    f.ret = ret;
    return GenFrame{f, (int64_t)slot.size()};
}

}  // namespace zyl::mir
