// Superword packing: pairs of 8-byte float stores to adjacent elements of
// one list, and the like computations that feed them, become two-lane
// vector code within their block.
#include <algorithm>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"

namespace zyl::mir {

namespace {

// Load and Op are the "real" packs: their two values become lanes of a vector. Splat and Gather
// build a vector from values that stay scalar, Store consumes a vector, and Hadd adds the two
// lanes of one into a scalar.
enum class PK : uint8_t { Store, Load, Op, Splat, Gather, Hadd };

// The meaning of a and b depends on the kind: value ids for Load, Op, Splat and Gather, but
// instruction indices for Store (the lower element first) and for Hadd (a alone, b is -1).
struct SlpPack {
    PK kind = PK::Store;
    int64_t a = -1, b = -1;
    Opcode op = Opcode::Invalid;
    // Indices into packs of the operand vectors, not value ids; -1 where the kind has none.
    int64_t x = -1, y = -1;
    // The pack's code is emitted just before the instruction with this index. The block's length
    // means that no place is chosen yet.
    int64_t at = -1;
    // The vector value, made when the pack is emitted; an operand's pack must therefore come out
    // before its reader.
    int64_t dst = -1;
};

// The working state for one block. pos, floats, lane_pack and lane_no are indexed by value id,
// inst_pack by instruction index. A value sits in at most one real pack, and lane_no means
// something only while lane_pack is not -1.
struct SlpState {
    std::vector<Inst> insts;
    std::vector<int64_t> pos;
    std::vector<bool> floats;
    std::vector<SlpPack> packs;
    std::vector<int64_t> lane_pack;
    std::vector<int64_t> lane_no;
    std::vector<int64_t> inst_pack;

