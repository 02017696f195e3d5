// The escape-time nest: an outer loop over points whose inner loop iterates
// z := z * z + c until |z|^2 passes a threshold or a limit of steps. The
// counts of all points come from one kernel call before the outer loop; the
// inner loop stays as the path for more points than the kernel takes.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t LIMIT_MAX = 1048576;
constexpr int64_t KERNEL_MAX = 16777216;
constexpr int64_t POLL_STEPS = int64_t(1) << 26;

struct EscLoop {
    int64_t xh = -1, pre = -1, bx = -1, bound = -1, xi = -1, lo = -1;
    int64_t eh = -1, eb = -1, leave = -1, stay = -1, step_b = -1;
    int64_t k = -1, mx = -1, thr = -1, cr = -1, ci = -1;
    bool in_header = false;
    int64_t limit = 0;
    // The flag form: the step sets a flag that the header tests, and the
    // code after reads the flag (esc), not the count.
    int64_t esc = -1;
    // The blocks whose uses the rewrite leaves as they are: the inner loop's
    // and its way out.
    Ids skip;
};

Ids preds_of(const Func& f, int64_t b) {
    Ids out;
    for (size_t p = 0; p < f.blocks.size(); ++p)
        for (int64_t t : f.blocks[p].term.targets)
            if (t == b) out.push_back(int64_t(p));
    return out;
}

std::optional<double> fconst_of(const Func& f, const std::vector<Def>& defs, int64_t v) {
    if (v < 0 || v >= int64_t(defs.size())) return std::nullopt;
    auto i = inst_of(f, defs, v);
    if (i && i->opcode == Opcode::Fconst) return i->fimm;
    return std::nullopt;
}

bool is_op(const Inst& i, Opcode op, int64_t a, int64_t b) { return i.opcode == op && i.n == 2 && i.a == a && i.b == b; }

bool in_loop_vecloop(const LoopInfo& lp, int64_t b) { return b >= 0 && b < int64_t(lp.member.size()) && lp.member[b]; }

// The indices of the instructions of bx that compute cr from the outer
// counter and from values defined outside the outer loop.
std::optional<Ids> slice_of(const Func& f, const std::vector<Def>& defs, const LoopInfo& xl, const CountedLoop& c,
                            int64_t cr, int64_t bx) {
    std::unordered_set<int64_t> needed{cr};
    Ids at;
    const auto& insts = f.blocks[bx].insts;
    for (int64_t k = int64_t(insts.size()) - 1; k >= 0; --k) {
        const Inst& i = insts[k];
        if (i.dst < 0 || !needed.count(i.dst)) continue;
        switch (i.opcode) {
            case Opcode::Fconst: case Opcode::Const: case Opcode::Itof: case Opcode::Fadd: case Opcode::Fsub:
            case Opcode::Fmul: case Opcode::Fdiv: break;
            default: return std::nullopt;
        }
        if (i.site >= 0) return std::nullopt;
        at.push_back(k);
        for (int64_t x : i.operands()) {
            if (x == c.p) continue;
            const Def& d = defs.at(x);
            if (d.block == bx) {
                if (d.at < 0) return std::nullopt;
                needed.insert(x);
            } else if (in_loop_vecloop(xl, d.block)) {
                return std::nullopt;
            }
        }
    }
    std::reverse(at.begin(), at.end());
    return at;
}

// The point's two coordinates: floats, the real one made in the outer body,
// the imaginary one before the nest.
bool point_ok(const Func& f, const std::vector<Def>& defs, const LoopInfo& xl, const EscLoop& e) {
    if (f.vals[e.cr] != Ty::Float() || defs.at(e.cr).block != e.bx || defs.at(e.cr).at < 0) return false;
    return f.vals[e.ci] == Ty::Float() && defs.at(e.ci).block >= 0 && !in_loop_vecloop(xl, defs.at(e.ci).block);
}

