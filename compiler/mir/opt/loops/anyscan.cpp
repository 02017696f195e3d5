// Searches whose every way out ends in one place: a loop whose header only
// tests `i < n` (i stepping by one) and whose body is a chain of pure tests,
// each leaving for the same block with the same values or going on (an
// n-queens check, `found = true; break`), where the loop's own values are
// read nowhere else. Which step left does not matter there, so the tests
// of eight steps are or-ed without branches and taken once, and the last
// steps below n are or-ed to the end and taken once: a way out the
// predictor can't guess costs one miss per eight steps, not one per scan.
// The steps run past the one that would have left are pure and read only
// at i < n, where the loop's own reads are in range; at most seven are run
// more per scan.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/loops/rewrite_each.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t STEPS = 8;

struct Search {
    int64_t k = -1;  // the counter's position among the header's params
    int64_t i = -1;
    int64_t n = -1;
    Ids chain;  // the testing blocks, in order; the first is the header's body
    std::vector<bool> leave_on;  // per chain block, the answer that leaves
    int64_t latch = -1;
    int64_t out = -1;  // where every test leaves to, and with what
    Ids out_args;
    int64_t done = -1;  // where the header's test leaves to, and with what
    Ids done_args;
};

// Where an edge ends up past empty blocks that only jump on.
std::pair<int64_t, Ids> landing(const Func& f, const LoopInfo& lp, int64_t to, Ids args) {
    for (int hops = 0; hops < 4 && args.empty(); ++hops) {
        const Block& b = f.blocks[size_t(to)];
        if (lp.member[size_t(to)] || !b.params.empty() || !b.insts.empty() || b.term.kind != TermKind::Jump) break;
        args = b.term.args[0];
        to = b.term.targets[0];
    }
    return {to, args};
}

// Whether the step may run where the loop would have left already: pure,
// no division (a divisor proved non-zero on the way may be zero there),
// reads only `l[i]` of a list the loop doesn't write.
bool runs_ahead(const Inst& x, const Search& s, bool first, const std::vector<Def>& defs, const LoopInfo& lp) {
    if (x.opcode == Opcode::Ldx)
        return first && x.n == 2 && x.b == s.i && !inside(defs, lp, x.a);
    if (x.opcode == Opcode::Div || x.opcode == Opcode::Rem) return false;
    return is_pure_inst(x);
}

