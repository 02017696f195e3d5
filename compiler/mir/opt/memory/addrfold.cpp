// Constant address arithmetic moved into the memory instructions that use
// it, so the back end can use addressing modes. A sum that leaves 64 bits is
// never folded.
#include <string>

#include "mir/ir/loops.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool add_overflows(int64_t a, int64_t b, int64_t& out) { return __builtin_add_overflow(a, b, &out); }
bool sub_overflows(int64_t a, int64_t b, int64_t& out) { return __builtin_sub_overflow(a, b, &out); }

// The width of a memory primitive the pass folds into, or 0.
int64_t prim_width(const Inst& i) {
    if (i.prim == Prim::Load64 || i.prim == Prim::Loadf || i.prim == Prim::Store64 || i.prim == Prim::Storef) return 8;
    if (i.prim == Prim::Load8 || i.prim == Prim::Store8) return 1;
    return 0;
}

// The width of a raw access (pload/pstore), which takes a displacement
// alone: a multiple of its width, at most 4095 of them, which both back
// ends encode in the instruction.
int64_t raw_width(const Inst& i) {
    switch (i.prim) {
        case Prim::Pload8:
        case Prim::Pstore8: return 1;
        case Prim::Pload16:
        case Prim::Pstore16: return 2;
        case Prim::Pload32:
        case Prim::Pstore32: return 4;
        case Prim::Pload64:
        case Prim::Pstore64: return 8;
        default: return 0;
    }
}

bool is_store(const Inst& i) { return prim_info(i.prim).result == PrimRes::Unit; }

int64_t scaled(const Func& g, const std::vector<Def>& defs, const Ids& uses, int64_t y, int64_t width) {
    if (uses[y] != 1) return -1;
    auto x = inst_of(g, defs, y);
    if (!x || x->site >= 0) return -1;
    if (x->opcode == Opcode::Mul) {
        if (width == 1) return -1;
        if (const_of(g, defs, x->arg(1)) == width) return x->arg(0);
        if (const_of(g, defs, x->arg(0)) == width) return x->arg(1);
        return -1;
    }
    if (x->opcode == Opcode::Shl && width == 8 && const_of(g, defs, x->arg(1)) == 3) return x->arg(0);
    return -1;
}

}  // namespace

void fold_addresses(Func& g) {
    std::vector<Def> defs = defs_of(g);
    for (Block& b : g.blocks) {
        for (Inst& i : b.insts) {
            if (i.opcode != Opcode::Ldx && i.opcode != Opcode::Stx) continue;
            auto x = inst_of(g, defs, i.arg(1));
            if (!x || (x->opcode != Opcode::Add && x->opcode != Opcode::Sub) || x->site >= 0) continue;
            int64_t y = x->arg(0);
            auto n = const_of(g, defs, x->arg(1));
            if (!n && x->opcode == Opcode::Add) {
                y = x->arg(1);
                n = const_of(g, defs, x->arg(0));
            }
            if (!n) continue;
            int64_t delta = *n, total = 0;
            if (x->opcode == Opcode::Sub && sub_overflows(0, delta, delta)) continue;
            if (add_overflows(i.elem_off(), delta, total) || total < -4095 || total > 4095) continue;
            i = i.with_arg(1, y);
            i.fimm = double(total);
        }
    }
    simplify_all(g);
}