// Whether a value the inner loop makes (or a header parameter) is read
// outside it, other than the kept ones and in the block `skip`.
bool leaks_out(const Func& f, const LoopInfo& el, const Block& eh, int64_t skip, std::initializer_list<int64_t> kept) {
    std::unordered_set<int64_t> inside(eh.params.begin(), eh.params.end());
    for (int64_t b : el.blocks)
        for (const Inst& i : f.blocks[b].insts)
            if (i.dst >= 0) inside.insert(i.dst);
    for (int64_t v : kept) inside.erase(v);
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        if (in_loop_vecloop(el, int64_t(b)) || int64_t(b) == skip) continue;
        for (const Inst& i : f.blocks[b].insts)
            for (int64_t x : i.operands())
                if (inside.count(x)) return true;
        for (int64_t x : f.blocks[b].term.uses())
            if (inside.count(x)) return true;
    }
    return false;
}

// The counted outer loop from zero and the one loop inside it that its body
// jumps straight into: what both shapes of the escape-time nest start from.
struct VNest {
    std::optional<CountedLoop> c;
    const LoopInfo* el;
    EscLoop e;
};

std::optional<VNest> vnest_of(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                            const LoopInfo& xl) {
    auto c = counted_one_exit(f, defs, xl);
    if (!c || c->q != -1 || c->step != -1) return std::nullopt;
    auto lo = const_of(f, defs, c->lo);
    if (!lo || *lo != 0) return std::nullopt;
    const LoopInfo* el = nullptr;
    for (const LoopInfo& lp : loops) {
        if (lp.header == xl.header || !in_loop_vecloop(xl, lp.header)) continue;
        if (el) return std::nullopt;
        el = &lp;
    }
    if (!el) return std::nullopt;
    EscLoop e;
    e.xh = xl.header;
    e.pre = xl.pre;
    e.bx = c->body;
    e.bound = c->bound;
    e.xi = c->p;
    e.lo = c->lo;
    e.eh = el->header;
    const Block& bxb = f.blocks[e.bx];
    if (bxb.term.kind != TermKind::Jump || bxb.term.targets[0] != e.eh || el->pre != e.bx) return std::nullopt;
    return VNest{c, el, e};
}

