// Map loops over 8-byte list elements (y[i] = x[i] * a + b, z[i] = x[i] +
// y[i]) in vector lanes: a scalar peel to a 32-byte aligned first store, a
// four-lane loop, a two-lane loop, then the scalar loop itself for the rest.
// A checked add or sub that overflows in a lane hands the whole vector
// iteration back to the scalar loop before anything of it is stored, so the
// trap comes from the scalar instruction at the exact element.
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Upper limit on the instruction count of a loop body; vmap_loop leaves larger bodies scalar.
constexpr size_t VMAP_LIMIT = 64;
// With the vmapshort switch on, a loop whose constant bound is below this stays scalar.
constexpr int64_t VMAP_SHORT = 8;
// Below this constant bound the loop starts its vector lanes at once: a peel
// to an aligned store costs more than the unaligned stores of a short run.
constexpr int64_t VMAP_NO_PEEL = 64;

// Blocks appended after the loops were found lie past the end of member and so count as outside
// the loop, as does a negative block number.
bool in_loop_vmap(const LoopInfo& lp, int64_t b) { return b >= 0 && b < int64_t(lp.member.size()) && lp.member[b]; }

const Def* def_of_vmap(const std::vector<Def>& defs, int64_t v) {
    return v >= 0 && v < int64_t(defs.size()) ? &defs[size_t(v)] : nullptr;
}

// Returns a copy of the defining instruction, or nothing when the value has no recorded defining
// instruction. Values newer than defs also give nothing.
std::optional<Inst> def_inst(const Func& g, const std::vector<Def>& defs, int64_t v) {
    const Def* d = def_of_vmap(defs, v);
    if (!d || d->block < 0 || d->at < 0) return std::nullopt;
    return g.blocks[size_t(d->block)].insts[size_t(d->at)];
}

// The list whose "data" a base address is, through copies; -1 for none.
int64_t vmap_alias_list(const Func& g, const std::vector<Def>& defs, int64_t base) {
    // The guard bounds the walk at 64 steps. A longer chain of copies gives -1, which vmap_loop
    // takes as a reason to reject the access.
    for (int guard = 0; guard < 64; ++guard) {
        auto i = def_inst(g, defs, base);
        if (!i) return -1;
        if (i->opcode == Opcode::Data) return i->a;
        if (i->opcode != Opcode::Copy) return -1;
        base = i->a;
    }
    return -1;
}

// Follows copies back to the value that first named the list. If the guard runs out, the result is
// still the target of a copy, which vmap_alias_apart then refuses because it is neither a
// list-making call nor an entry parameter.
int64_t vmap_alias_root(const Func& g, const std::vector<Def>& defs, int64_t list) {
    for (int guard = 0; guard < 64; ++guard) {
        auto i = def_inst(g, defs, list);
        if (!i || i->opcode != Opcode::Copy) return list;
        list = i->a;
    }
    return list;
}

// True for a parameter of the entry block, provided no branch in the function targets block 0.
// With such a branch the parameter could take a new value on a later pass and would no longer
// stand for one function argument.
bool vmap_alias_param(const Func& g, int64_t v) {
    if (g.blocks.empty()) return false;
    const Ids& ps = g.blocks[0].params;
    if (std::find(ps.begin(), ps.end(), v) == ps.end()) return false;
    for (const Block& b : g.blocks)
        for (int64_t t : b.term.targets)
            if (t == 0) return false;
    return true;
}

// Answers true when two lists count as separate storage: their roots differ, both have a List
// type, and each root is either the result of a list-making call or a function argument. Anything
// else is treated as possibly the same list, so false is the conservative answer.
bool vmap_alias_apart(const Func& g, const std::vector<Def>& defs, int64_t x, int64_t y) {
    if (g.name.rfind("rt.", 0) == 0) return false;
    int64_t rx = vmap_alias_root(g, defs, x), ry = vmap_alias_root(g, defs, y);
    if (rx == ry || rx < 0 || ry < 0) return false;
    auto ok = [&](int64_t r) {
        if (g.vals[size_t(r)].tag != TyTag::List) return false;
        auto d = def_inst(g, defs, r);
        if (d && d->opcode == Opcode::Call &&
            (is_list_new(d->name) || is_list_new_for(d->name) || d->name == "rt.list_copy"))
            return true;
        return vmap_alias_param(g, r);
    };
    return ok(rx) && ok(ry);
}

