// Primitives: raw and device memory, barriers, system calls, thread start,
// atomics (LSE, sequentially consistent), the globals area, registers and
// stack for the collector and the scheduler, and float bit casts.
#include <algorithm>

#include "a64/gen.hpp"
#include "codegen/image_tables.hpp"

namespace zyl::a64 {

namespace {

// The log2 of a plain access's width, which its index is scaled by.
int width_log2(mir::Prim p) { return p == mir::Prim::Load8 || p == mir::Prim::Store8 ? 0 : 3; }

void load_at(Asm& a, const Addr& m, int d, mir::Prim p) {
    if (p == mir::Prim::Load8) {
        if (m.index >= 0) return a.ldrb_idx(d, m.base, m.index);
        return a.ldrb_off(d, m.base, m.off);
    }
    if (p == mir::Prim::Loadf) {
        if (m.index >= 0) return a.ldr_d_idx(d, m.base, m.index);
        return a.ldr_d(d, m.base, m.off);
    }
    if (m.index >= 0) return a.ldr_idx(d, m.base, m.index);
    a.ldr(d, m.base, m.off);
}

void store_to(Asm& a, const Addr& m, int s, mir::Prim p) {
    if (p == mir::Prim::Store8) {
        if (m.index >= 0) return a.strb_idx(s, m.base, m.index);
        return a.strb_off(s, m.base, m.off);
    }
    if (p == mir::Prim::Storef) {
        if (m.index >= 0) return a.str_d_idx(s, m.base, m.index);
        return a.str_d(s, m.base, m.off);
    }
    if (m.index >= 0) return a.str_idx(s, m.base, m.index);
    a.str(s, m.base, m.off);
}

void system_call(Gen& g, const mir::Inst& i);
void unmakeable(Gen& g, const std::string& name);
void clone_thread(Gen& g, const mir::Inst& i);

}  // namespace

Addr Gen::address(const mir::Inst& i) {
    // With as many operands as its row allows, the address is base plus index.
    if (i.n != mir::prim_info(i.prim).max) return Addr{gpr(i.a, 16), -1, i.imm};
    if (i.prim == mir::Prim::Loadf32 || i.prim == mir::Prim::Storef32) {
        a.fail("a64: primitive " + i.name + " takes no index");
        return Addr{16, -1, 0};
    }
    // The packed form: the low four bits the index scale's log2, the rest
    // the displacement; the access scales the index by its own width.
    int64_t scale = i.imm & 15, disp = i.imm >> 4;
    if (scale != width_log2(i.prim)) {
        a.fail("a64: primitive " + i.name + " scales its index by " + std::to_string(int64_t(1) << scale) +
               ", not by its width of " + std::to_string(int64_t(1) << width_log2(i.prim)) + " bytes");
        return Addr{16, -1, 0};
    }
    int base = gpr(i.a, 16);
    if (disp != 0) {
        a.alu_ri(disp > 0 ? AddSub::add : AddSub::sub, 16, base, disp > 0 ? disp : -disp);
        base = 16;
    }
    return Addr{base, gpr(i.b, S2), 0};
}

void Gen::prim(const mir::Inst& i) {
    using mir::Prim;
    switch (i.prim) {
        // Moved out of the result registers by the call before them.
        case Prim::Word1:
        case Prim::Word2: return;
        case Prim::FnAddr:
        case Prim::ImportAddr: return prim_symbol(i);
        case Prim::Prefetch: return a.prfm(gpr(i.a, S1));
        case Prim::Load64:
        case Prim::Load8:
        case Prim::Loadf:
        case Prim::Loadf32: return prim_load(i);
        case Prim::Store64:
        case Prim::Store8:
        case Prim::Storef:
        case Prim::Storef32: return prim_store(i);
        case Prim::Pload8:
        case Prim::Pload16:
        case Prim::Pload32:
        case Prim::Pload64:
        case Prim::Pstore8:
        case Prim::Pstore16:
        case Prim::Pstore32:
        case Prim::Pstore64: return prim_raw(i);
        case Prim::Pfence: return a.dmb();
        case Prim::PfenceIo: return a.dsb();
        case Prim::Syscall: return system_call(*this, i);
        case Prim::Global: return prim_global(i);
        case Prim::GcRegs: return gc_regs(i);
        case Prim::GlobalsEnd:
        case Prim::Teb:
        case Prim::Target:
        case Prim::Cpu:
        case Prim::WinArg0:
        case Prim::CodeTab:
        case Prim::FramePtr:
        case Prim::Sp: return prim_machine(i);
        case Prim::AtomicLoad:
        case Prim::AtomicStore:
        case Prim::StoreRelease:
        case Prim::AtomicXchg:
        case Prim::AtomicAdd:
        case Prim::AtomicCas: return prim_atomic(i);
        case Prim::Clone: return clone_thread(*this, i);
        case Prim::Sigreturn: return unmakeable(*this, i.name);
        case Prim::Restart:
            parallel({move_of(16, i.a), move_of(0, i.b)});
            a.mov_rr(SP, 16);
            a.mov_ri(FP, 0);
            a.bl("rt.worker_main");
            return a.brk();
        case Prim::CtxSave:
        case Prim::CtxJump: return prim_context(i);
        case Prim::StrAddr:
        case Prim::StrAt:
        case Prim::ListAddr:
        case Prim::ListAt: return parallel({move_of(loc.at(i.dst), i.a)});
        case Prim::FloatBits:
        case Prim::BitsFloat:
        case Prim::F32Round: return prim_bits(i);
        case Prim::Mulhu: {
            int x = gpr(i.a, 16);
            int y = gpr(i.b, S1);
            int d = out_gpr(i.dst, S2);
            a.umulh(d, x, y);
            return put_gpr(i.dst, d);
        }
        case Prim::Ltu: {
            int x = gpr(i.a, 16);
            int y = gpr(i.b, S1);
            a.cmp_rr(x, y);
            int d = out_gpr(i.dst, S2);
            a.cset(d, LO);
            return put_gpr(i.dst, d);
        }
        case Prim::Popcount: {
            // Through the vector unit's byte counts (v31 is scratch).
            int x = gpr(i.a, 16);
            a.fmov_dx(31, x);
            a.cnt8(31, 31);
            a.addv8(31, 31);
            int d = out_gpr(i.dst, S2);
            a.fmov_xd(d, 31);
            return put_gpr(i.dst, d);
        }
        case Prim::Ctz:
        case Prim::Clz: {
            int x = gpr(i.a, 16);
            int d = out_gpr(i.dst, S2);
            if (i.prim == Prim::Ctz) {
                a.rbit(d, x);
                a.clz(d, d);
            } else {
                a.clz(d, x);
            }
            return put_gpr(i.dst, d);
        }
        // Lowered as a call or a stack area, never an instruction.
        case Prim::ImportCall:
        case Prim::StackRoom:
        case Prim::Invalid: break;
    }
    a.fail("a64: unknown primitive " + i.name);
}

void Gen::prim_symbol(const mir::Inst& i) {
    int d = out_gpr(i.dst, S1);
    if (i.prim == mir::Prim::FnAddr) {
        a.adr_sym(d, mir::prim_symbol(i.name));
    } else {
        a.adr_sym(d, codegen::weak_import_sym(mir::prim_symbol(i.name)));
        a.ldr(d, d, 0);
    }
    put_gpr(i.dst, d);
}

void Gen::prim_load(const mir::Inst& i) {
    using mir::Prim;
    Addr m = address(i);
    if (i.prim == Prim::Load64 || i.prim == Prim::Load8) {
        int d = out_gpr(i.dst, S1);
        load_at(a, m, d, i.prim);
        return put_gpr(i.dst, d);
    }
    int d = out_fpr(i.dst, X0);
    if (i.prim == Prim::Loadf) {
        load_at(a, m, d, i.prim);
    } else {
        a.ldr_s(d, m.base, m.off);
        a.fop1(Fop1::fcvt_ds, d, d);
    }
    put_fpr(i.dst, d);
}

void Gen::prim_store(const mir::Inst& i) {
    using mir::Prim;
    if (i.prim == Prim::Storef32) {
        int s = fpr(i.arg(i.n - 1), X0);
        a.fop1(Fop1::fcvt_sd, 31, s);
        Addr m = address(i);
        return a.str_s(31, m.base, m.off);
    }
    int s = i.prim == Prim::Storef ? fpr(i.arg(i.n - 1), X0) : pick_reg(i.arg(i.n - 1), S1);
    Addr m = address(i);
    store_to(a, m, s, i.prim);
}

// Raw memory at a pointer plus the displacement in imm (a multiple of the
// width, at most 4095 of them), of 1, 2, 4 or 8 bytes.
void Gen::prim_raw(const mir::Inst& i) {
    using mir::Prim;
    int p = gpr(i.a, 16);
    int64_t off = i.imm;
    bool load = i.prim == Prim::Pload8 || i.prim == Prim::Pload16 || i.prim == Prim::Pload32 || i.prim == Prim::Pload64;
    if (!load) {
        int s = gpr(i.b, S1);
        if (i.prim == Prim::Pstore8) return a.strb_off(s, p, off);
        if (i.prim == Prim::Pstore16) return a.strh_off(s, p, off / 2);
        if (i.prim == Prim::Pstore32) return a.str_w_off(s, p, off / 4);
        return a.str(s, p, off);
    }
    int d = out_gpr(i.dst, S1);
    if (i.prim == Prim::Pload8) {
        a.ldrb_off(d, p, off);
    } else if (i.prim == Prim::Pload16) {
        a.ldrh_off(d, p, off / 2);
    } else if (i.prim == Prim::Pload32) {
        a.ldr_w_off(d, p, off / 4);
    } else {
        a.ldr(d, p, off);
    }
    put_gpr(i.dst, d);
}

void Gen::prim_global(const mir::Inst& i) {
    int d = out_gpr(i.dst, S1);
    std::optional<int64_t> k = int64_t(0);
    if (i.a >= 0) k = imm(i.a);
    if (k) {
        a.adr_sym(d, "globals");
        if (*k > 0) a.alu_ri(AddSub::add, d, d, 8 * *k);
        return put_gpr(i.dst, d);
    }
    // A word index known only at run time is added scaled, not dropped.
    int x = gpr(i.a, 16);
    if (x == d) {
        a.mov_rr(16, x);
        x = 16;
    }
    a.adr_sym(d, "globals");
    a.add_lsl(d, d, x, 3);
    put_gpr(i.dst, d);
}

void Gen::gc_regs(const mir::Inst& i) {
    // A register this function uses holds its own value; the caller's
    // is in the prologue's save slot (no shrink wrapping here).
    int p = gpr(i.a, 16);
    for (int k = 0; k < 10; ++k) {
        auto it = std::find(saved.begin(), saved.end(), int64_t(19 + k));
        if (it == saved.end()) {
            a.str(19 + k, p, 8 * k);
        } else {
            a.ldr(S1, SP, 8 * int64_t(it - saved.begin()));
            a.str(S1, p, 8 * k);
        }
    }
    int d = out_gpr(i.dst, S1);
    a.mov_rr(d, SP);
    put_gpr(i.dst, d);
}

// Registers, addresses and constants of the machine and the image.
void Gen::prim_machine(const mir::Inst& i) {
    using mir::Prim;
    int d = out_gpr(i.dst, S1);
    if (i.prim == Prim::GlobalsEnd) {
        a.adr_sym(d, "globals");
        if (nglobals > 0) a.alu_ri(AddSub::add, d, d, 8 * nglobals);
    } else if (i.prim == Prim::Teb && os != LINUX) {
        // The calling thread's system block: the thread block on Windows,
        // the thread-data block on macOS.
        if (os == WINDOWS) {
            a.mov_rr(d, DEPTH);
        } else {
            a.thread_data_mac(d);
        }
    } else if (i.prim == Prim::CodeTab) {
        a.adr_sym(d, "trace.tab");
    } else if (i.prim == Prim::FramePtr || i.prim == Prim::Sp) {
        a.mov_rr(d, i.prim == Prim::Sp ? SP : FP);
    } else {
        // The processor: 0 x86-64, 1 AArch64.
        a.mov_ri(d, i.prim == Prim::Target ? os : i.prim == Prim::Cpu ? 1 : 0);
    }
    put_gpr(i.dst, d);
}

void Gen::prim_atomic(const mir::Inst& i) {
    using mir::Prim;
    if (i.prim == Prim::AtomicLoad) {
        int p = gpr(i.a, 16);
        int d = out_gpr(i.dst, S1);
        a.ldar(d, p);
        return put_gpr(i.dst, d);
    }
    // stlr is the release store, and atomic_store's order with ldar too.
    if (i.prim == Prim::AtomicStore || i.prim == Prim::StoreRelease) {
        int s = gpr(i.b, S1);
        int p = gpr(i.a, 16);
        return a.stlr(s, p);
    }
    int p = gpr(i.a, 16);
    if (i.prim == Prim::AtomicCas) {
        a.mov_rr(S2, gpr(i.b, S2));
        int s = gpr(i.c, S1);
        a.casal(S2, s, p);
        return put_gpr(i.dst, S2);
    }
    int s = gpr(i.b, S1);
    if (i.prim == Prim::AtomicXchg) {
        a.swpal(s, S2, p);
    } else {
        a.ldaddal(s, S2, p);
    }
    put_gpr(i.dst, S2);
}

// A resume point (see the x86-64 form): x19 to x28, the frame and link
// registers, the stack pointer and the address after this instruction.
void Gen::prim_context(const mir::Inst& i) {
    int p = gpr(i.a, 16);
    if (i.prim == mir::Prim::CtxJump) {
        if (p != 16) a.mov_rr(16, p);
        for (int k = 0; k < 10; ++k) a.ldr(19 + k, 16, 8 * k);
        a.ldr(FP, 16, 80);
        a.ldr(LR, 16, 88);
        a.ldr(S1, 16, 96);
        a.mov_rr(SP, S1);
        a.ldr(S1, 16, 104);
        a.br(S1);
        return a.brk();
    }
    for (int k = 0; k < 10; ++k) a.str(19 + k, p, 8 * k);
    a.str(FP, p, 80);
    a.str(LR, p, 88);
    a.mov_rr(S1, SP);
    a.str(S1, p, 96);
    int64_t back = a.new_label(), done = a.new_label();
    a.adr_label(S1, back);
    a.str(S1, p, 104);
    int d = out_gpr(i.dst, S1);
    a.mov_ri(d, 0);
    a.b(done);
    a.bind(back);
    a.mov_ri(d, 1);
    a.bind(done);
    put_gpr(i.dst, d);
}

void Gen::prim_bits(const mir::Inst& i) {
    if (i.prim == mir::Prim::BitsFloat) {
        int s = gpr(i.a, 16);
        int d = out_fpr(i.dst, X0);
        a.fmov_dx(d, s);
        return put_fpr(i.dst, d);
    }
    int s = fpr(i.a, X0);
    if (i.prim == mir::Prim::FloatBits) {
        int d = out_gpr(i.dst, S1);
        a.fmov_xd(d, s);
        return put_gpr(i.dst, d);
    }
    int d = out_fpr(i.dst, X0);
    a.fop1(Fop1::fcvt_sd, 31, s);
    a.fop1(Fop1::fcvt_ds, d, 31);
    put_fpr(i.dst, d);
}

namespace {

// A primitive the system has no code for stops the build: a program that
// reached it would fail in a way nothing reports.
void unmakeable(Gen& g, const std::string& name) {
    g.a.fail("a64: the primitive " + name + " has no code for " + target_name(g.os));
}

void system_call(Gen& g, const mir::Inst& i) {
    Asm& a = g.a;
    int64_t os = g.os;
    // Every program holds the runtime's Linux and macOS branches, never
    // taken on Windows: they stop at brk #0 should they ever be reached.
    if (os == WINDOWS) {
        a.brk();
        return g.put_gpr(i.dst, 0);
    }
    if (i.n > 7) return a.fail("a64: syscall with " + std::to_string(i.n) + " operands");
    const int regs[] = {os == MACOS ? 16 : 8, 0, 1, 2, 3, 4, 5};
    std::vector<Move> moves;
    for (int64_t k = 0; k < i.n; ++k) moves.push_back(g.move_of(regs[k], i.arg(k)));
    g.parallel(moves);
    if (os == MACOS) {
        // The kernel sets carry on failure with a positive error number.
        int64_t ok = a.new_label();
        a.svc(0x80);
        a.b_cond(LO, ok);
        a.neg(0, 0);
        a.bind(ok);
    } else {
        a.svc(0);
    }
    g.put_gpr(i.dst, 0);
}

void clone_thread(Gen& g, const mir::Inst& i) {
    Asm& a = g.a;
    // Other systems start their threads through the system library; the
    // runtime's clone branch is never taken there.
    if (g.os != LINUX) {
        a.brk();
        return g.put_gpr(i.dst, 0);
    }
    g.parallel({g.move_of(1, i.a), g.move_of(4, i.b)});
    // CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM
    a.mov_ri(0, 0x50f00);
    a.mov_ri(2, 0);
    a.mov_ri(3, 0);
    a.mov_ri(8, 220);
    a.svc(0);
    int64_t parent = a.new_label();
    a.cmp_ri(0, 0);
    a.b_cond(NE, parent);
    a.mov_rr(0, 4);
    a.mov_ri(FP, 0);
    a.bl("rt.worker_main");
    a.brk();
    a.bind(parent);
    g.put_gpr(i.dst, 0);
}

}  // namespace

}  // namespace zyl::a64
