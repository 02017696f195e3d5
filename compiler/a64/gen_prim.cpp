// Primitives: raw and device memory, barriers, system calls, thread start,
// atomics (LSE, sequentially consistent), the globals area, registers and
// stack for the collector and the scheduler, and float bit casts.
#include <algorithm>

#include "a64/gen.hpp"
#include "codegen/image_tables.hpp"
#include "host/text.hpp"

namespace zyl::a64 {

namespace {

// The log2 of a plain access's width, which its index is scaled by.
int width_log2(const std::string& nm) { return nm == "load8" || nm == "store8" ? 0 : 3; }

void load_at(Asm& a, const Addr& m, int d, const std::string& nm) {
    if (nm == "load8") {
        if (m.index >= 0) return a.ldrb_idx(d, m.base, m.index);
        return a.ldrb_off(d, m.base, m.off);
    }
    if (nm == "loadf") {
        if (m.index >= 0) return a.ldr_d_idx(d, m.base, m.index);
        return a.ldr_d(d, m.base, m.off);
    }
    if (m.index >= 0) return a.ldr_idx(d, m.base, m.index);
    a.ldr(d, m.base, m.off);
}

void store_to(Asm& a, const Addr& m, int s, const std::string& nm) {
    if (nm == "store8") {
        if (m.index >= 0) return a.strb_idx(s, m.base, m.index);
        return a.strb_off(s, m.base, m.off);
    }
    if (nm == "storef") {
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
    bool store = text::starts_with(i.name, "store");
    if (i.n != (store ? 3 : 2)) return Addr{gpr(i.a, 16), -1, i.imm};
    if (i.name == "loadf32" || i.name == "storef32") {
        a.fail("a64: primitive " + i.name + " takes no index");
        return Addr{16, -1, 0};
    }
    // The packed form: the low four bits the index scale's log2, the rest
    // the displacement; the access scales the index by its own width.
    int64_t scale = i.imm & 15, disp = i.imm >> 4;
    if (scale != width_log2(i.name)) {
        a.fail("a64: primitive " + i.name + " scales its index by " + std::to_string(int64_t(1) << scale) +
               ", not by its width of " + std::to_string(int64_t(1) << width_log2(i.name)) + " bytes");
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
    const std::string& nm = i.name;
    // Moved out of the result registers by the call before them.
    if (nm == "word1" || nm == "word2") return;
    if (text::starts_with(nm, "fn_addr:")) {
        int d = out_gpr(i.dst, S1);
        a.adr_sym(d, nm.substr(8));
        return put_gpr(i.dst, d);
    }
    if (text::starts_with(nm, "import_addr:")) {
        int d = out_gpr(i.dst, S1);
        a.adr_sym(d, codegen::weak_import_sym(nm.substr(12)));
        a.ldr(d, d, 0);
        return put_gpr(i.dst, d);
    }
    if (nm == "prefetch") return a.prfm(gpr(i.a, S1));
    if (nm == "load64" || nm == "load8") {
        Addr m = address(i);
        int d = out_gpr(i.dst, S1);
        load_at(a, m, d, nm);
        return put_gpr(i.dst, d);
    }
    if (nm == "loadf") {
        Addr m = address(i);
        int d = out_fpr(i.dst, X0);
        load_at(a, m, d, nm);
        return put_fpr(i.dst, d);
    }
    if (nm == "loadf32") {
        Addr m = address(i);
        int d = out_fpr(i.dst, X0);
        a.ldr_s(d, m.base, m.off);
        a.fop1(Fop1::fcvt_ds, d, d);
        return put_fpr(i.dst, d);
    }
    if (nm == "storef32") {
        int s = fpr(i.arg(i.n - 1), X0);
        a.fop1(Fop1::fcvt_sd, 31, s);
        Addr m = address(i);
        return a.str_s(31, m.base, m.off);
    }
    if (nm == "store64" || nm == "store8") {
        int s = pick_reg(i.arg(i.n - 1), S1);
        Addr m = address(i);
        return store_to(a, m, s, nm);
    }
    if (nm == "storef") {
        int s = fpr(i.arg(i.n - 1), X0);
        Addr m = address(i);
        return store_to(a, m, s, nm);
    }
    if (nm == "pload8" || nm == "pload16" || nm == "pload32" || nm == "pload64") {
        int p = gpr(i.a, 16);
        int d = out_gpr(i.dst, S1);
        if (nm == "pload8") {
            a.ldrb(d, p);
        } else if (nm == "pload16") {
            a.ldrh(d, p);
        } else if (nm == "pload32") {
            a.ldr_w(d, p);
        } else {
            a.ldr(d, p, 0);
        }
        return put_gpr(i.dst, d);
    }
    if (nm == "pstore8" || nm == "pstore16" || nm == "pstore32" || nm == "pstore64") {
        int p = gpr(i.a, 16);
        int s = gpr(i.b, S1);
        if (nm == "pstore8") return a.strb(s, p);
        if (nm == "pstore16") return a.strh(s, p);
        if (nm == "pstore32") return a.str_w(s, p);
        return a.str(s, p, 0);
    }
    if (nm == "pfence") return a.dmb();
    if (nm == "pfence_io") return a.dsb();
    if (nm == "syscall") return system_call(*this, i);
    if (nm == "global") {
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
        return put_gpr(i.dst, d);
    }
    if (nm == "globals_end") {
        int d = out_gpr(i.dst, S1);
        a.adr_sym(d, "globals");
        if (nglobals > 0) a.alu_ri(AddSub::add, d, d, 8 * nglobals);
        return put_gpr(i.dst, d);
    }
    if (nm == "gc_regs") {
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
        return put_gpr(i.dst, d);
    }
    // The calling thread's system block: the thread block on Windows, the
    // thread-data block on macOS.
    if (nm == "teb" && os != LINUX) {
        int d = out_gpr(i.dst, S1);
        if (os == WINDOWS) {
            a.mov_rr(d, DEPTH);
        } else {
            a.thread_data_mac(d);
        }
        return put_gpr(i.dst, d);
    }
    // The processor: 0 x86-64, 1 AArch64.
    if (nm == "target" || nm == "cpu" || nm == "win_arg0" || nm == "teb") {
        int d = out_gpr(i.dst, S1);
        a.mov_ri(d, nm == "target" ? os : nm == "cpu" ? 1 : 0);
        return put_gpr(i.dst, d);
    }
    if (nm == "code_tab") {
        int d = out_gpr(i.dst, S1);
        a.adr_sym(d, "trace.tab");
        return put_gpr(i.dst, d);
    }
    if (nm == "frame_ptr" || nm == "sp") {
        int d = out_gpr(i.dst, S1);
        a.mov_rr(d, nm == "sp" ? SP : FP);
        return put_gpr(i.dst, d);
    }
    if (nm == "atomic_load") {
        int p = gpr(i.a, 16);
        int d = out_gpr(i.dst, S1);
        a.ldar(d, p);
        return put_gpr(i.dst, d);
    }
    if (nm == "atomic_store") {
        int s = gpr(i.b, S1);
        int p = gpr(i.a, 16);
        return a.stlr(s, p);
    }
    if (nm == "atomic_xchg" || nm == "atomic_add") {
        int p = gpr(i.a, 16);
        int s = gpr(i.b, S1);
        if (nm == "atomic_xchg") {
            a.swpal(s, S2, p);
        } else {
            a.ldaddal(s, S2, p);
        }
        return put_gpr(i.dst, S2);
    }
    if (nm == "atomic_cas") {
        int p = gpr(i.a, 16);
        a.mov_rr(S2, gpr(i.b, S2));
        int s = gpr(i.c, S1);
        a.casal(S2, s, p);
        return put_gpr(i.dst, S2);
    }
    if (nm == "clone") return clone_thread(*this, i);
    if (nm == "sigreturn") return unmakeable(*this, nm);
    if (nm == "restart") {
        parallel({move_of(16, i.a), move_of(0, i.b)});
        a.mov_rr(SP, 16);
        a.mov_ri(FP, 0);
        a.bl("rt.worker_main");
        return a.brk();
    }
    // A resume point (see the x86-64 form): x19 to x28, the frame and link
    // registers, the stack pointer and the address after this instruction.
    if (nm == "ctx_save") {
        int p = gpr(i.a, 16);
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
        return put_gpr(i.dst, d);
    }
    if (nm == "ctx_jump") {
        int p = gpr(i.a, 16);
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
    if (nm == "str_addr" || nm == "str_at" || nm == "list_addr" || nm == "list_at")
        return parallel({move_of(loc.at(i.dst), i.a)});
    if (nm == "float_bits") {
        int s = fpr(i.a, X0);
        int d = out_gpr(i.dst, S1);
        a.fmov_xd(d, s);
        return put_gpr(i.dst, d);
    }
    if (nm == "bits_float") {
        int s = gpr(i.a, 16);
        int d = out_fpr(i.dst, X0);
        a.fmov_dx(d, s);
        return put_fpr(i.dst, d);
    }
    if (nm == "f32_round") {
        int s = fpr(i.a, X0);
        int d = out_fpr(i.dst, X0);
        a.fop1(Fop1::fcvt_sd, 31, s);
        a.fop1(Fop1::fcvt_ds, d, 31);
        return put_fpr(i.dst, d);
    }
    a.fail("a64: unknown primitive " + nm);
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