// Recognises the add that steps a header counter: its first operand is a parameter with step 1 and
// its result is what the back edge passes for that same parameter. vmap_loop uses this to tell
// counter steps from adds on list elements.
bool counter_add(const std::vector<int>& steps, const Ids& params, const Ids& back, const Inst& i) {
    for (size_t j = 0; j < params.size(); ++j)
        if (i.n >= 1 && i.a == params[j] && steps[j] == 1 && back[j] == i.dst) return true;
    return false;
}

// Width 1 keeps the scalar type, which lets vmap_body build the peel iteration with the same code
// as the lanes.
Ty vmap_ty(int width, const Ty& t) {
    if (width == 4) return Ty::Vec4();
    if (width == 2) return Ty::Vec2();
    return t;
}

Inst vmap_const(int64_t dst, int64_t imm) {
    Inst i = inst(dst, Opcode::Const, {});
    i.imm = imm;
    return i;
}

// What vmap_body reports about an emitted iteration. nexts holds the header arguments for the
// following iteration. mask is a vector whose lane sign bits mark overflow, or -1 when nothing is
// checked. cut is the index of the first store emitted after a mask exists, or -1; vmap_blocks
// splits the body there.
struct VmapBody {
    Ids nexts;
    int64_t mask = -1;
    int64_t cut = -1;
};

Opcode vector_op(Opcode op) {
    switch (op) {
        case Opcode::Add: return Opcode::Viadd;
        case Opcode::Sub: return Opcode::Visub;
        case Opcode::Band: return Opcode::Vand;
        case Opcode::Bor: return Opcode::Vor;
        case Opcode::Bxor: return Opcode::Vxor;
        case Opcode::Fadd: return Opcode::Vfadd;
        case Opcode::Fsub: return Opcode::Vfsub;
        case Opcode::Fmul: return Opcode::Vfmul;
        // Fdiv is the one remaining operation that vmap_loop admits, so it needs no case of its
        // own. A newly admitted operation must get a case here or it would become a division.
        default: return Opcode::Vfdiv;
    }
}