std::optional<Search> search_loop(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp) {
    auto ht = lp.latches.size() == 1 ? header_only_tests(f, defs, lp) : std::nullopt;
    if (!ht) return std::nullopt;
    const Block& h = f.blocks[size_t(lp.header)];
    const Term& t = h.term;
    Search s;
    s.i = ht->i;
    s.n = ht->n;
    s.k = ht->k;
    // n - 8 must not wrap: a length, or a constant well above the least int.
    auto nd = inst_of(f, defs, s.n);
    if (!nd || !(nd->opcode == Opcode::Len || (nd->opcode == Opcode::Const && nd->imm > INT64_MIN + STEPS)))
        return std::nullopt;
    s.done = t.targets[1];
    s.done_args = t.args[1];
    for (int64_t a : s.done_args)
        if (inside(defs, lp, a) && param_index(h, a) < 0) return std::nullopt;
    int64_t b = t.targets[0];
    int64_t insts = 0;
    while (b != s.latch) {
        const Block& x = f.blocks[size_t(b)];
        if (!lp.member[size_t(b)] || b == lp.header || !x.params.empty()) return std::nullopt;
        bool first = s.chain.empty();
        for (const Inst& i : x.insts)
            if (!runs_ahead(i, s, first, defs, lp)) return std::nullopt;
        insts += int64_t(x.insts.size());
        if (x.term.kind == TermKind::Jump) {
            if (x.term.targets[0] != lp.header || s.chain.empty()) return std::nullopt;
            s.latch = b;
            break;
        }
        if (x.term.kind != TermKind::Branch || s.chain.size() >= 4) return std::nullopt;
        int on = -1;
        for (int side = 0; side < 2; ++side) {
            int64_t to = x.term.targets[size_t(side)];
            if (lp.member[size_t(to)]) continue;
            auto [out, args] = landing(f, lp, to, x.term.args[size_t(side)]);
            if (lp.member[size_t(out)]) return std::nullopt;
            for (int64_t a : args)
                if (inside(defs, lp, a)) return std::nullopt;
            if (s.out < 0) {
                s.out = out;
                s.out_args = args;
            } else if (out != s.out || args != s.out_args) {
                return std::nullopt;
            }
            on = side;
        }
        int64_t next = on < 0 ? -1 : x.term.targets[size_t(1 - on)];
        if (on < 0 || !lp.member[size_t(next)] || !x.term.args[size_t(1 - on)].empty()) return std::nullopt;
        s.chain.push_back(b);
        s.leave_on.push_back(on == 0);
        b = next;
    }
    if (s.latch < 0 || s.latch != lp.latches[0] || insts > 16) return std::nullopt;
    if (int64_t(lp.blocks.size()) != int64_t(s.chain.size()) + 2) return std::nullopt;
    // The step: i + 1 at the latch.
    const Ids& back = f.blocks[size_t(s.latch)].term.args[0];
    auto step = inst_of(f, defs, back[size_t(s.k)]);
    if (!step || step->opcode != Opcode::Add || step->site >= 0) return std::nullopt;
    int64_t other = step->a == s.i ? step->b : step->b == s.i ? step->a : -1;
    auto one = other < 0 ? std::nullopt : const_of(f, defs, other);
    if (!one || *one != 1) return std::nullopt;
    // Nothing outside reads what the loop makes: it no longer runs.
    for (int64_t blk : lp.blocks) {
        for (int64_t p : f.blocks[size_t(blk)].params)
            if (used_outside(f, lp, p)) return std::nullopt;
        for (const Inst& i : f.blocks[size_t(blk)].insts)
            if (i.dst >= 0 && used_outside(f, lp, i.dst)) return std::nullopt;
    }
    return s;
}

int64_t add_to(Func& f, Block& b, Opcode op, const Ids& args, const Ty& t, int64_t imm = 0) {
    int64_t v = new_val(f, t);
    Inst x = inst(v, op, args);
    x.imm = imm;
    b.insts.push_back(x);
    return v;
}

// One step's tests and its latch, copied into `into` with the header's
// params as `ps`: the params of the next step, and acc or-ed with each test
// that leaves.
Ids one_step(Func& f, const Search& s, int64_t header, const Ids& ps, int64_t& acc, int64_t yes, int64_t into) {
    std::map<int64_t, int64_t> m;
    const Ids hp = f.blocks[size_t(header)].params;
    for (size_t j = 0; j < hp.size(); ++j) m[hp[j]] = ps[j];
    Ids blocks = s.chain;
    blocks.push_back(s.latch);
    for (size_t c = 0; c < blocks.size(); ++c) {
        const std::vector<Inst> xs = f.blocks[size_t(blocks[c])].insts;
        for (const Inst& x : xs) {
            Inst y = x.with_args(ids_through(m, x.operands()));
            if (x.dst >= 0) {
                y.dst = new_val(f, f.vals[size_t(x.dst)]);
                m[x.dst] = y.dst;
            }
            f.blocks[size_t(into)].insts.push_back(y);
        }
        if (c == s.chain.size()) break;
        int64_t cond = ids_through(m, {f.blocks[size_t(blocks[c])].term.cond})[0];
        // acc | leaves: select(cond, yes, acc) when the true answer leaves.
        acc = s.leave_on[c] ? add_to(f, f.blocks[size_t(into)], Opcode::Select, {cond, yes, acc}, Ty::Bool())
                            : add_to(f, f.blocks[size_t(into)], Opcode::Select, {cond, acc, yes}, Ty::Bool());
    }
    return ids_through(m, f.blocks[size_t(s.latch)].term.args[0]);
}

