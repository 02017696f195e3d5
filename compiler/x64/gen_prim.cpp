// Primitives: raw memory, system calls, atomics, frames, threads, globals.
#include <algorithm>

#include "codegen/image_tables.hpp"
#include "host/text.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

void Gen::prim(const mir::Inst& i) {
    const std::string& nm = i.name;
    int64_t x = i.a, y = i.b;
    // Moved out of the result registers by the call before them.
    if (nm == "word1" || nm == "word2") return;
    if (text::starts_with(nm, "fn_addr:")) {
        Reg d = out_gpr(i.dst, RAX);
        a.lea(d, at_sym(nm.substr(8), 0));
        return put_gpr(i.dst, d);
    }
    if (text::starts_with(nm, "import_addr:")) {
        Reg d = out_gpr(i.dst, RAX);
        a.mov_rm(d, at_sym(codegen::weak_import_sym(nm.substr(12)), 0));
        return put_gpr(i.dst, d);
    }
    if (nm == "prefetch") return a.prefetch(at(gpr(x, S0), 0));
    if (nm == "load64" || nm == "load8") {
        Mem m = address(i);
        Reg d = out_gpr(i.dst, RAX);
        if (nm == "load64") {
            a.mov_rm(d, m);
        } else {
            a.movzx_rm8(d, m);
        }
        return put_gpr(i.dst, d);
    }
    if (nm == "loadf" || nm == "loadf32") {
        Mem m = address(i);
        Xmm r = out_xmm(i.dst, X0);
        if (nm == "loadf") {
            a.vmovsd_rm(r, m);
        } else {
            a.vmovss_rm(r, m);
            a.vcvtss2sd(r, r, r);
        }
        return put_xmm(i.dst, r);
    }
    if (nm == "store64" || nm == "store8") {
        int64_t v = i.arg(i.n - 1);
        Mem m = address(i);
        return store_at(m, v, nm == "store64" ? 8 : 1);
    }
    if (nm == "storef" || nm == "storef32") {
        Xmm s = xmm(i.arg(i.n - 1), X0);
        if (nm == "storef32") {
            a.vcvtsd2ss(X1, s, s);
            s = X1;
        }
        Mem m = address(i);
        if (nm == "storef") return a.vmovsd_mr(m, s);
        return a.vmovss_mr(m, s);
    }
    if (text::starts_with(nm, "pload")) {
        Reg b = gpr(x, S0);
        Reg d = out_gpr(i.dst, RAX);
        if (nm == "pload8") {
            a.movzx_rm8(d, at(b, 0));
        } else if (nm == "pload16") {
            a.movzx_rm16(d, at(b, 0));
        } else if (nm == "pload32") {
            a.mov_rm32(d, at(b, 0));
        } else if (nm == "pload64") {
            a.mov_rm(d, at(b, 0));
        } else {
            return a.fail("x64: unknown primitive " + nm);
        }
        return put_gpr(i.dst, d);
    }
    if (text::starts_with(nm, "pstore")) {
        Reg b = gpr(x, S0);
        Mem m = at(b, 0);
        if (nm == "pstore8") return store_byte(m, y);
        if (nm == "pstore16") return a.mov_mr16(m, gpr(y, RAX));
        if (nm == "pstore32") return a.mov_mr32(m, gpr(y, RAX));
        if (nm == "pstore64") return store_qword(m, y);
        return a.fail("x64: unknown primitive " + nm);
    }
    if (nm == "pfence" || nm == "pfence_io") return a.mfence();
    // Windows has no system call instruction interface, threads of this
    // kind or signal returns: the runtime's Linux branches, never taken
    // there, stop at ud2 should they ever be reached.
    if (win && (nm == "syscall" || nm == "clone" || nm == "sigreturn")) {
        a.ud2();
        if (i.dst >= 0) put_gpr(i.dst, RAX);
        return;
    }
    // The thread block (TEB) of the calling Windows thread.
    if (nm == "teb") {
        Reg d = out_gpr(i.dst, RAX);
        if (win) {
            a.mov_r_gs(d, 0x30);
        } else {
            a.ud2();
        }
        return put_gpr(i.dst, d);
    }
    if (nm == "syscall") {
        static const int64_t REGS[] = {RAX, RDI, RSI, RDX, R10, R8, R9};
        if (i.n > 7) return a.fail("x64: syscall with " + std::to_string(i.n) + " operands");
        std::vector<Move> moves;
        for (int64_t k = 0; k < i.n; ++k) moves.push_back(move_of(REGS[k], i.arg(k)));
        parallel(moves);
        a.syscall();
        return put_gpr(i.dst, RAX);
    }
    if (nm == "global") {
        if (globs.count(i.dst)) return;
        auto k = x >= 0 ? imm(x) : std::optional<int64_t>(0);
        // A word index known only at run time is added scaled, not dropped.
        Reg xi = k ? S0 : gpr(x, S0);
        Reg d = out_gpr(i.dst, RAX);
        if (!k && xi == d) {
            a.mov_rr(S0, xi);
            xi = S0;
        }
        a.lea(d, at_sym("globals", 8 * (k ? *k : 0)));
        if (!k) a.lea(d, at_index(d, xi, 8, 0));
        return put_gpr(i.dst, d);
    }
    if (nm == "atomic_load") {
        Reg b = gpr(x, S0);
        Reg d = out_gpr(i.dst, RAX);
        a.mov_rm(d, at(b, 0));
        return put_gpr(i.dst, d);
    }
    if (nm == "atomic_store" || nm == "atomic_xchg" || nm == "atomic_add") {
        Reg b = gpr(x, S0);
        parallel({move_of(RAX, y)});
        if (nm == "atomic_add") {
            a.lock_xadd(at(b, 0), RAX);
        } else {
            a.xchg_mr(at(b, 0), RAX);
        }
        return put_gpr(i.dst, RAX);
    }
    if (nm == "atomic_cas") return atomic_cas(i);
    if (nm == "sp" || nm == "frame_ptr" || nm == "win_arg0") {
        Reg d = out_gpr(i.dst, RAX);
        a.mov_rr(d, nm == "sp" ? RSP : nm == "frame_ptr" ? RBP : RCX);
        return put_gpr(i.dst, d);
    }
    if (nm == "clone") return clone_thread(i);
    if (nm == "sigreturn") {
        a.lea(RSP, at(RBP, 8));
        a.mov_ri(RAX, 15);
        a.syscall();
        return a.ud2();
    }
    if (nm == "restart") {
        parallel({move_of(RAX, x), move_of(RDI, y)});
        a.mov_rr(RSP, RAX);
        a.alu_rr(Alu::xor_, RBP, RBP);
        a.call_sym("rt.worker_main");
        return a.ud2();
    }
    // A resume point: the callee-saved registers, the frame and stack
    // pointers and the address after this instruction. It gives 0 here and
    // 1 when ctx_jump comes back to it; being call-like, nothing lives in a
    // caller-saved register across it.
    if (nm == "ctx_save") {
        Reg b = gpr(x, S0);
        const Reg regs[] = {RBX, R12, R13, R14, R15, RBP, RSP};
        for (int k = 0; k < 7; ++k) a.mov_mr(at(b, 8 * k), regs[k]);
        Reg t = b == RAX ? RCX : RAX;
        int64_t back = a.new_label(), done = a.new_label();
        a.lea_label(t, back);
        a.mov_mr(at(b, 56), t);
        Reg d = out_gpr(i.dst, RAX);
        a.mov_ri(d, 0);
        a.jmp(done);
        a.bind(back);
        a.mov_ri(d, 1);
        a.bind(done);
        return put_gpr(i.dst, d);
    }
    if (nm == "ctx_jump") {
        Reg b = gpr(x, S0);
        if (b != S0) a.mov_rr(S0, b);
        const Reg regs[] = {RBX, R12, R13, R14, R15, RBP, RSP};
        for (int k = 0; k < 7; ++k) a.mov_rm(regs[k], at(S0, 8 * k));
        a.mov_rm(RCX, at(S0, 56));
        a.jmp_r(RCX);
        return a.ud2();
    }
    if (nm == "globals_end") {
        Reg d = out_gpr(i.dst, RAX);
        a.lea(d, at_sym("globals", 8 * nglobals));
        return put_gpr(i.dst, d);
    }
    if (nm == "gc_regs") {
        // The callers' values: a register this function uses was pushed by
        // its prologue (no shrink wrapping here), and that frame slot, not
        // the register, holds what the caller left in it. The frame itself
        // is gone once the function returns, so the capture must not miss it.
        Reg b = gpr(x, S0);
        Reg tmp = b == RAX ? R11 : RAX;
        const Reg regs[] = {RBX, R12, R13, R14, R15};
        for (int k = 0; k < 5; ++k) {
            auto it = std::find(saved_ints.begin(), saved_ints.end(), regs[k]);
            if (it == saved_ints.end()) {
                a.mov_mr(at(b, 8 * k), regs[k]);
            } else {
                a.mov_rm(tmp, at(RBP, -8 * int64_t(it - saved_ints.begin() + 1)));
                a.mov_mr(at(b, 8 * k), tmp);
            }
        }
        Reg d = out_gpr(i.dst, RAX);
        a.mov_rr(d, RSP);
        return put_gpr(i.dst, d);
    }
    // The processor: 0 x86-64, 1 AArch64.
    if (nm == "target" || nm == "cpu") {
        Reg d = out_gpr(i.dst, RAX);
        a.mov_ri(d, nm == "cpu" ? 0 : win ? 3 : 0);
        return put_gpr(i.dst, d);
    }
    if (nm == "code_tab") {
        Reg d = out_gpr(i.dst, RAX);
        a.lea(d, at_sym("trace.tab", 0));
        return put_gpr(i.dst, d);
    }
    if (nm == "str_addr" || nm == "str_at" || nm == "list_addr" || nm == "list_at")
        return parallel({move_of(loc.at(i.dst), x)});
    if (nm == "float_bits") {
        Xmm s = xmm(x, X0);
        Reg d = out_gpr(i.dst, RAX);
        a.vmovq_rx(d, s);
        return put_gpr(i.dst, d);
    }
    if (nm == "bits_float") {
        Reg g = gpr(x, S0);
        Xmm r = out_xmm(i.dst, X0);
        a.vmovq_xr(r, g);
        return put_xmm(i.dst, r);
    }
    if (nm == "f32_round") {
        Xmm s = xmm(x, X0);
        Xmm r = out_xmm(i.dst, X0);
        a.vcvtsd2ss(X1, s, s);
        a.vcvtss2sd(r, X1, X1);
        return put_xmm(i.dst, r);
    }
    a.fail("x64: unknown primitive " + nm);
}