// Emits one iteration of the body for 1, 2 or 4 elements into out, with now as the current header
// values. Code that need run just once goes to pre, which the two vector widths share. The base
// addresses and outside values are reused as they are, since vmap_loop has checked that they are
// defined outside the loop.
VmapBody vmap_body(Func& g, const Block& bb, const Ids& params, const Ids& now, const std::vector<int>& steps,
                   const std::vector<bool>& bytes8, int width, std::vector<Inst>& pre, std::vector<Inst>& out) {
    bool vec = width > 1;
    // scal maps old parameters and constants to their new scalars, new_of maps old per-element
    // values to their new scalar or vector, and splat_of remembers the broadcast made for a scalar
    // so that a second use shares it.
    std::unordered_map<int64_t, int64_t> scal, new_of, splat_of;
    std::unordered_set<int64_t> hoisted;
    for (size_t j = 0; j < params.size(); ++j) scal[params[j]] = now[j];
    auto get_or_self = [](const std::unordered_map<int64_t, int64_t>& m, int64_t v) {
        auto it = m.find(v);
        return it == m.end() ? v : it->second;
    };
    VmapBody r;
    for (const Inst& i : bb.insts) {
        switch (i.opcode) {
            case Opcode::Const: case Opcode::Fconst: {
                Inst c = i;
                c.dst = new_val(g, g.vals[size_t(i.dst)]);
                if (vec) {
                    pre.push_back(c);
                    hoisted.insert(c.dst);
                } else {
                    out.push_back(c);
                }
                scal[i.dst] = c.dst;
                continue;
            }
            // A copy emits nothing; later uses of its result go straight to the new value of its
            // source.
            case Opcode::Copy: {
                auto it = new_of.find(i.a);
                new_of[i.dst] = it == new_of.end() ? -1 : it->second;
                continue;
            }
            case Opcode::Ldx: {
                int64_t d = new_val(g, vmap_ty(width, g.vals[size_t(i.dst)]));
                Inst l = inst(d, vec ? Opcode::Vldx : Opcode::Ldx, {i.a, get_or_self(scal, i.b)});
                // In the vector loops the index is already a byte offset, hence scale 1. The
                // scalar peel still counts elements and needs scale 8.
                l.imm = vec ? 1 : 8;
                out.push_back(l);
                new_of[i.dst] = d;
                continue;
            }
            case Opcode::Stx: {
                // The split falls before the first store. vmap_loop rejects a checked operation
                // after a store, so the mask is complete by this point.
                if (vec && r.mask >= 0 && r.cut < 0) r.cut = int64_t(out.size());
                auto it = new_of.find(i.c);
                Inst s = inst(-1, vec ? Opcode::Vstx : Opcode::Stx,
                              {i.a, get_or_self(scal, i.b), it == new_of.end() ? i.c : it->second});
                s.imm = vec ? 1 : 8;
                out.push_back(s);
                continue;
            }
            default: break;
        }
        // An add without a per-element operand is a counter step. It is dropped here and replaced
        // below by a step of the right size.
        if (i.opcode == Opcode::Add && !new_of.count(i.a) && !new_of.count(i.b)) continue;
        Ty vt = vmap_ty(width, g.vals[size_t(i.dst)]);
        Ids ops;
        for (int64_t x : i.operands()) {
            auto it = new_of.find(x);
            if (it != new_of.end()) {
                ops.push_back(it->second);
                continue;
            }
            int64_t s = get_or_self(scal, x);
            if (!vec) {
                ops.push_back(s);
                continue;
            }
            auto sp = splat_of.find(s);
            if (sp != splat_of.end()) {
                ops.push_back(sp->second);
                continue;
            }
            int64_t sv = new_val(g, vt);
            Inst b = inst(sv, Opcode::Vsplat, {s});
            // A header parameter exists only inside the new loop.
            if (hoisted.count(s) || !scal.count(x)) {
                pre.push_back(b);
            } else {
                out.push_back(b);
            }
            splat_of[s] = sv;
            ops.push_back(sv);
        }
        int64_t d = new_val(g, vt);
        if (vec) {
            out.push_back(inst(d, vector_op(i.opcode), ops));
            // A lane add overflowed when both operands differ in sign from the result, a sub when
            // the operands differ in sign and the first differs from the result. Maximum + 1 wraps
            // to the minimum, so both xors are negative and their and has the sign bit set; for 5
            // + -3 = 2, 5 xor 2 is 7, and the sign bit stays clear.
            if (i.site >= 0 && (i.opcode == Opcode::Add || i.opcode == Opcode::Sub)) {
                int64_t x1 = new_val(g, vt), x2 = new_val(g, vt), m = new_val(g, vt);
                if (i.opcode == Opcode::Add) {
                    out.push_back(inst(x1, Opcode::Vxor, {ops[0], d}));
                    out.push_back(inst(x2, Opcode::Vxor, {ops[1], d}));
                } else {
                    out.push_back(inst(x1, Opcode::Vxor, {ops[0], ops[1]}));
                    out.push_back(inst(x2, Opcode::Vxor, {ops[0], d}));
                }
                out.push_back(inst(m, Opcode::Vand, {x1, x2}));
                // The masks of several checked operations are combined with or, so one test before
                // the stores covers them.
                if (r.mask < 0) {
                    r.mask = m;
                } else {
                    int64_t m2 = new_val(g, vt);
                    out.push_back(inst(m2, Opcode::Vor, {r.mask, m}));
                    r.mask = m2;
                }
            }
        } else {
            Inst c = i.with_args(ops);
            c.dst = d;
            out.push_back(c);
        }
        new_of[i.dst] = d;
    }
    // A counter held as a byte offset advances by 8 bytes per lane, others by one per lane: with
    // four lanes the steps are 32 and 4. The peel passes bytes8 as false throughout and steps by
    // 1.
    int64_t inc = new_val(g, Ty::Int()), inc16 = new_val(g, Ty::Int());
    out.push_back(vmap_const(inc, width));
    out.push_back(vmap_const(inc16, 8 * width));
    for (size_t j = 0; j < params.size(); ++j) {
        // A parameter that the loop never changes is handed on as it is.
        if (steps[j] == 0) {
            r.nexts.push_back(now[j]);
            continue;
        }
        int64_t d = new_val(g, Ty::Int());
        out.push_back(inst(d, Opcode::Add, {now[j], bytes8[j] ? inc16 : inc}));
        r.nexts.push_back(d);
    }
    return r;
}