// pre -> room(ps, acc): eight steps left below n? -> eight: all eight
// tests or-ed, any leaving -> out, else room; -> rest(ps, acc): i < n? ->
// one: one step's tests or-ed -> rest; -> end: any leaving -> out, else
// where the header's test leaves.
void rewrite(Func& f, const LoopInfo& lp, const Search& s) {
    const int64_t room = int64_t(f.blocks.size()), eight = room + 1, rest = room + 2, one = room + 3, end = room + 4;
    for (int k = 0; k < 5; ++k) f.blocks.emplace_back(Ids{}, std::vector<Inst>{}, unreachable_term());
    const Ids hp = f.blocks[size_t(lp.header)].params;
    auto fresh = [&]() {
        Ids ps;
        for (int64_t p : hp) ps.push_back(new_val(f, f.vals[size_t(p)]));
        return ps;
    };
    Block& pre = f.blocks[size_t(lp.pre)];
    int64_t no = add_to(f, pre, Opcode::Const, {}, Ty::Bool(), 0);
    int64_t yes = add_to(f, pre, Opcode::Const, {}, Ty::Bool(), 1);
    int64_t k8 = add_to(f, pre, Opcode::Const, {}, Ty::Int(), STEPS);
    int64_t last = add_to(f, pre, Opcode::Sub, {s.n, k8}, Ty::Int());
    Ids entry = pre.term.args[0];
    entry.push_back(no);
    pre.term = jump_to(room, entry);
    {
        Ids ps = fresh();
        int64_t acc = new_val(f, Ty::Bool());
        Block& r = f.blocks[size_t(room)];
        r.params = ps;
        r.params.push_back(acc);
        int64_t ok = add_to(f, r, Opcode::Le, {ps[size_t(s.k)], last}, Ty::Bool());
        r.term = branch_on(ok, eight, rest);
        r.term.args[1] = r.params;
        int64_t a = acc;
        Ids cur = ps;
        for (int64_t step = 0; step < STEPS; ++step) cur = one_step(f, s, lp.header, cur, a, yes, eight);
        cur.push_back(a);
        Block& e = f.blocks[size_t(eight)];
        e.term = branch_on(a, s.out, room);
        e.term.args[0] = s.out_args;
        e.term.args[1] = cur;
    }
    {
        Ids ps = fresh();
        int64_t acc = new_val(f, Ty::Bool());
        Block& r = f.blocks[size_t(rest)];
        r.params = ps;
        r.params.push_back(acc);
        int64_t ok = add_to(f, r, Opcode::Lt, {ps[size_t(s.k)], s.n}, Ty::Bool());
        r.term = branch_on(ok, one, end);
        int64_t a = acc;
        Ids cur = one_step(f, s, lp.header, ps, a, yes, one);
        cur.push_back(a);
        f.blocks[size_t(one)].term = jump_to(rest, cur);
        std::map<int64_t, int64_t> m;
        for (size_t j = 0; j < hp.size(); ++j) m[hp[j]] = ps[j];
        // A branch names a block once: the way out goes round by a jump
        // where both ends are the same block.
        int64_t out = s.out;
        Ids out_args = s.out_args;
        if (out == s.done) {
            out = int64_t(f.blocks.size());
            f.blocks.emplace_back(Ids{}, std::vector<Inst>{}, jump_to(s.out, s.out_args));
            out_args.clear();
        }
        Block& d = f.blocks[size_t(end)];
        d.term = branch_on(acc, out, s.done);
        d.term.args[0] = out_args;
        d.term.args[1] = ids_through(m, s.done_args);
    }
    drop_unreachable(f);
}

}  // namespace

void any_scan_step(Func& f, Pipe& p) {
    if (p.env.instrument) return;
    bool any = rewrite_each_loop(f, [&](const std::vector<LoopInfo>& loops, const LoopInfo& lp,
                                        const std::vector<Def>& defs) {
        if (!is_innermost(loops, lp)) return false;
        auto s = search_loop(f, defs, lp);
        if (s) rewrite(f, lp, *s);
        return s.has_value();
    });
    if (any) p.at.changed = true;
}

}  // namespace zyl::mir