void Gen::atomic_cas(const mir::Inst& i) {
    Reg b = gpr(i.a, S0);
    parallel({move_of(RAX, i.b)});
    int64_t z = i.c;
    if (is_reg(loc.at(z))) {
        a.lock_cmpxchg(at(b, 0), gpr_at(loc[z]));
    } else {
        Reg t = b == R11 ? RDX : R11;
        a.push(t);
        Reg r = gpr(z, t);
        a.lock_cmpxchg(at(b, 0), r);
        a.pop(t);
    }
    put_gpr(i.dst, RAX);
}

void Gen::clone_thread(const mir::Inst& i) {
    parallel({move_of(RSI, i.a), move_of(R8, i.b)});
    a.mov_ri(RDI, 0x50f00);
    a.mov_ri(RDX, 0);
    a.mov_ri(R10, 0);
    a.mov_ri(RAX, 56);
    a.syscall();
    int64_t l = a.new_label();
    a.test_rr(RAX, RAX);
    a.jcc(CC_NE, l);
    a.mov_rr(RDI, R8);
    a.alu_rr(Alu::xor_, RBP, RBP);
    a.call_sym("rt.worker_main");
    a.ud2();
    a.bind(l);
    put_gpr(i.dst, RAX);
}

}  // namespace zyl::x64