// One block, or two split at the overflow test when the body has a mask.
std::vector<Block> vmap_blocks(Func& g, const VmapBody& t, const std::vector<Inst>& insts, int64_t header,
                               int64_t second, int64_t exit, const Ids& hparams) {
    if (t.cut < 0) {
        Block b;
        b.insts = insts;
        b.term = jump_to(header, t.nexts);
        return {b};
    }
    Block a, b;
    // Loads, arithmetic and the mask go into the first block; the first store and what follows it
    // go into the second.
    a.insts.assign(insts.begin(), insts.begin() + t.cut);
    int64_t s = new_val(g, Ty::Int()), z = new_val(g, Ty::Int()), e = new_val(g, Ty::Bool());
    // Vsign gathers the lane sign bits into an integer, and zero means that no lane overflowed.
    a.insts.push_back(inst(s, Opcode::Vsign, {t.mask}));
    a.insts.push_back(vmap_const(z, 0));
    a.insts.push_back(inst(e, Opcode::Eq, {s, z}));
    a.term = branch_on(e, second, exit);
    // The exit receives the header values of the current iteration, not nexts, so the scalar loop
    // redoes these elements from the first lane on. The second block needs no arguments because
    // the first is its sole predecessor.
    a.term.args = {{}, hparams};
    b.insts.assign(insts.begin() + t.cut, insts.end());
    b.term = jump_to(header, t.nexts);
    return {a, b};
}