std::optional<EscLoop> escape_of(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                                 const LoopInfo& xl) {
    auto nest = vnest_of(f, defs, loops, xl);
    if (!nest) return std::nullopt;
    auto& [c, el, e] = *nest;
    const Block& bxb = f.blocks[e.bx];
    if (el->latches.size() != 1 || el->exits != 2 || el->blocks.size() != 3) return std::nullopt;
    const Block& eh = f.blocks[e.eh];
    if (eh.params.size() != 3 || eh.term.kind != TermKind::Branch) return std::nullopt;
    e.k = eh.params[0];
    int64_t zr = eh.params[1], zi = eh.params[2];
    if (f.vals[e.k] != Ty::Int() || f.vals[zr] != Ty::Float() || f.vals[zi] != Ty::Float()) return std::nullopt;
    int64_t cond = eh.term.cond;
    if (cond < 0 || defs.at(cond).block != e.eh) return std::nullopt;
    auto ci0 = inst_of(f, defs, cond);
    if (!ci0 || ci0->opcode != Opcode::Lt || ci0->a != e.k) return std::nullopt;
    e.mx = ci0->b;
    auto limit = cst(f, defs, e.mx);
    if (!limit || *limit < 1 || *limit > LIMIT_MAX) return std::nullopt;
    e.limit = *limit;
    e.in_header = defs.at(e.mx).block == e.eh;
    if (e.in_header ? eh.insts.size() != 2 : (eh.insts.size() != 1 || in_loop_vecloop(*el, defs.at(e.mx).block)))
        return std::nullopt;
    e.stay = eh.term.targets[0];
    e.leave = eh.term.targets[1];
    if (!in_loop_vecloop(*el, e.stay) || in_loop_vecloop(*el, e.leave) || !in_loop_vecloop(xl, e.leave)) return std::nullopt;
    const Block& stay = f.blocks[e.stay];
    if (!stay.params.empty() || stay.term.kind != TermKind::Branch || stay.insts.size() != 5) return std::nullopt;
    const auto& in = stay.insts;
    if (!is_op(in[0], Opcode::Fmul, zr, zr) || !is_op(in[1], Opcode::Fmul, zi, zi) ||
        !is_op(in[2], Opcode::Fadd, in[0].dst, in[1].dst) || in[3].opcode != Opcode::Fconst ||
        !is_op(in[4], Opcode::Fgt, in[2].dst, in[3].dst) || stay.term.cond != in[4].dst)
        return std::nullopt;
    e.thr = in[3].dst;
    e.eb = stay.term.targets[0];
    e.step_b = stay.term.targets[1];
    const Block& eb = f.blocks[e.eb];
    if (!eb.insts.empty() || in_loop_vecloop(*el, e.eb) || eb.term.kind != TermKind::Jump || eb.term.targets[0] != e.leave ||
        !eb.term.args[0].empty())
        return std::nullopt;
    if (!in_loop_vecloop(*el, e.step_b) || el->latches[0] != e.step_b) return std::nullopt;
    const Block& sb = f.blocks[e.step_b];
    // The constant 2.0 stands in the step block or, shared with an earlier
    // use, before the loop.
    if (sb.term.kind != TermKind::Jump || sb.term.targets[0] != e.eh) return std::nullopt;
    if (sb.insts.size() != 8 && sb.insts.size() != 7) return std::nullopt;
    std::vector<const Inst*> si;
    for (const Inst& i : sb.insts) si.push_back(&i);
    Inst two;
    if (si.size() == 7) {
        auto x = fconst_of(f, defs, si[2]->n == 2 ? si[2]->a : -1);
        if (!x || *x != 2.0) return std::nullopt;
        two = *inst_of(f, defs, si[2]->a);
        si.insert(si.begin() + 2, &two);
    }
    if (!is_op(*si[0], Opcode::Fsub, in[0].dst, in[1].dst) || si[1]->opcode != Opcode::Fadd || si[1]->n != 2 ||
        si[1]->a != si[0]->dst || si[2]->opcode != Opcode::Fconst || si[2]->fimm != 2.0 ||
        !is_op(*si[3], Opcode::Fmul, si[2]->dst, zr) || !is_op(*si[4], Opcode::Fmul, si[3]->dst, zi) ||
        si[5]->opcode != Opcode::Fadd || si[5]->n != 2 || si[5]->a != si[4]->dst || si[6]->opcode != Opcode::Const ||
        si[6]->imm != 1 || !is_op(*si[7], Opcode::Add, e.k, si[6]->dst) || si[7]->site >= 0)
        return std::nullopt;
    if (sb.term.args[0] != Ids{si[7]->dst, si[1]->dst, si[5]->dst}) return std::nullopt;
    e.cr = si[1]->b;
    e.ci = si[5]->b;
    if (!point_ok(f, defs, xl, e)) return std::nullopt;
    const Ids& start = bxb.term.args[0];
    if (start.size() != 3) return std::nullopt;
    auto k0 = cst(f, defs, start[0]);
    auto r0 = fconst_of(f, defs, start[1]);
    auto i0 = fconst_of(f, defs, start[2]);
    if (!k0 || *k0 != 0 || !r0 || *r0 != 0.0 || !i0 || *i0 != 0.0) return std::nullopt;
    for (int64_t b : el->blocks)
        if (b != e.eh && b != e.stay && b != e.step_b) return std::nullopt;
    const Block& leave = f.blocks[e.leave];
    Ids ps = preds_of(f, e.leave);
    if (!leave.params.empty() || ps.size() != 2 || std::find(ps.begin(), ps.end(), e.eh) == ps.end() ||
        std::find(ps.begin(), ps.end(), e.eb) == ps.end())
        return std::nullopt;
    if (leaks_out(f, *el, eh, -1, {e.k, e.mx})) return std::nullopt;
    if (!slice_of(f, defs, xl, *c, e.cr, e.bx)) return std::nullopt;
    e.skip = {e.eh, e.stay, e.eb, e.step_b};
    return e;
}

