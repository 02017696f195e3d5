// Scans over a list of bools a word at a time: a loop whose header tests
// `i < n` and whose body reads `l[i]` first, going straight back for
// `i + 1` on one of the two answers with nothing else changed (a sieve's
// `if not composite[i]`), steps over the bytes that would each go straight
// back before it takes the header again: at the back edge, while eight
// bytes are left below n, it reads the next eight as one word, steps over
// it whole while every byte is the skipped answer, else moves past its
// leading bytes equal to it (ctz of the word less that pattern). A byte other than 0 or 1
// stops the step, so the byte's own test decides it as before. The reads
// stay below n at i + 1 or past, where the loop's own reads are in range.
#include <map>
#include <optional>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/loops/rewrite_each.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

struct Scan {
    int64_t k = -1;     // the counter's position among the header's params
    int64_t i = -1;     // the counter
    int64_t n = -1;     // the bound
    int64_t base = -1;  // the bytes' address
    int64_t body = -1;  // the block that reads the byte
    bool skip_on = true;  // the answer that goes straight back
    int64_t latch = -1;   // the block whose jump back the step goes before
};

// Whether the path from block `from` (entered with no arguments) runs only
// pure instructions and jumps to the header with the counter stepped by
// one and every other parameter as it was.
bool straight_back(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, int64_t from, Scan& s) {
    std::map<int64_t, int64_t> as;  // block parameter -> the value it holds
    auto val = [&](int64_t v) {
        auto it = as.find(v);
        return it == as.end() ? v : it->second;
    };
    int64_t b = from;
    for (int steps = 0; steps < 6; ++steps) {
        const Block& x = f.blocks[size_t(b)];
        for (const Inst& i : x.insts)
            if (!is_pure_inst(i)) return false;
        if (x.term.kind != TermKind::Jump) return false;
        int64_t to = x.term.targets[0];
        const Ids& args = x.term.args[0];
        if (to == lp.header) {
            const Ids& ps = f.blocks[size_t(to)].params;
            if (args.size() != ps.size()) return false;
            for (size_t j = 0; j < ps.size(); ++j) {
                int64_t v = val(args[j]);
                if (int64_t(j) != s.k) {
                    if (v != ps[j]) return false;
                    continue;
                }
                auto step = inst_of(f, defs, v);
                if (!step || step->opcode != Opcode::Add || step->n != 2) return false;
                int64_t other = step->a == s.i ? step->b : step->b == s.i ? step->a : -1;
                auto one = other < 0 ? std::nullopt : const_of(f, defs, other);
                if (!one || *one != 1) return false;
                // The latch's own step: whoever comes through it, the word
                // is read at i + 1 of the header's i.
                if (args[j] != v) return false;
            }
            s.latch = b;
            return true;
        }
        if (!lp.member[size_t(to)] || to == s.body) return false;
        const Ids& ps = f.blocks[size_t(to)].params;
        if (args.size() != ps.size()) return false;
        std::map<int64_t, int64_t> next;
        for (size_t j = 0; j < ps.size(); ++j) next[ps[j]] = val(args[j]);
        for (auto& [p, v] : next) as[p] = v;
        b = to;
    }
    return false;
}

std::optional<Scan> scan_loop(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp) {
    // The header only tests: the word's step skips nothing it would do.
    auto ht = header_only_tests(f, defs, lp);
    if (!ht) return std::nullopt;
    const Term& t = f.blocks[size_t(lp.header)].term;
    Scan s;
    s.i = ht->i;
    s.n = ht->n;
    s.k = ht->k;
    s.body = t.targets[0];
    const Block& b = f.blocks[size_t(s.body)];
    if (!b.params.empty() || b.insts.size() != 1 || b.term.kind != TermKind::Branch) return std::nullopt;
    const Inst& ld = b.insts[0];
    // An unchecked read the bounds passes proved in range for every i < n.
    if (ld.opcode != Opcode::Ldx || ld.imm != 1 || ld.elem_off() != 0 || ld.n != 2 || ld.b != s.i ||
        ld.dst != b.term.cond || f.vals[size_t(ld.dst)].tag != TyTag::Bool || inside(defs, lp, ld.a))
        return std::nullopt;
    s.base = ld.a;
    for (int side = 0; side < 2; ++side) {
        if (!b.term.args[size_t(side)].empty() || !lp.member[size_t(b.term.targets[size_t(side)])]) continue;
        if (straight_back(f, defs, lp, b.term.targets[size_t(side)], s)) {
            s.skip_on = side == 0;
            return s;
        }
    }
    return std::nullopt;
}