// known: the loop's bound when it is a constant the short-loop word lets
// decide the tests (no peel then); start: the counter's first value when a
// constant too; short_first: a run of fewer than VMAP_NO_PEEL elements
// skips the alignment test and the peel, as a known short bound does.
void vmap_build(Func& g, const LoopInfo& lp, const CountedLoop& c, const std::vector<int>& steps,
                std::optional<int64_t> known, std::optional<int64_t> start, bool short_first) {
    bool peel_off = known.has_value();
    const Block hb = g.blocks[size_t(lp.header)];
    const Block bb = g.blocks[size_t(c.body)];
    size_t n = hb.params.size();
    size_t k = size_t(c.k);
    // Marks the parameters kept as byte offsets in the vector loops: the loop counter, since the
    // limits are in bytes, and every parameter used as an index.
    std::vector<bool> wide(n, false);
    wide[k] = true;
    for (const Inst& i : bb.insts)
        if (i.opcode == Opcode::Ldx || i.opcode == Opcode::Stx)
            for (size_t j = 0; j < n; ++j)
                if (hb.params[j] == i.b) wide[j] = true;
    int64_t nb = int64_t(g.blocks.size());
    // Each block that takes the loop state needs its own set of parameter values, in the order of
    // the old header's parameters.
    Ids tp, bp, wp, vp, xp, jp;
    for (int64_t p : hb.params) {
        const Ty t = g.vals[size_t(p)];
        tp.push_back(new_val(g, t));
        bp.push_back(new_val(g, t));
        wp.push_back(new_val(g, t));
        vp.push_back(new_val(g, t));
        xp.push_back(new_val(g, t));
        jp.push_back(new_val(g, t));
    }
    auto branch_args = [](int64_t cond, int64_t yes, int64_t no, const Ids& args) {
        Term t = branch_on(cond, yes, no);
        t.args = {{}, args};
        return t;
    };
    std::vector<Block> nw(11);
    // nb: the trip test.
    int64_t ct = new_val(g, Ty::Bool());
    nw[0].params = tp;
    nw[0].insts = {inst(ct, Opcode::Lt, {tp[k], c.bound})};
    // The peel jumps back here, so the bound is tested before each peeled iteration and a run may
    // end before alignment is reached.
    nw[0].term = branch_args(ct, nb + 1, nb + 10, tp);
    // nb + 1: is the first store's element 32-byte aligned?
    const Inst* first = nullptr;
    for (const Inst& i : bb.insts)
        if (i.opcode == Opcode::Stx) {
            first = &i;
            break;
        }
    int64_t sidx = tp[k];
    for (size_t j = 0; j < n; ++j)
        if (hb.params[j] == first->b) sidx = tp[j];
    int64_t c3 = new_val(g, Ty::Int()), c24 = new_val(g, Ty::Int()), c0 = new_val(g, Ty::Int());
    int64_t sh = new_val(g, Ty::Int()), ad = new_val(g, Ty::Int()), an = new_val(g, Ty::Int());
    int64_t ne = new_val(g, Ty::Bool());
    // Bits 3 and 4 of the address show how far it is from a 32-byte boundary. An address of 40
    // gives 8, then peeling moves it through 48 and 56 to 64, where the and gives 0: three scalar
    // iterations.
    nw[1].insts = {vmap_const(c3, 3),
                   vmap_const(c24, 24),
                   vmap_const(c0, 0),
                   inst(sh, Opcode::Shl, {sidx, c3}),
                   inst(ad, Opcode::Add, {first->a, sh}),
                   inst(an, Opcode::Band, {ad, c24}),
                   inst(ne, Opcode::Ne, {an, c0})};
    nw[1].term = branch_args(ne, nb + 2, nb + 3, tp);
    // With a small known bound the test block becomes a plain jump, which leaves the peel block
    // without a predecessor.
    if (peel_off) {
        nw[1].insts.clear();
        nw[1].term = jump_to(nb + 3, tp);
    }
    // nb + 2: one scalar iteration.
    std::vector<Inst> own_pre;
    VmapBody peel = vmap_body(g, bb, hb.params, tp, steps, std::vector<bool>(n, false), 1, own_pre, nw[2].insts);
    nw[2].term = jump_to(nb, peel.nexts);
    // nb + 3: the vector loops only for bounds whose byte offsets fit, and
    // for an own counter whose byte offset cannot wrap below.
    int64_t k3 = -1, lim = -1, lim4 = -1;
    nw[3].params = bp;
    if (known) {
        // A constant bound decides the first test and both limits; an own
        // counter that starts at a constant decides the other.
        int64_t low = new_val(g, Ty::Int()), ok_low = new_val(g, Ty::Bool());
        k3 = new_val(g, Ty::Int()), lim = new_val(g, Ty::Int()), lim4 = new_val(g, Ty::Int());
        // Four lanes at index i need i + 3 < bound, two need i + 1 < bound. For bound 11 the byte
        // limits are 64 and 80: four lanes run at offsets 0 and 32, two lanes at 64, and element
        // 10 is left to the scalar loop.
        nw[4].insts = {vmap_const(k3, 3), vmap_const(lim, (*known - 1) * 8), vmap_const(lim4, (*known - 3) * 8)};
        // An index above -2^60 can be multiplied by 8 within 64 bits. The trip test has already
        // shown that the counter is below the bound.
        if (start && *start > -(int64_t(1) << 60)) {
            nw[3].term = jump_to(nb + 4, {});
        } else {
            nw[3].insts = {vmap_const(low, -(int64_t(1) << 60)), inst(ok_low, Opcode::Gt, {bp[k], low})};
            nw[3].term = branch_args(ok_low, nb + 4, nb + 10, bp);
        }
    } else {
        int64_t one = new_val(g, Ty::Int()), l2 = new_val(g, Ty::Int()), three = new_val(g, Ty::Int());
        int64_t l4 = new_val(g, Ty::Int()), big = new_val(g, Ty::Int()), ok = new_val(g, Ty::Bool());
        int64_t low = new_val(g, Ty::Int()), ok_low = new_val(g, Ty::Bool()), both = new_val(g, Ty::Bool());
        // The bound must be below 2^59, so that its byte offset stays below 2^62 and a vector step
        // past the limit cannot wrap. The two subtractions come before the tests, but their
        // results are used only in the block entered when both tests pass.
        nw[3].insts = {vmap_const(one, 1),
                       inst(l2, Opcode::Sub, {c.bound, one}),
                       vmap_const(three, 3),
                       inst(l4, Opcode::Sub, {c.bound, three}),
                       vmap_const(big, int64_t(1) << 59),
                       inst(ok, Opcode::Lt, {c.bound, big}),
                       vmap_const(low, -(int64_t(1) << 60)),
                       inst(ok_low, Opcode::Gt, {bp[k], low}),
                       inst(both, Opcode::Select, {ok, ok_low, ok})};
        nw[3].term = branch_args(both, nb + 4, nb + 10, bp);
        // nb + 4: counters to byte offsets, then the code before both loops.
        k3 = new_val(g, Ty::Int()), lim = new_val(g, Ty::Int()), lim4 = new_val(g, Ty::Int());
        nw[4].insts = {vmap_const(k3, 3), inst(lim, Opcode::Shl, {l2, k3}), inst(lim4, Opcode::Shl, {l4, k3})};
    }
    // From here to the vector exit, wide counters are byte offsets; the rest keep their element
    // values.
    Ids starts = bp;
    for (size_t j = 0; j < n; ++j)
        if (wide[j]) {
            starts[j] = new_val(g, Ty::Int());
            nw[4].insts.push_back(inst(starts[j], Opcode::Shl, {bp[j], k3}));
        }
    nw[4].term = jump_to(nb + 5, starts);
    // nb + 5, nb + 6: four lanes.
    int64_t cw = new_val(g, Ty::Bool());
    nw[5].params = wp;
    nw[5].insts = {inst(cw, Opcode::Lt, {wp[k], lim4})};
    // When fewer than four elements remain, the state passes unchanged to the two-lane loop.
    nw[5].term = branch_args(cw, nb + 6, nb + 7, wp);
    std::vector<Inst> pre, body4, body2;
    VmapBody w4 = vmap_body(g, bb, hb.params, wp, steps, wide, 4, pre, body4);
    // nb + 7, nb + 8: two lanes.
    int64_t c1 = new_val(g, Ty::Bool());
    nw[7].params = vp;
    nw[7].insts = {inst(c1, Opcode::Lt, {vp[k], lim})};
    nw[7].term = branch_args(c1, nb + 8, nb + 9, vp);
    VmapBody w2 = vmap_body(g, bb, hb.params, vp, steps, wide, 2, pre, body2);
    // pre is complete only after both widths have been built. It belongs in this block because the
    // block runs once, ahead of both loops.
    nw[4].insts.insert(nw[4].insts.end(), pre.begin(), pre.end());
    // The second halves of split bodies are appended after the eleven fixed blocks, four lanes
    // first. The pushes into nw further down must keep that order, or these numbers point to the
    // wrong blocks.
    int64_t second4 = nb + 11, second2 = w4.cut < 0 ? nb + 11 : nb + 12;
    // On overflow both widths leave for nb + 9, so a trap in the four-lane loop does not try the
    // two-lane loop first.
    std::vector<Block> b4 = vmap_blocks(g, w4, body4, nb + 5, second4, nb + 9, wp);
    std::vector<Block> b2 = vmap_blocks(g, w2, body2, nb + 7, second2, nb + 9, vp);
    nw[6] = b4[0];
    nw[8] = b2[0];
    // nb + 9: out of vector code, byte offsets back to element indexes.
    int64_t k3x = new_val(g, Ty::Int());
    nw[9].params = xp;
    // Reached when the two-lane loop ends and on overflow from either width, so this one Vend
    // serves all the ways out of the vector loops.
    nw[9].insts = {inst(-1, Opcode::Vend, {}), vmap_const(k3x, 3)};
    Ids ends = xp;
    for (size_t j = 0; j < n; ++j)
        if (wide[j]) {
            ends[j] = new_val(g, Ty::Int());
            // Wide offsets start as multiples of 8 and move by 16 or 32, so the shift drops no set
            // bits.
            nw[9].insts.push_back(inst(ends[j], Opcode::Shr, {xp[j], k3x}));
        }
    nw[9].term = jump_to(nb + 10, ends);
    // nb + 10: the scalar loop takes over.
    nw[10].params = jp;
    nw[10].term = jump_to(lp.header, jp);
    if (b4.size() > 1) nw.push_back(b4[1]);
    if (b2.size() > 1) nw.push_back(b2[1]);
    if (!peel_off && short_first) {
        // nb + 1 tests the length of the run; the alignment test moves last.
        int64_t at = nb + int64_t(nw.size());
        // The alignment test moves to a new last block while nb + 1 keeps its number, so the trip
        // test's branch needs no change. The peel returns through nb, which means the remaining
        // length is measured again after each peeled iteration.
        nw.push_back(nw[1]);
        int64_t left = new_val(g, Ty::Int()), most = new_val(g, Ty::Int()), few = new_val(g, Ty::Bool());
        nw[1].insts = {inst(left, Opcode::Sub, {c.bound, tp[k]}), vmap_const(most, VMAP_NO_PEEL),
                       inst(few, Opcode::Lt, {left, most})};
        nw[1].term = branch_on(few, nb + 3, at);
        nw[1].term.args = {tp, {}};
    }
    for (Block& b : nw) g.blocks.push_back(std::move(b));
    // The preheader's arguments are left alone: nb takes the same number and types of parameters
    // as the old header.
    g.blocks[size_t(lp.pre)].term.targets[0] = nb;
}

