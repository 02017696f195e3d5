#include "mir/genframe/genframe.hpp"

#include <map>
#include <set>

#include "mir/ir/verify.hpp"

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
    int64_t konst(Block& b, int64_t v, const Ty& t = Ty::Int()) {
        int64_t d = value(t);
        b.insts.push_back(packed(d, Opcode::Const, {}, v, 0.0, "", -1));
        return d;
    }
    // The value a step gives once the body has ended: none, or a plain 0.
    int64_t zero(Block& b, const Ty& t) {
        if (!t.is_float()) return konst(b, 0, t);
        int64_t d = value(t);
        b.insts.push_back(packed(d, Opcode::Fconst, {}, 0, 0.0, "", -1));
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

// Block layout of the step function: the dispatch on the state, the ended
// block, then the body's blocks in their order.
constexpr int64_t DISPATCH = 0, ENDED = 1, BODY = 2;

}  // namespace

GenFrame gen_frame(const Func& body, const Ty& ret) {
    Builder bd;
    bd.f = body;
    Func& f = bd.f;
    const Ids params = body.blocks.empty() ? Ids{} : body.blocks[0].params;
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
    // 2. A yield stores the state that resumes after it and returns its
    // value; the body's end stores -1 and returns the ended value.
    const int64_t frame = bd.value(Ty::Int());
    f.names.back() = "frame";
    std::set<int64_t> yielding;
    for (size_t k = 0; k < yields.size(); k++) {
        auto [b, v] = yields[k];
        Block& blk = f.blocks[(size_t)b];
        int64_t st = bd.konst(blk, (int64_t)k + 1);
        blk.insts.push_back(packed(-1, Opcode::Store, {frame, st}, 8 * GEN_STATE, 0.0, "", -1));
        blk.term = return_of(v);
        yielding.insert(b);
    }
    for (size_t b = 0; b < f.blocks.size(); b++) {
        Block& blk = f.blocks[b];
        if (blk.term.kind != TermKind::Return || yielding.count((int64_t)b)) continue;
        int64_t done = bd.konst(blk, -1);
        blk.insts.push_back(packed(-1, Opcode::Store, {frame, done}, 8 * GEN_STATE, 0.0, "", -1));
        blk.term = return_of(bd.zero(blk, ret));
    }
    // 3. The dispatch: 0 starts the body, k resumes after the k-th yield,
    // anything else has ended. The body reads its arguments from the frame.
    for (auto& blk : f.blocks)
        for (auto& x : blk.term.targets) x += BODY;
    if (!f.blocks.empty()) f.blocks[0].params.clear();
    Block entry, ended;
    entry.params = {frame};
    int64_t state = bd.value(Ty::Int());
    f.names.back() = "state";
    entry.insts.push_back(packed(state, Opcode::Load, {frame}, 8 * GEN_STATE, 0.0, "", -1));
    Ids cases{BODY};
    for (int64_t r : resume) cases.push_back(r + BODY);
    entry.term = switch_on(state, cases, ENDED);
    ended.term = return_of(bd.zero(ended, ret));
    f.blocks.insert(f.blocks.begin(), {entry, ended});
    f.params = {frame};
    f.ret = ret;

    // 4. Only a value read where its definition does not dominate lives
    // across a yield: the resume blocks are reached from the dispatch alone.
    // Such a value gets a slot; arguments have theirs from the constructor.
    const Doms doms = dominators(f);
    std::map<int64_t, int64_t> def_block, slot;
    for (size_t b = 0; b < f.blocks.size(); b++) {
        for (int64_t p : f.blocks[b].params) def_block[p] = (int64_t)b;
        for (const auto& i : f.blocks[b].insts)
            if (i.dst >= 0) def_block[i.dst] = (int64_t)b;
    }
    for (size_t j = 0; j < params.size(); j++) {
        def_block[params[j]] = BODY;
        slot[params[j]] = (int64_t)j;
    }
    const int64_t nparams = (int64_t)params.size();
    int64_t nslots = nparams;
    std::vector<std::vector<int64_t>> need(f.blocks.size());
    std::set<int64_t> read_here;  // arguments read where the body's start dominates
    auto note_use = [&](int64_t v, int64_t b) {
        auto it = def_block.find(v);
        if (v < 0 || it == def_block.end()) return;
        // An unreachable block keeps nothing alive, but still reads an
        // argument from somewhere defined.
        bool dead = doms.pre_of[(size_t)b] < 0;
        if (dead && !(slot.count(v) && slot[v] < nparams)) return;
        if (!dead && (it->second == b || doms.has(b, it->second))) {
            read_here.insert(v);
            return;
        }
        auto& nb = need[(size_t)b];
        for (int64_t w : nb)
            if (w == v) return;
        nb.push_back(v);
        if (!slot.count(v)) slot[v] = nslots++;
    };
    for (size_t b = 0; b < f.blocks.size(); b++) {
        for (const auto& i : f.blocks[b].insts)
            for (int64_t v : i.operands()) note_use(v, (int64_t)b);
        for (int64_t v : f.blocks[b].term.uses()) note_use(v, (int64_t)b);
    }
    const size_t known = f.vals.size();
    auto word_of = [&](int64_t v) { return 8 * (GEN_SLOT0 + slot.at(v)); };
    auto slotted = [&](int64_t v) { return v >= 0 && (size_t)v < known && slot.count(v); };
    // 5. A slotted value is stored right after its definition and read back
    // at the top of each block that its definition does not dominate.
    for (size_t b = 0; b < f.blocks.size(); b++) {
        Block& blk = f.blocks[b];
        std::map<int64_t, int64_t> local;
        std::vector<Inst> out;
        if ((int64_t)b == BODY)
            for (int64_t p : params)
                if (read_here.count(p)) out.push_back(packed(p, Opcode::Load, {frame}, word_of(p), 0.0, "", -1));
        for (int64_t p : blk.params)
            if (slotted(p)) out.push_back(packed(-1, Opcode::Store, {frame, p}, word_of(p), 0.0, "", -1));
        for (int64_t v : need[b]) {
            int64_t w = bd.value(f.vals[(size_t)v]);
            f.names.back() = f.names[(size_t)v];
            out.push_back(packed(w, Opcode::Load, {frame}, word_of(v), 0.0, "", -1));
            local[v] = w;
        }
        for (const Inst& i : blk.insts) {
            Ids ops = i.operands();
            for (auto& v : ops)
                if (auto it = local.find(v); it != local.end()) v = it->second;
            out.push_back(i.with_args(ops));
            if (slotted(i.dst))
                out.push_back(packed(-1, Opcode::Store, {frame, i.dst}, word_of(i.dst), 0.0, "", -1));
        }
        rename_term(blk.term, local);
        blk.insts = std::move(out);
    }
    return GenFrame{f, nslots - nparams};
}

}  // namespace zyl::mir