int64_t add_const(Func& f, Block& b, int64_t k) {
    int64_t v = new_val(f, Ty::Int());
    Inst c = inst(v, Opcode::Const, {});
    c.imm = k;
    b.insts.push_back(c);
    return v;
}

int64_t add_op(Func& f, Block& b, Opcode op, const Ids& args, const Ty& t) {
    int64_t v = new_val(f, t);
    b.insts.push_back(inst(v, op, args));
    return v;
}

int64_t add_prim(Func& f, Block& b, Prim p, const Ids& args) {
    int64_t v = new_val(f, Ty::Int());
    Inst i = prim_inst(p, args);
    i.dst = v;
    b.insts.push_back(i);
    return v;
}

// latch -> room(j): eight bytes left below n? -> word: all eight go
// straight back? -> room(j + 8); else past the leading ones -> the header.
// The loop over whole words steps by a constant, so it runs ahead of its
// loads; only its way out reads the word's bits.
void rewrite(Func& f, const LoopInfo& lp, const Scan& s) {
    const int64_t room = int64_t(f.blocks.size()), word = room + 1, step = room + 2, tail = room + 3;
    for (int k = 0; k < 4; ++k) f.blocks.emplace_back(Ids{}, std::vector<Inst>{}, unreachable_term());
    // The loop ran, so 0 <= i < n: n - 8 cannot overflow.
    Block& pre = f.blocks[size_t(lp.pre)];
    int64_t eight = add_const(f, pre, 8);
    int64_t last = add_op(f, pre, Opcode::Sub, {s.n, eight}, Ty::Int());
    Term back = f.blocks[size_t(s.latch)].term;
    f.blocks[size_t(s.latch)].term = jump_to(room, {back.args[0][size_t(s.k)]});
    const int64_t j = new_val(f, Ty::Int());
    Ids args = back.args[0];
    args[size_t(s.k)] = j;
    {
        Block& r = f.blocks[size_t(room)];
        r.params = {j};
        int64_t ok = add_op(f, r, Opcode::Le, {j, last}, Ty::Bool());
        r.term = branch_on(ok, word, lp.header);
        r.term.args[1] = args;
    }
    Block& w = f.blocks[size_t(word)];
    int64_t at = add_op(f, w, Opcode::Add, {s.base, j}, Ty::Int());
    int64_t x = add_prim(f, w, Prim::Load64, {at});
    // The bytes that go straight back are 1s (true) or 0s (false): the word
    // less that pattern is zero up to the first byte that isn't.
    int64_t diff = x;
    if (s.skip_on) {
        int64_t ones = add_const(f, w, 0x0101010101010101);
        diff = add_op(f, w, Opcode::Bxor, {x, ones}, Ty::Int());
    }
    int64_t zero = add_const(f, w, 0);
    int64_t all = add_op(f, w, Opcode::Eq, {diff, zero}, Ty::Bool());
    w.term = branch_on(all, step, tail);
    {
        Block& st = f.blocks[size_t(step)];
        int64_t e = add_const(f, st, 8);
        int64_t on = add_op(f, st, Opcode::Add, {j, e}, Ty::Int());
        st.term = jump_to(room, {on});
    }
    Block& t = f.blocks[size_t(tail)];
    int64_t tz = add_prim(f, t, Prim::Ctz, {diff});
    int64_t three = add_const(f, t, 3);
    int64_t lead = add_op(f, t, Opcode::Shr, {tz, three}, Ty::Int());
    args[size_t(s.k)] = add_op(f, t, Opcode::Add, {j, lead}, Ty::Int());
    t.term = jump_to(lp.header, args);
}

}  // namespace

void byte_skip_step(Func& f, Pipe& p) {
    if (p.env.instrument) return;
    bool any = rewrite_each_loop(f, [&](const std::vector<LoopInfo>&, const LoopInfo& lp,
                                        const std::vector<Def>& defs) {
        auto s = scan_loop(f, defs, lp);
        if (s) rewrite(f, lp, *s);
        return s.has_value();
    });
    if (any) p.at.changed = true;
}

}  // namespace zyl::mir