// Checks whether the loop fits and, if so, builds the vector version. Each refusal comes before
// vmap_build, so false means that the function is unchanged.
bool vmap_loop(Func& g, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops, const LoopInfo& lp,
               bool skip_short, bool short_no_peel, bool short_first) {
    if (lp.blocks.size() != 2) return false;
    for (const LoopInfo& o : loops)
        if (o.header != lp.header && in_loop_vmap(lp, o.header)) return false;
    auto c = counted_one_exit(g, defs, lp);
    if (!c || c->step >= 0 || c->q >= 0 || lp.pre < 0) return false;
    // vmap_build redirects the preheader by its single target, so it must end in a plain jump.
    if (g.blocks[size_t(lp.pre)].term.kind != TermKind::Jump) return false;
    const Block hb = g.blocks[size_t(lp.header)];
    const Block bb = g.blocks[size_t(c->body)];
    if (!bb.params.empty() || bb.term.kind != TermKind::Jump || bb.term.targets[0] != lp.header) return false;
    // A `while` header polls the time limit too; the vector loops leave the
    // poll to the scalar loop, as they run at most as long as a list is.
    for (size_t k = 0; k + 1 < hb.insts.size(); ++k)
        if (hb.insts[k].opcode != Opcode::Call || !is_poll(hb.insts[k].name)) return false;
    if (hb.insts.empty() || hb.insts.back().dst != hb.term.cond) return false;
    if (bb.insts.size() > VMAP_LIMIT) return false;
    const Def* bd = def_of_vmap(defs, c->bound);
    // The new blocks run before the old header and use the bound, so it must be defined outside
    // the loop.
    if (!bd || bd->block < 0 || in_loop_vmap(lp, bd->block)) return false;
    // A loop of a few iterations by a constant bound runs faster as it is
    // than through the alignment test and the vector loops.
    auto bi = def_inst(g, defs, c->bound);
    bool known = bi && bi->opcode == Opcode::Const;
    if (skip_short && known && bi->imm < VMAP_SHORT) return false;
    std::optional<int64_t> decided, start;
    // Bounds from 1 to 63 let vmap_build compute its limits now and skip the peel. A constant
    // start value can also settle the lower range test.
    if (short_no_peel && known && bi->imm < VMAP_NO_PEEL && bi->imm > 0) {
        decided = bi->imm;
        auto si = def_inst(g, defs, c->lo);
        if (si && si->opcode == Opcode::Const) start = si->imm;
    }
    const Ids& back = bb.term.args[0];
    if (back.size() != hb.params.size()) return false;
    // pos gives the place of each definition within the body, and uses counts the uses in the body
    // and on the back edge.
    std::unordered_map<int64_t, int64_t> pos, uses;
    for (size_t k = 0; k < bb.insts.size(); ++k) {
        const Inst& i = bb.insts[k];
        if (i.dst >= 0) pos[i.dst] = int64_t(k);
        for (int64_t x : i.operands()) uses[x] += 1;
    }
    for (int64_t x : back) uses[x] += 1;
    std::vector<int> steps;
    std::unordered_set<int64_t> counters;
    // Every header parameter must either stay the same or grow by exactly 1. A running sum, for
    // example, is refused.
    for (size_t j = 0; j < hb.params.size(); ++j) {
        int64_t p = hb.params[j], nxt = back[j];
        if (nxt == p) {
            steps.push_back(0);
            continue;
        }
        auto at = pos.find(nxt);
        if (at == pos.end()) return false;
        const Inst& i = bb.insts[size_t(at->second)];
        // The stepped value may be used by the back edge alone, because vmap_body drops the old
        // add and nothing else could find its result.
        if (i.opcode != Opcode::Add || i.n != 2 || i.a != p || uses[nxt] != 1) return false;
        auto one = def_inst(g, defs, i.b);
        if (!one || one->opcode != Opcode::Const || one->imm != 1) return false;
        if (g.vals[size_t(p)] != Ty::Int()) return false;
        // The vector steps carry no overflow check. For the loop counter the bound makes one
        // needless; another counter with a checked step could trap, so it is refused.
        if (i.site >= 0 && p != c->p) return false;
        steps.push_back(1);
        counters.insert(p);
    }
    if (!counters.count(c->p)) return false;
    // The one element type of the loop, Unit until the first load sets it. Arithmetic before any
    // load is therefore refused.
    Ty kind = Ty::Unit();
    int stores = 0;
    // Values that differ per element and become vectors; other operands are broadcast.
    std::unordered_set<int64_t> lanes;
    std::vector<Inst> accesses;
    for (const Inst& i : bb.insts) {
        switch (i.opcode) {
            case Opcode::Ldx: case Opcode::Stx: {
                // The index must be a counter itself, with 8-byte scale and no offset. An access
                // such as x[i + 1] is refused.
                if (i.imm != 8 || i.elem_off() != 0 || !counters.count(i.b)) return false;
                const Def* d = def_of_vmap(defs, i.a);
                if (!d || d->block < 0 || in_loop_vmap(lp, d->block) || vmap_alias_list(g, defs, i.a) < 0) return false;
                if (i.opcode == Opcode::Ldx) {
                    if (i.dst < 0) return false;
                    const Ty& t = g.vals[size_t(i.dst)];
                    if (t != Ty::Float() && t != Ty::Int()) return false;
                    if (kind != Ty::Unit() && kind != t) return false;
                    kind = t;
                    lanes.insert(i.dst);
                } else {
                    // The stored value must come from a load or from arithmetic on one, so a loop
                    // that fills a list with a constant stays scalar.
                    if (!lanes.count(i.c)) return false;
                    stores += 1;
                }
                accesses.push_back(i);
                continue;
            }
            case Opcode::Fadd: case Opcode::Fsub: case Opcode::Fmul: case Opcode::Fdiv:
                if (g.vals[size_t(i.dst)] != Ty::Float() || kind != Ty::Float()) return false;
                lanes.insert(i.dst);
                continue;
            case Opcode::Copy:
                if (!lanes.count(i.a)) return false;
                lanes.insert(i.dst);
                continue;
            case Opcode::Const: case Opcode::Fconst: continue;
            case Opcode::Add: case Opcode::Sub: case Opcode::Band: case Opcode::Bor: case Opcode::Bxor: {
                if (i.opcode == Opcode::Add && counter_add(steps, hb.params, back, i)) continue;
                if (kind != Ty::Int() || g.vals[size_t(i.dst)] != Ty::Int() || i.n != 2) return false;
                // vmap_body takes an add without a per-element operand for a counter step, so any
                // other such add must be refused here.
                if (!lanes.count(i.a) && !lanes.count(i.b)) return false;
                for (int64_t x : {i.a, i.b}) {
                    if (lanes.count(x)) continue;
                    // A counter has a different value in each lane, so it cannot be broadcast.
                    if (counters.count(x)) return false;
                    auto at = pos.find(x);
                    // Other operands may come from outside the loop or be constants in the body,
                    // since those are the ones vmap_body can hoist or reuse.
                    if (at != pos.end() && bb.insts[size_t(at->second)].opcode != Opcode::Const) return false;
                }
                // Once a store of the iteration has been made, handing the iteration back would
                // repeat it, so a checked operation must come before the first store. Only add and
                // sub have an overflow mask.
                if (i.site >= 0 && (stores > 0 || (i.opcode != Opcode::Add && i.opcode != Opcode::Sub)))
                    return false;
                lanes.insert(i.dst);
                continue;
            }
            default: return false;
        }
    }
    if (stores < 1) return false;
    for (const Inst& x : accesses) {
        if (x.opcode != Opcode::Stx) continue;
        for (const Inst& y : accesses) {
            // With the same index, lanes touch the same elements in the same order as the scalar
            // code. With different counters they may not: for x[j] = x[i] with j = i + 1, the
            // scalar loop carries one value along, while four lanes would load old elements before
            // storing. Such pairs need lists that are apart.
            if (x.b == y.b) continue;
            if (!vmap_alias_apart(g, defs, vmap_alias_list(g, defs, x.a), vmap_alias_list(g, defs, y.a))) return false;
        }
    }
    vmap_build(g, lp, *c, steps, decided, start, short_first);
    return true;
}

}  // namespace

void vmap_loops(Func& g, const OptSwitches& sw) {
    if (sw.off("vmap") || g.name.rfind("rt.", 0) == 0) return;
    std::vector<LoopInfo> loops = find_loops(g);
    if (loops.empty()) return;
    // Computed once for all loops. vmap_build only appends blocks and redirects preheader jumps,
    // so the recorded positions of old definitions stay valid, and the newly built loops are not
    // visited again.
    std::vector<Def> defs = defs_of(g);
    size_t count = loops.size();
    for (size_t k = 0; k < count; ++k) vmap_loop(g, defs, loops, loops[k], sw.on("vmapshort"), sw.on("vmapnopeel"), sw.on("vmapfewfirst"));
}

}  // namespace zyl::mir