namespace {

// The variable operand of v's definition when it is a plain add or
// subtraction of a constant, else -1.
int64_t const_step_of(const Func& g, const std::vector<Def>& defs, int64_t v) {
    auto y = inst_of(g, defs, v);
    if (!y || (y->opcode != Opcode::Add && y->opcode != Opcode::Sub) || y->site >= 0) return -1;
    if (const_of(g, defs, y->arg(1))) return y->arg(0);
    if (y->opcode == Opcode::Add && const_of(g, defs, y->arg(0))) return y->arg(1);
    return -1;
}

// With `below` (x86-64, whose addressing takes any 32-bit displacement), a
// sum may walk below the pointer too (a table's `- 2872` from its base);
// AArch64's scaled form takes none.
void fold_prims(Func& g, bool raw, bool chains, bool below) {
    std::vector<Def> defs = defs_of(g);
    auto width_of = [&](const Inst& i) {
        if (i.opcode != Opcode::Prim) return int64_t(0);
        int64_t w = prim_width(i);
        return w == 0 && raw ? raw_width(i) : w;
    };
    Ids uses(g.vals.size(), 0), addressed(g.vals.size(), 0);
    for (const Block& b : g.blocks) {
        for (const Inst& i : b.insts) {
            for (int64_t v : i.operands()) ++uses[v];
            if (width_of(i) > 0 && i.n > 0) ++addressed[i.arg(0)];
        }
        for (int64_t v : b.term.uses()) ++uses[v];
    }
    // A pointer plus a constant read only as addresses (a table's second
    // pair, p + 16, read at +0 and +8) is an address use of the pointer too:
    // each of its reads folds the whole walk, and the sum goes.
    if (chains) {
        std::vector<char> counted(g.vals.size(), 0);
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t v = 0; v < g.vals.size(); ++v) {
                if (counted[v] || uses[v] == 0 || uses[v] != addressed[v]) continue;
                int64_t p = const_step_of(g, defs, int64_t(v));
                if (p < 0) continue;
                counted[v] = 1;
                ++addressed[p];
                grew = true;
            }
        }
    }
    bool any = false;
    for (Block& b : g.blocks) {
        for (Inst& i : b.insts) {
            int64_t width = width_of(i);
            bool plain = width > 0 && prim_width(i) == 0;
            // Only the form the lowering emits: the whole address in operand 0.
            int64_t plain_n = is_store(i) ? 2 : 1;
            // A displacement folded before (a leaf's own, inlined since)
            // grows with the walk, with no index taken.
            bool moved = chains && i.imm != 0;
            if (width == 0 || i.n != plain_n || (i.imm != 0 && !moved)) continue;
            bool wide = width == 8;
            int64_t a = i.arg(0), base = a, idx = -1;
            auto x = inst_of(g, defs, a);
            if (!plain && !moved && x && x->opcode == Opcode::Add && x->site < 0 && uses[a] == 1) {
                if (int64_t s = scaled(g, defs, uses, x->arg(1), width); s >= 0) {
                    idx = s;
                    base = x->arg(0);
                } else if (int64_t s0 = scaled(g, defs, uses, x->arg(0), width); s0 >= 0) {
                    idx = s0;
                    base = x->arg(1);
                } else if (width == 1) {
                    if (!const_of(g, defs, x->arg(1))) {
                        idx = x->arg(1);
                        base = x->arg(0);
                    } else if (!const_of(g, defs, x->arg(0))) {
                        idx = x->arg(0);
                        base = x->arg(1);
                    }
                }
            }
            int64_t disp = moved ? i.imm : 0, cur = base;
            while (auto y = inst_of(g, defs, cur)) {
                if ((y->opcode != Opcode::Add && y->opcode != Opcode::Sub) || y->site >= 0) break;
                if (uses[cur] != addressed[cur]) break;
                auto n = const_of(g, defs, y->arg(1));
                int64_t next = y->arg(0);
                if (!n && y->opcode == Opcode::Add) {
                    n = const_of(g, defs, y->arg(0));
                    next = y->arg(1);
                }
                if (!n) break;
                int64_t t = 0;
                if (y->opcode == Opcode::Add ? add_overflows(disp, *n, t) : sub_overflows(disp, *n, t)) break;
                int64_t least = below && !plain ? -(wide ? 32760 : 4095) : 0;
                if (plain ? t < 0 || t % width != 0 || t / width > 4095
                          : t < least || t > (wide ? 32760 : 4095) || (wide && t % 8 != 0))
                    break;
                cur = next;
                disp = t;
            }
            if (idx < 0 && (chains ? cur == a : disp == 0)) continue;
            if (idx >= 0 && (disp > 4095 || disp < -4095)) continue;
            Ids args = {cur};
            if (idx >= 0) args.push_back(idx);
            Ids old = i.operands();
            args.insert(args.end(), old.begin() + 1, old.end());
            int64_t imm = idx < 0 ? disp : disp * 16 + (wide ? 3 : 0);
            i = packed(i.dst, i.opcode, args, imm, i.fimm, i.name, i.site);
            any = true;
        }
    }
    if (any) simplify_all(g);
}

}  // namespace

void fold_prim_addresses(Func& g) { fold_prims(g, false, false, false); }

void fold_prim_step(Func& g, const OptSwitches& sw) {
    fold_prims(g, sw.on("pdisp"), sw.on("addrchain"), sw.target_cpu == 0 && sw.on("negdisp"));
}

}  // namespace zyl::mir