    int64_t n() const { return int64_t(insts.size()); }
    bool is_float(int64_t v) const { return v >= 0 && v < int64_t(floats.size()) && floats[v]; }
    int64_t pos_of(int64_t v) const { return v >= 0 && v < int64_t(pos.size()) ? pos[v] : -1; }
    int64_t lane_of(int64_t v) const { return v >= 0 && v < int64_t(lane_pack.size()) ? lane_pack[v] : -1; }
};

bool slp_arith(Opcode op) {
    return op == Opcode::Fadd || op == Opcode::Fsub || op == Opcode::Fmul || op == Opcode::Fdiv;
}

// k must be a valid pack index; -1 would read outside packs.
bool slp_is_real(const SlpState& s, int64_t k) {
    return s.packs[size_t(k)].kind == PK::Load || s.packs[size_t(k)].kind == PK::Op;
}

bool slp_elem(const SlpState& s, const Inst& i, Opcode op) {
    if (i.opcode != op || i.imm != 8) return false;
    return s.is_float(op == Opcode::Stx ? i.arg(2) : i.dst);
}

// Order counts: for a pack of (v5, v6), the pair (v5, v6) matches but (v6, v5) does not, as its
// lanes would be swapped.
bool slp_lanes(const SlpState& s, int64_t a, int64_t b) {
    int64_t pa = s.lane_of(a);
    return pa >= 0 && pa == s.lane_of(b) && s.lane_no[a] == 0 && s.lane_no[b] == 1;
}

// For Load and Op packs: both values are recorded as lanes, so later lookups find the pack.
// Callers check first that neither value has one, else the older entry would be overwritten.
int64_t slp_add(SlpState& s, PK kind, int64_t a, int64_t b, Opcode op, int64_t x, int64_t y, int64_t at) {
    s.packs.push_back(SlpPack{kind, a, b, op, x, y, at, -1});
    int64_t k = int64_t(s.packs.size()) - 1;
    s.lane_pack[a] = k;
    s.lane_no[a] = 0;
    s.lane_pack[b] = k;
    s.lane_no[b] = 1;
    return k;
}

// For packs whose members stay scalar; no lane is recorded, so a value may be gathered here and
// still be a lane elsewhere.
int64_t slp_push(SlpState& s, PK kind, int64_t a, int64_t b, int64_t x, int64_t at) {
    s.packs.push_back(SlpPack{kind, a, b, Opcode::Invalid, x, -1, at, -1});
    return int64_t(s.packs.size()) - 1;
}

// Drops the packs made since mark, newest first. Lanes are cleared just for Load and Op: a Splat
// or Gather may name a value that is a lane of an older pack, and clearing that would break the
// older pack.
void slp_undo(SlpState& s, size_t mark) {
    while (s.packs.size() > mark) {
        const SlpPack& p = s.packs.back();
        if (p.kind == PK::Load || p.kind == PK::Op) {
            s.lane_pack[p.a] = -1;
            s.lane_pack[p.b] = -1;
        }
        s.packs.pop_back();
    }
}

// slp_real and slp_operand call each other, walking the two computations in step from the stored
// values back to their operands.
int64_t slp_operand(SlpState& s, int64_t a, int64_t b);

// Returns the real pack with a in lane 0 and b in lane 1, or -1. A failed try can leave packs made
// for its operands behind, so the caller takes a mark first and undoes to it.
int64_t slp_real(SlpState& s, int64_t a, int64_t b) {
    if (a == b || a < 0 || b < 0) return -1;
    // A value already in a pack can be reused only as the same pair in the same order.
    if (s.lane_of(a) >= 0 || s.lane_of(b) >= 0) return slp_lanes(s, a, b) ? s.lane_of(a) : -1;
    int64_t pa = s.pos_of(a), pb = s.pos_of(b);
    // Values defined outside this block, such as its parameters, have no position and cannot be
    // lanes.
    if (pa < 0 || pb < 0) return -1;
    const Inst& ia = s.insts[size_t(pa)];
    const Inst& ib = s.insts[size_t(pb)];
    if (slp_elem(s, ia, Opcode::Ldx) && slp_elem(s, ib, Opcode::Ldx)) {
        if (ia.a != ib.a || ia.b != ib.b || ib.elem_off() != ia.elem_off() + 1) return -1;
        // The load goes to the earlier of the two places, so that the vector is there for users of
        // either value. This moves the later load up, which slp_legal has to approve.
        return slp_add(s, PK::Load, a, b, Opcode::Invalid, -1, -1, std::min(pa, pb));
    }
    if (ia.opcode != ib.opcode || !slp_arith(ia.opcode) || !s.is_float(a) || !s.is_float(b)) return -1;
    if (ia.n != 2 || ib.n != 2) return -1;
    int64_t x = slp_operand(s, ia.a, ib.a);
    int64_t y = slp_operand(s, ia.b, ib.b);
    // With both operands splatted or gathered, the pack would spend its gain on building vectors,
    // so at least one has to be real.
    if (!slp_is_real(s, x) && !slp_is_real(s, y)) return -1;
    // Packing the operands may have taken a or b itself: when a reads b, b can become a lane of an
    // operand's pack.
    if (s.lane_of(a) >= 0 || s.lane_of(b) >= 0) return -1;
    // The later of the two places, where the operands of both computations are defined.
    return slp_add(s, PK::Op, a, b, ia.opcode, x, y, std::max(pa, pb));
}

// Unlike slp_real this always yields a pack: if the pair cannot be computed as a vector, its
// scalars are copied into one. An equal Splat or Gather is shared rather than built twice.
int64_t slp_operand(SlpState& s, int64_t a, int64_t b) {
    size_t mark = s.packs.size();
    int64_t r = slp_real(s, a, b);
    if (r >= 0) return r;
    slp_undo(s, mark);
    PK kind = a == b ? PK::Splat : PK::Gather;
    for (size_t k = 0; k < s.packs.size(); ++k)
        if (s.packs[k].kind == kind && s.packs[k].a == a && s.packs[k].b == b) return int64_t(k);
    return slp_push(s, kind, a, b, -1, s.n());
}

// Pairs each store with a later one to the neighbouring element of the same list and index. The
// stored values must form a real pack; otherwise the attempt is undone and the next candidate
// tried.
void slp_seed(SlpState& s) {
    int64_t n = s.n();
    for (int64_t k = 0; k < n; ++k) {
        if (s.inst_pack[k] >= 0 || !slp_elem(s, s.insts[k], Opcode::Stx)) continue;
        for (int64_t j = k + 1; j < n; ++j) {
            if (s.inst_pack[k] >= 0) break;
            const Inst& sk = s.insts[k];
            const Inst& sj = s.insts[j];
            if (s.inst_pack[j] >= 0 || !slp_elem(s, sj, Opcode::Stx)) continue;
            if (sk.a != sj.a || sk.b != sj.b) continue;
            int64_t step = sj.elem_off() - sk.elem_off();
            if (step != 1 && step != -1) continue;
            // Lanes follow the element offset, not program order: a store to offset 1 at index 4
            // and one to offset 0 at index 9 give lo = 9 and hi = 4.
            int64_t lo = step == 1 ? k : j, hi = step == 1 ? j : k;
            size_t mark = s.packs.size();
            int64_t x = slp_real(s, s.insts[lo].arg(2), s.insts[hi].arg(2));
            if (x < 0) {
                slp_undo(s, mark);
                continue;
            }
            // The pair is stored at j, the later place, where both stored values exist; the
            // earlier store moves down to it.
            s.packs.push_back(SlpPack{PK::Store, lo, hi, Opcode::Invalid, x, -1, j, -1});
            s.inst_pack[k] = s.inst_pack[j] = int64_t(s.packs.size()) - 1;
        }
    }
}

// Finds u + w where u and w are the same operation over existing lanes, as in a0 * c + a1 * c with
// a0 and a1 loaded as a pair: that becomes a vector multiply and a Hadd. It runs after slp_seed
// because it extends packs and starts none from scalars alone.
void slp_sums(SlpState& s, const std::vector<int64_t>& total) {
    for (int64_t k = 0; k < s.n(); ++k) {
        const Inst& r = s.insts[k];
        if (r.opcode != Opcode::Fadd || r.dst < 0 || !s.is_float(r.dst) || s.lane_of(r.dst) >= 0 || r.n != 2) continue;
        int64_t u = r.a, w = r.b;
        // The sum must be the sole use of u and w in the whole function, so that neither is needed
        // as a scalar afterwards.
        if (u == w || u >= int64_t(total.size()) || w >= int64_t(total.size()) || total[u] != 1 || total[w] != 1)
            continue;
        if (s.lane_of(u) >= 0 || s.lane_of(w) >= 0 || s.pos_of(u) < 0 || s.pos_of(w) < 0) continue;
        if (!s.is_float(u) || !s.is_float(w)) continue;
        const Inst& iu = s.insts[size_t(s.pos_of(u))];
        const Inst& iw = s.insts[size_t(s.pos_of(w))];
        if (iu.opcode != iw.opcode || !slp_arith(iu.opcode) || iu.n != 2 || iw.n != 2) continue;
        bool lane = false, other = false;
        for (int q = 0; q < 2; ++q) {
            int64_t p = iu.arg(q), t = iw.arg(q);
            if (p == t) continue;
            if (slp_lanes(s, p, t)) {
                lane = true;
            } else {
                other = true;
            }
        }
        // Operands must be equal or lanes of one pack, with at least one such lane pair. Hence the
        // slp_operand calls below find a pack or make a Splat, not a Gather.
        if (!lane || other) continue;
        int64_t x = slp_operand(s, iu.a, iw.a);
        int64_t y = slp_operand(s, iu.b, iw.b);
        int64_t v = slp_add(s, PK::Op, u, w, iu.opcode, x, y, std::max(s.pos_of(u), s.pos_of(w)));
        s.inst_pack[k] = slp_push(s, PK::Hadd, k, -1, v, k);
    }
}

bool slp_callish(const Inst& i) {
    return i.opcode == Opcode::Call || i.opcode == Opcode::Icall || i.opcode == Opcode::Prim ||
           i.opcode == Opcode::Utrap || i.opcode == Opcode::Trap;
}

// 0 touches no memory, 1 loads, 2 stores; 3 is the cautious answer for the rest, which slp_legal
// treats as conflicting with any access.
int slp_access(const Inst& i) {
    if (i.opcode == Opcode::Ldx) return 1;
    if (i.opcode == Opcode::Stx) return 2;
    if (is_pure_inst(i) || i.opcode == Opcode::Data) return 0;
    return 3;
}

// Two accesses are told apart only by different element offsets on the same base, index and width;
// everything else may overlap.
bool slp_alias(const Inst& p, const Inst& q) {
    return !(p.a == q.a && p.b == q.b && p.imm == q.imm && p.elem_off() != q.elem_off());
}

// Checks the plan before the block is changed: memory accesses that may overlap keep their order,
// and no vector is live across a call or trap.
bool slp_legal(const SlpState& s) {
    int64_t n = s.n();
    std::vector<int> what(static_cast<size_t>(n), 0);
    std::vector<int64_t> calls(static_cast<size_t>(n + 1), 0);
    // Where each instruction's memory access ends up: its pack's place if packed, else its own
    // index.
    std::vector<int64_t> fin(static_cast<size_t>(n), 0);
    for (int64_t k = 0; k < n; ++k) {
        const Inst& i = s.insts[k];
        what[k] = slp_access(i);
        calls[k + 1] = calls[k] + (slp_callish(i) ? 1 : 0);
        fin[k] = k;
        if (i.opcode == Opcode::Ldx && i.dst >= 0 && s.lane_of(i.dst) >= 0) fin[k] = s.packs[s.lane_of(i.dst)].at;
        if (i.opcode == Opcode::Stx && s.inst_pack[k] >= 0) fin[k] = s.packs[s.inst_pack[k]].at;
    }
    for (int64_t k = 0; k < n; ++k) {
        if (fin[k] == k || what[k] == 0) continue;
        for (int64_t j = 0; j < n; ++j) {
            if (j == k || what[j] == 0 || (what[k] == 1 && what[j] == 1)) continue;
            if (what[j] != 3 && what[k] != 3 && !slp_alias(s.insts[k], s.insts[j])) continue;
            // For loads at 3 and 7 packed at 3, with a store at 5 that may overlap the second: fin
            // is 3 for index 7 and 5 for the store, so the load would pass the store and the plan
            // is refused.
            if (fin[j] == fin[k] || (j < k && fin[j] > fin[k]) || (j > k && fin[j] < fin[k])) return false;
        }
    }
    std::vector<int64_t> last(s.packs.size(), -1);
    for (const SlpPack& p : s.packs)
        for (int64_t q : {p.x, p.y})
            if (q >= 0 && p.at > last[q]) last[q] = p.at;
    for (size_t k = 0; k < s.packs.size(); ++k) {
        int64_t at = std::min(s.packs[k].at, n);
        // calls[k] counts the calls before index k, so a difference means that one lies between
        // the vector's making and its last reader.
        if (last[k] > at && calls[size_t(last[k])] != calls[size_t(at)]) return false;
    }
    return true;
}

struct Lanes {
    std::vector<bool> keep, extract;
};

// The earliest index at which v is needed as a scalar in this block, or -1 if the vector serves
// all its uses here. Uses by the terminator or by other blocks are left to the caller.
int64_t slp_first_use(const SlpState& s, int64_t v, const std::vector<bool>& keep) {
    int64_t from = s.pos_of(v);
    int64_t best = -1;
    auto count = [&](int64_t at) {
        if (best < 0 || at < best) best = at;
    };
    for (int64_t k = from + 1; k < s.n(); ++k) {
        const Inst& u = s.insts[k];
        for (int64_t j = 0; j < u.n; ++j) {
            if (u.arg(j) != v) continue;
            if (s.inst_pack[k] >= 0) {
                const SlpPack& p = s.packs[s.inst_pack[k]];
                // The vector itself feeds a Hadd, and operand 2 of a packed store is the stored
                // value; neither needs the scalar.
                if (p.kind == PK::Hadd || j == 2) continue;
                count(k);
                continue;
            }
            int64_t lp = u.dst >= 0 ? s.lane_of(u.dst) : -1;
            if (lp >= 0 && s.packs[lp].kind == PK::Op) {
                int64_t src = j == 0 ? s.packs[lp].x : s.packs[lp].y;
                bool kept = keep[u.dst];
                if (slp_is_real(s, src)) {
                    // A real operand pack supplies the vector, but if the reader also stays as a
                    // scalar instruction, that one still reads v.
                    if (kept) count(k);
                    continue;
                }
                int64_t at = s.packs[src].at;
                // A Splat or Gather reads the scalar where it is built, which can be earlier than
                // the instruction that used it.
                count(kept && k < at ? k : at);
                continue;
            }
            count(k);
        }
    }
    return best;
}

// Plans on a copy and writes the block back at the end, so each early return leaves it unchanged.
void slp_block(Func& g, int64_t b, const std::vector<int64_t>& total) {
    std::vector<Inst> insts = g.blocks[b].insts;
    int64_t n = int64_t(insts.size()), nv = int64_t(total.size());
    SlpState s;
    s.insts = insts;
    s.pos.assign(size_t(nv), -1);
    std::vector<int64_t> inner(size_t(nv), 0);
    for (int64_t k = 0; k < n; ++k) {
        if (insts[k].dst >= 0 && insts[k].dst < nv) s.pos[insts[k].dst] = k;
        for (int64_t x : insts[k].operands())
            if (x >= 0 && x < nv) inner[x] += 1;
    }
    s.floats.assign(size_t(nv), false);
    for (int64_t v = 0; v < nv; ++v) s.floats[v] = g.vals[v] == Ty::Float();
    s.lane_pack.assign(size_t(nv), -1);
    s.lane_no.assign(size_t(nv), 0);
    s.inst_pack.assign(size_t(n), -1);
    slp_seed(s);
    if (s.packs.empty()) return;
    slp_sums(s, total);
    for (SlpPack& p : s.packs) {
        if (p.kind != PK::Op) continue;
        for (int64_t q : {p.x, p.y}) {
            SlpPack& o = s.packs[q];
            // A shared Splat or Gather moves to its earliest reader.
            if ((o.kind == PK::Splat || o.kind == PK::Gather) && o.at > p.at) o.at = p.at;
        }
    }
    if (!slp_legal(s)) return;
    std::vector<bool> keep(size_t(nv), false), extract(size_t(nv), false);
    // Repeats until no lane is newly kept: keeping a scalar instruction makes its operands needed
    // as scalars too, which can overturn earlier answers. It ends because keep is not cleared
    // again.
    for (bool grew = true; grew;) {
        grew = false;
        for (const SlpPack& p : s.packs) {
            if (p.kind != PK::Load && p.kind != PK::Op) continue;
            for (int64_t lane : {p.a, p.b}) {
                if (keep[lane]) continue;
                int64_t r = slp_first_use(s, lane, keep);
                // Uses beyond the block's instructions count as one at its end, so the lane is
                // still extracted for them.
                if (r < 0 && total[lane] != inner[lane]) r = n;
                if (r < 0) {
                    extract[lane] = false;
                } else if (r > p.at) {
                    // With a pack at 8, a first scalar use at 12 can read an extracted lane, while
                    // one at 6 comes too early and the original instruction has to stay.
                    extract[lane] = true;
                } else {
                    keep[lane] = true;
                    extract[lane] = false;
                    grew = true;
                }
            }
        }
    }
    std::vector<bool> gone(size_t(n), false);
    int64_t saved = 0;
    for (int64_t k = 0; k < n; ++k) {
        int64_t d = insts[k].dst;
        gone[k] = s.inst_pack[k] >= 0 || (d >= 0 && d < nv && s.lane_pack[d] >= 0 && !keep[d]);
        saved += gone[k] ? 1 : 0;
    }
    for (const SlpPack& p : s.packs) {
        if (p.kind == PK::Gather) {
            saved -= p.at < n ? 2 : 0;
        } else if (p.kind == PK::Splat) {
            saved -= p.at < n ? 1 : 0;
        } else {
            saved -= 1;
        }
    }
    for (int64_t v = 0; v < nv; ++v) saved -= extract[v] ? 1 : 0;
    // Instructions removed minus those added. Copying two elements removes two loads and two
    // stores and adds two vector instructions, saving 2, which is enough; one extracted lane
    // lowers it to 1 and the block stays scalar.
    if (saved < 2) return;
    // Packs at one place come out in index order, and operand packs are created before their
    // readers, so each dst is set before it is read.
    std::vector<std::vector<int64_t>> by_at(static_cast<size_t>(n));
    for (size_t k = 0; k < s.packs.size(); ++k)
        if (s.packs[k].at < n) by_at[size_t(s.packs[k].at)].push_back(int64_t(k));
    std::vector<Inst> out;
    auto vec = [&]() { return new_val(g, Ty::Vec2()); };
    for (int64_t k = 0; k < n; ++k) {
        for (int64_t q : by_at[k]) {
            SlpPack& p = s.packs[q];
            switch (p.kind) {
                case PK::Load: {
                    const Inst& l = insts[size_t(s.pos[p.a])];
                    p.dst = vec();
                    Inst v = inst(p.dst, Opcode::Vldx, {l.a, l.b});
                    v.imm = 8;
                    // fimm carries the element offset; a is the lower element, so the vector
                    // starts there.
                    v.fimm = l.fimm;
                    out.push_back(v);
                    break;
                }
                case PK::Op: {
                    p.dst = vec();
                    Opcode op = p.op == Opcode::Fadd   ? Opcode::Vfadd
                                : p.op == Opcode::Fsub ? Opcode::Vfsub
                                : p.op == Opcode::Fmul ? Opcode::Vfmul
                                                       : Opcode::Vfdiv;
                    out.push_back(inst(p.dst, op, {s.packs[p.x].dst, s.packs[p.y].dst}));
                    break;
                }
                case PK::Splat:
                    p.dst = vec();
                    out.push_back(inst(p.dst, Opcode::Vsplat, {p.a}));
                    break;
                case PK::Gather:
                    p.dst = vec();
                    out.push_back(inst(p.dst, Opcode::Vpack, {p.a, p.b}));
                    break;
                case PK::Store: {
                    const Inst& l = insts[size_t(p.a)];
                    Inst v = inst(-1, Opcode::Vstx, {l.a, l.b, s.packs[p.x].dst});
                    v.imm = 8;
                    v.fimm = l.fimm;
                    out.push_back(v);
                    break;
                }
                // The sum keeps its value id, so its users need no change.
                case PK::Hadd: out.push_back(inst(insts[size_t(p.a)].dst, Opcode::Vhadd, {s.packs[p.x].dst})); break;
            }
            if (p.kind == PK::Load || p.kind == PK::Op) {
                for (int lane = 0; lane < 2; ++lane) {
                    int64_t v = lane == 0 ? p.a : p.b;
                    if (!extract[v]) continue;
                    // The extracted lane takes over the id of the removed scalar, which leaves
                    // later uses valid as written.
                    Inst e = inst(v, Opcode::Vlane, {p.dst});
                    e.imm = lane;
                    out.push_back(e);
                }
            }
        }
        if (!gone[k]) out.push_back(insts[k]);
    }
    g.blocks[b].insts = std::move(out);
}

}  // namespace

// Uses are counted over the whole function, terminators included, so that slp_block can tell
// values needed elsewhere. The count is taken once: vector ids made in one block lie past its end
// and are used in that block alone.
void slp_pairs(Func& g) {
    if (g.name.rfind("rt.", 0) == 0) return;
    std::vector<int64_t> total(g.vals.size(), 0);
    for (const Block& b : g.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t x : i.operands())
                if (x >= 0) total[x] += 1;
        for (int64_t x : b.term.uses())
            if (x >= 0) total[x] += 1;
    }
    size_t blocks = g.blocks.size();
    for (size_t b = 0; b < blocks; ++b) {
        int stores = 0;
        for (const Inst& i : g.blocks[b].insts) stores += i.opcode == Opcode::Stx && i.imm == 8;
        if (stores >= 2) slp_block(g, int64_t(b), total);
    }
}

}  // namespace zyl::mir