// The same nest written with a flag: `while k < limit and not escaped`, the
// step computing z and then, on two roads that meet, the flag from the new z
// and k + 1, the code after the loop reading only the flag. The flag is set
// exactly when the kernel's count with one step more stays below its limit:
// the kernel tests z before each step, and the first z (zero) never passes a
// threshold of zero or more.
std::optional<EscLoop> flag_escape_of(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                                      const LoopInfo& xl) {
    auto nest = vnest_of(f, defs, loops, xl);
    if (!nest) return std::nullopt;
    auto& [c, el, e] = *nest;
    const Block& bxb = f.blocks[e.bx];
    if (el->latches.size() != 1 || el->blocks.size() != 6) return std::nullopt;
    const Block& eh = f.blocks[e.eh];
    // A built program's `while` header polls the time limit first; the
    // kernel's points leave the poll to the outer loop, as the inner loop
    // runs at most its limit of steps.
    std::vector<const Inst*> hin;
    for (const Inst& i : eh.insts)
        if (i.opcode != Opcode::Call || !is_poll(i.name)) hin.push_back(&i);
    if (eh.params.size() != 4 || eh.term.kind != TermKind::Branch || hin.empty() || hin.size() > 2)
        return std::nullopt;
    e.k = eh.params[0];
    e.esc = eh.params[1];
    int64_t zr = eh.params[2], zi = eh.params[3];
    if (f.vals[e.k] != Ty::Int() || f.vals[e.esc] != Ty::Bool() || f.vals[zr] != Ty::Float() ||
        f.vals[zi] != Ty::Float())
        return std::nullopt;
    const Inst& lt = *hin.back();
    if (lt.opcode != Opcode::Lt || lt.a != e.k || eh.term.cond != lt.dst) return std::nullopt;
    e.mx = lt.b;
    auto limit = cst(f, defs, e.mx);
    e.in_header = defs.at(e.mx).block == e.eh;
    if (!limit || *limit < 1 || *limit >= LIMIT_MAX) return std::nullopt;
    if (e.in_header ? hin.size() != 2 : (hin.size() != 1 || in_loop_vecloop(*el, defs.at(e.mx).block)))
        return std::nullopt;
    e.limit = *limit + 1;
    // stay: the flag's test, on to the step or out; eb: the way out when the
    // count runs out.
    e.stay = eh.term.targets[0];
    e.eb = eh.term.targets[1];
    const Block& stay = f.blocks[e.stay];
    if (!in_loop_vecloop(*el, e.stay) || !stay.params.empty() || !stay.insts.empty() ||
        stay.term.kind != TermKind::Branch || stay.term.cond != e.esc)
        return std::nullopt;
    e.leave = stay.term.targets[0];
    e.step_b = stay.term.targets[1];
    const Block& eb = f.blocks[e.eb];
    if (in_loop_vecloop(*el, e.eb) || !eb.params.empty() || !eb.insts.empty() || eb.term.kind != TermKind::Jump ||
        eb.term.targets[0] != e.leave || !eb.term.args[0].empty())
        return std::nullopt;
    if (in_loop_vecloop(*el, e.leave) || !in_loop_vecloop(xl, e.leave) || !stay.term.args[0].empty())
        return std::nullopt;
    if (!in_loop_vecloop(*el, e.step_b)) return std::nullopt;
    const Block& sb = f.blocks[e.step_b];
    // The constant 2.0 stands in the step block or, shared with an earlier
    // use, before the loop.
    std::vector<Inst> in = sb.insts;
    if (in.size() == 13 && in[4].opcode == Opcode::Fconst && in[4].fimm == 2.0) in.erase(in.begin() + 4);
    if (sb.term.kind != TermKind::Branch || in.size() != 12) return std::nullopt;
    auto two = fconst_of(f, defs, in[4].n == 2 ? in[4].a : -1);
    if (!is_op(in[0], Opcode::Fmul, zr, zr) || !is_op(in[1], Opcode::Fmul, zi, zi) ||
        !is_op(in[2], Opcode::Fsub, in[0].dst, in[1].dst) || in[3].opcode != Opcode::Fadd || in[3].n != 2 ||
        in[3].a != in[2].dst || !two || *two != 2.0 || !is_op(in[4], Opcode::Fmul, in[4].a, zr) ||
        !is_op(in[5], Opcode::Fmul, in[4].dst, zi) || in[6].opcode != Opcode::Fadd || in[6].n != 2 ||
        in[6].a != in[5].dst || !is_op(in[7], Opcode::Fmul, in[3].dst, in[3].dst) ||
        !is_op(in[8], Opcode::Fmul, in[6].dst, in[6].dst) || !is_op(in[9], Opcode::Fadd, in[7].dst, in[8].dst) ||
        in[10].opcode != Opcode::Fconst || !is_op(in[11], Opcode::Fgt, in[9].dst, in[10].dst) ||
        sb.term.cond != in[11].dst || in[10].fimm < 0.0)
        return std::nullopt;
    // The two roads: the flag set on the first, kept (false there) on the
    // other; where they meet, k + 1, which cannot overflow below the limit.
    int64_t tb = sb.term.targets[0], fb = sb.term.targets[1];
    const Block& tk = f.blocks[tb];
    const Block& fk = f.blocks[fb];
    if (tk.insts.size() != 1 || tk.insts[0].opcode != Opcode::Const || tk.insts[0].imm != 1 ||
        tk.term.kind != TermKind::Jump || fk.term.kind != TermKind::Jump || !fk.insts.empty() ||
        !sb.term.args[0].empty() || !sb.term.args[1].empty())
        return std::nullopt;
    int64_t jb = tk.term.targets[0];
    if (fk.term.targets[0] != jb || tk.term.args[0] != Ids{tk.insts[0].dst} || fk.term.args[0] != Ids{e.esc})
        return std::nullopt;
    const Block& jk = f.blocks[jb];
    if (el->latches[0] != jb || jk.params.size() != 1 || jk.insts.size() != 2 || jk.term.kind != TermKind::Jump ||
        jk.term.targets[0] != e.eh || jk.insts[0].opcode != Opcode::Const || jk.insts[0].imm != 1 ||
        !is_op(jk.insts[1], Opcode::Add, e.k, jk.insts[0].dst))
        return std::nullopt;
    if (jk.term.args[0] != Ids{jk.insts[1].dst, jk.params[0], in[3].dst, in[6].dst}) return std::nullopt;
    for (int64_t b : el->blocks)
        if (b != e.eh && b != e.stay && b != e.step_b && b != tb && b != fb && b != jb) return std::nullopt;
    e.thr = in[10].dst;
    e.cr = in[3].b;
    e.ci = in[6].b;
    if (!point_ok(f, defs, xl, e)) return std::nullopt;
    const Ids& start = bxb.term.args[0];
    if (start.size() != 4) return std::nullopt;
    auto k0 = cst(f, defs, start[0]);
    auto f0 = cst(f, defs, start[1]);
    auto r0 = fconst_of(f, defs, start[2]);
    auto i0 = fconst_of(f, defs, start[3]);
    if (!k0 || *k0 != 0 || !f0 || *f0 != 0 || !r0 || *r0 != 0.0 || !i0 || *i0 != 0.0) return std::nullopt;
    const Block& leave = f.blocks[e.leave];
    Ids ps = preds_of(f, e.leave);
    if (!leave.params.empty() || ps.size() != 2 || std::find(ps.begin(), ps.end(), e.stay) == ps.end() ||
        std::find(ps.begin(), ps.end(), e.eb) == ps.end())
        return std::nullopt;
    // The limit is one more in the kernel, so the code after keeps none of it.
    if (leaks_out(f, *el, eh, e.eb, {e.esc})) return std::nullopt;
    if (!slice_of(f, defs, xl, *c, e.cr, e.bx)) return std::nullopt;
    e.skip = el->blocks;
    e.skip.push_back(e.eb);
    return e;
}

Inst iconst(int64_t dst, int64_t v) {
    Inst i = inst(dst, Opcode::Const, {});
    i.imm = v;
    return i;
}

Inst indexed(int64_t dst, Opcode op, const Ids& args) {
    Inst i = inst(dst, op, args);
    i.imm = 8;
    return i;
}

Term branch_with(int64_t cond, int64_t yes, const Ids& yes_args, int64_t no, const Ids& no_args) {
    Term t = branch_on(cond, yes, no);
    t.args = {yes_args, no_args};
    return t;
}

std::optional<Func> rewritten(const Func& f, const std::vector<Def>& defs, const LoopInfo& xl, const EscLoop& e) {
    auto c = counted_one_exit(f, defs, xl);
    if (!c) return std::nullopt;
    auto slice = slice_of(f, defs, xl, *c, e.cr, e.bx);
    if (!slice) return std::nullopt;
    auto thr = fconst_of(f, defs, e.thr);
    if (!thr || e.pre < 0) return std::nullopt;
    const Term& entry = f.blocks[e.pre].term;
    if (entry.kind != TermKind::Jump || entry.targets[0] != e.xh) return std::nullopt;
    Func g = f;
    int64_t n = int64_t(g.blocks.size());
    g.blocks.resize(size_t(n + 10));
    auto block = [&](int64_t k) -> Block& { return g.blocks[size_t(n + k)]; };
    Ty list = Ty::List(Ty::Int());
    // n: at most KERNEL_MAX points go through the kernel.
    int64_t big = new_val(g, Ty::Int()), small = new_val(g, Ty::Bool());
    // A flag nest's header polls the time limit in a built program: the
    // kernel then takes only as many points as POLL_STEPS steps, so the
    // stretch without a poll stays short; more points take the loop.
    int64_t most = e.esc >= 0 ? std::min(KERNEL_MAX, POLL_STEPS / e.limit) : KERNEL_MAX;
    block(0).insts = {iconst(big, most), inst(small, Opcode::Le, {e.bound, big})};
    block(0).term = branch_on(small, n + 1, n + 2);
    int64_t seven = new_val(g, Ty::Int()), room = new_val(g, Ty::Int()), yes = new_val(g, Ty::Bool());
    block(1).insts = {iconst(seven, 7), inst(room, Opcode::Add, {e.bound, seven}), iconst(yes, 1)};
    block(1).term = jump_to(n + 3, {room, yes});
    int64_t eight = new_val(g, Ty::Int()), no = new_val(g, Ty::Bool());
    block(2).insts = {iconst(eight, 8), iconst(no, 0)};
    block(2).term = jump_to(n + 3, {eight, no});
    // n + 3: the buffers, the real parts' and the counts'.
    int64_t size = new_val(g, Ty::Int()), ok = new_val(g, Ty::Bool());
    int64_t reals = new_val(g, list), counts = new_val(g, list);
    int64_t crd = new_val(g, Ty::Int()), cnd = new_val(g, Ty::Int());
    block(3).params = {size, ok};
    Inst mk = inst(reals, Opcode::Call, {size});
    mk.name = "rt.list_new";
    Inst mk2 = mk;
    mk2.dst = counts;
    block(3).insts = {mk, mk2, inst(crd, Opcode::Data, {reals}), inst(cnd, Opcode::Data, {counts})};
    block(3).term = branch_on(ok, n + 4, n + 9);
    block(4).term = jump_to(n + 5, {e.lo});
    // n + 5, n + 6: the fill loop stores cr of every point.
    int64_t xa = new_val(g, Ty::Int()), more = new_val(g, Ty::Bool());
    block(5).params = {xa};
    block(5).insts = {inst(more, Opcode::Lt, {xa, e.bound})};
    block(5).term = branch_on(more, n + 6, n + 7);
    std::unordered_map<int64_t, int64_t> vm{{e.xi, xa}};
    const auto& bx = f.blocks[e.bx].insts;
    for (int64_t k : *slice) {
        Inst i = bx[k];
        Ids args;
        for (int64_t x : i.operands()) {
            auto it = vm.find(x);
            args.push_back(it == vm.end() ? x : it->second);
        }
        i = i.with_args(args);
        int64_t d = new_val(g, f.vals[i.dst]);
        vm[i.dst] = d;
        i.dst = d;
        block(6).insts.push_back(i);
    }
    int64_t one = new_val(g, Ty::Int()), next = new_val(g, Ty::Int());
    block(6).insts.push_back(indexed(-1, Opcode::Stx, {crd, xa, vm.at(e.cr)}));
    block(6).insts.push_back(iconst(one, 1));
    block(6).insts.push_back(inst(next, Opcode::Add, {xa, one}));
    block(6).term = jump_to(n + 5, {next});
    // n + 7: the kernel.
    int64_t lim = new_val(g, Ty::Int()), th = new_val(g, Ty::Float());
    Inst fth = inst(th, Opcode::Fconst, {});
    fth.fimm = *thr;
    Inst call = inst(-1, Opcode::Call, {crd, cnd, e.bound, lim, e.ci, th});
    call.name = "rt.vec_escape";
    block(7).insts = {iconst(lim, e.limit), fth, call};
    block(7).term = jump_to(n + 9, {});
    // n + 8: an outer iteration reads its point's count.
    int64_t cd = new_val(g, Ty::Int()), got = new_val(g, Ty::Int());
    block(8).insts = {inst(cd, Opcode::Data, {counts}), indexed(got, Opcode::Ldx, {cd, e.xi})};
    block(8).term = jump_to(e.leave, {got});
    if (e.esc >= 0) {
        int64_t top = new_val(g, Ty::Int()), fl = new_val(g, Ty::Bool());
        block(8).insts.push_back(iconst(top, e.limit));
        block(8).insts.push_back(inst(fl, Opcode::Lt, {got, top}));
        block(8).term = jump_to(e.leave, {fl});
    }
    block(9).term = jump_to(e.xh, entry.args[0]);

    int64_t kp = new_val(g, e.esc >= 0 ? Ty::Bool() : Ty::Int());
    int64_t remade = e.in_header ? new_val(g, Ty::Int()) : -1;
    int64_t out = e.esc >= 0 ? e.esc : e.k;
    auto rep = [&](int64_t v) {
        if (v == out) return kp;
        if (e.in_header && v == e.mx) return remade;
        return v;
    };
    for (int64_t b = 0; b < n; ++b) {
        if (std::find(e.skip.begin(), e.skip.end(), b) != e.skip.end()) continue;
        Block& blk = g.blocks[b];
        for (Inst& i : blk.insts) {
            Ids args = i.operands();
            for (int64_t& x : args) x = rep(x);
            i = i.with_args(args);
        }
        if (blk.term.cond >= 0) blk.term.cond = rep(blk.term.cond);
        if (blk.term.value >= 0) blk.term.value = rep(blk.term.value);
        for (Ids& as : blk.term.args)
            for (int64_t& x : as) x = rep(x);
    }
    Block& leave = g.blocks[e.leave];
    leave.params = {kp};
    if (e.in_header) leave.insts.insert(leave.insts.begin(), iconst(remade, e.limit));
    if (e.esc >= 0) {
        g.blocks[e.stay].term.args[0] = {e.esc};
        g.blocks[e.eb].term.args[0] = {e.esc};
    } else {
        g.blocks[e.eh].term.args[1] = {e.k};
        g.blocks[e.eb].term.args[0] = {e.k};
    }
    Block& bxb = g.blocks[e.bx];
    bxb.term = branch_with(ok, n + 8, {}, e.eh, f.blocks[e.bx].term.args[0]);
    g.blocks[e.pre].term = jump_to(n, {});
    return g;
}

std::optional<Func> vecloop_once(const Func& f, bool flags) {
    std::vector<LoopInfo> loops = find_loops(f);
    std::vector<Def> defs = defs_of(f);
    for (const LoopInfo& xl : loops) {
        auto e = escape_of(f, defs, loops, xl);
        if (!e && flags) e = flag_escape_of(f, defs, loops, xl);
        if (!e) continue;
        if (auto g = rewritten(f, defs, xl, *e)) return g;
    }
    return std::nullopt;
}

}  // namespace

Func vecloop(const Func& f, const OptSwitches& sw) {
    if (sw.off("vec") || sw.off("vecloop") || f.name.rfind("rt.", 0) == 0) return f;
    Func g = f;
    for (int k = 0; k < 2; ++k) {
        auto h = vecloop_once(g, sw.on("vecflag"));
        if (!h) break;
        g = std::move(*h);
    }
    return g;
}

void vecloop_step(Func& f, Pipe& p) {
    f = vecloop(f, p.sw);
    if (p.at.explaining) p.at.reshaped = f;
}

}  // namespace zyl::mir
