// Primitives: raw memory, system calls, atomics, frames, threads, globals.
#include <algorithm>

#include "codegen/image_tables.hpp"
#include "mir/opt/switch_words.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

void Gen::prim(const mir::Inst& i) {
    using mir::Prim;
    switch (i.prim) {
        // Moved out of the result registers by the call before them.
        case Prim::Word1:
        case Prim::Word2: return;
        case Prim::FnAddr:
        case Prim::ImportAddr: return prim_symbol(i);
        case Prim::Prefetch: return a.prefetch(at(gpr(i.a, S0), 0));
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
        case Prim::Pfence:
        case Prim::PfenceIo: return a.mfence();
        case Prim::Syscall:
        case Prim::Clone:
        case Prim::Sigreturn:
        case Prim::Restart:
        case Prim::CtxSave:
        case Prim::CtxJump: return prim_control(i);
        case Prim::Teb: return prim_teb(i);
        case Prim::Global: return prim_global(i);
        case Prim::AtomicLoad:
        case Prim::AtomicStore:
        case Prim::AtomicXchg:
        case Prim::AtomicAdd: return prim_atomic(i);
        case Prim::AtomicCas: return atomic_cas(i);
        // A plain store: the machine keeps stores in order already.
        case Prim::StoreRelease: return store_at(at(gpr(i.a, S0), 0), i.b, 8);
        case Prim::Sp:
        case Prim::FramePtr:
        case Prim::WinArg0:
        case Prim::GlobalsEnd:
        case Prim::GcRegs:
        case Prim::Target:
        case Prim::Cpu:
        case Prim::CodeTab: return prim_machine(i);
        case Prim::StrAddr:
        case Prim::StrAt:
        case Prim::ListAddr:
        case Prim::ListAt: return parallel({move_of(loc.at(i.dst), i.a)});
        case Prim::FloatBits:
        case Prim::BitsFloat:
        case Prim::F32Round: return prim_bits(i);
        case Prim::Mulhu: return prim_mulhu(i);
        case Prim::Ltu: return prim_ltu(i);
        case Prim::Popcount:
        case Prim::Ctz:
        case Prim::Clz: return prim_count(i);
        // Lowered as a call or a stack area, never an instruction.
        case Prim::ImportCall:
        case Prim::StackRoom:
        case Prim::Invalid: break;
    }
    a.fail("x64: unknown primitive " + i.name);
}

void Gen::prim_symbol(const mir::Inst& i) {
    Reg d = out_gpr(i.dst, RAX);
    if (i.prim == mir::Prim::FnAddr) {
        a.lea(d, at_sym(mir::prim_symbol(i.name), 0));
    } else {
        a.mov_rm(d, at_sym(codegen::weak_import_sym(mir::prim_symbol(i.name)), 0));
    }
    put_gpr(i.dst, d);
}

void Gen::prim_load(const mir::Inst& i) {
    using mir::Prim;
    Mem m = address(i);
    if (i.prim == Prim::Load64 || i.prim == Prim::Load8) {
        Reg d = out_gpr(i.dst, RAX);
        if (i.prim == Prim::Load64) {
            a.mov_rm(d, m);
        } else {
            a.movzx_rm8(d, m);
        }
        return put_gpr(i.dst, d);
    }
    Xmm r = out_xmm(i.dst, X0);
    if (i.prim == Prim::Loadf) {
        a.vmovsd_rm(r, m);
    } else {
        a.vmovss_rm(r, m);
        a.vcvtss2sd(r, r, r);
    }
    put_xmm(i.dst, r);
}

void Gen::prim_store(const mir::Inst& i) {
    using mir::Prim;
    if (i.prim == Prim::Store64 || i.prim == Prim::Store8) {
        int64_t v = i.arg(i.n - 1);
        Mem m = address(i);
        return store_at(m, v, i.prim == Prim::Store64 ? 8 : 1);
    }
    Xmm s = xmm(i.arg(i.n - 1), X0);
    if (i.prim == Prim::Storef32) {
        a.vcvtsd2ss(X1, s, s);
        s = X1;
    }
    Mem m = address(i);
    if (i.prim == Prim::Storef) return a.vmovsd_mr(m, s);
    a.vmovss_mr(m, s);
}

// Raw memory at a pointer plus the displacement in imm, of 1, 2, 4 or 8
// bytes.
void Gen::prim_raw(const mir::Inst& i) {
    using mir::Prim;
    Reg b = gpr(i.a, S0);
    Mem m = at(b, i.imm);
    if (i.prim == Prim::Pstore8) return store_byte(m, i.b);
    if (i.prim == Prim::Pstore16) return a.mov_mr16(m, gpr(i.b, RAX));
    if (i.prim == Prim::Pstore32) return a.mov_mr32(m, gpr(i.b, RAX));
    if (i.prim == Prim::Pstore64) return store_qword(m, i.b);
    Reg d = out_gpr(i.dst, RAX);
    if (i.prim == Prim::Pload8) {
        a.movzx_rm8(d, m);
    } else if (i.prim == Prim::Pload16) {
        a.movzx_rm16(d, m);
    } else if (i.prim == Prim::Pload32) {
        a.mov_rm32(d, m);
    } else {
        a.mov_rm(d, m);
    }
    put_gpr(i.dst, d);
}

// System calls, threads, signal returns and resume points.
void Gen::prim_control(const mir::Inst& i) {
    using mir::Prim;
    // Windows has no system call instruction interface, threads of this
    // kind or signal returns: the runtime's Linux branches, never taken
    // there, stop at ud2 should they ever be reached.
    if (win && (i.prim == Prim::Syscall || i.prim == Prim::Clone || i.prim == Prim::Sigreturn)) {
        a.ud2();
        if (i.dst >= 0) put_gpr(i.dst, RAX);
        return;
    }
    if (i.prim == Prim::Syscall) {
        static const int64_t REGS[] = {RAX, RDI, RSI, RDX, R10, R8, R9};
        if (i.n > 7) return a.fail("x64: syscall with " + std::to_string(i.n) + " operands");
        std::vector<Move> moves;
        for (int64_t k = 0; k < i.n; ++k) moves.push_back(move_of(REGS[k], i.arg(k)));
        parallel(moves);
        a.syscall();
        return put_gpr(i.dst, RAX);
    }
    if (i.prim == Prim::Clone) return clone_thread(i);
    if (i.prim == Prim::Sigreturn) {
        a.lea(RSP, at(RBP, 8));
        a.mov_ri(RAX, 15);
        a.syscall();
        return a.ud2();
    }
    if (i.prim == Prim::Restart) {
        parallel({move_of(RAX, i.a), move_of(RDI, i.b)});
        a.mov_rr(RSP, RAX);
        a.alu_rr(Alu::xor_, RBP, RBP);
        a.call_sym("rt.worker_main");
        return a.ud2();
    }
    const Reg regs[] = {RBX, R12, R13, R14, R15, RBP, RSP};
    Reg b = gpr(i.a, S0);
    if (i.prim == Prim::CtxJump) {
        if (b != S0) a.mov_rr(S0, b);
        for (int k = 0; k < 7; ++k) a.mov_rm(regs[k], at(S0, 8 * k));
        a.mov_rm(RCX, at(S0, 56));
        a.jmp_r(RCX);
        return a.ud2();
    }
    // A resume point: the callee-saved registers, the frame and stack
    // pointers and the address after this instruction. It gives 0 here and
    // 1 when ctx_jump comes back to it; being call-like, nothing lives in a
    // caller-saved register across it.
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
    put_gpr(i.dst, d);
}

// The thread block (TEB) of the calling Windows thread.
void Gen::prim_teb(const mir::Inst& i) {
    Reg d = out_gpr(i.dst, RAX);
    if (win) {
        a.mov_r_gs(d, 0x30);
    } else {
        a.ud2();
    }
    put_gpr(i.dst, d);
}

void Gen::prim_global(const mir::Inst& i) {
    if (globs.count(i.dst)) return;
    int64_t x = i.a;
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
    put_gpr(i.dst, d);
}

void Gen::prim_atomic(const mir::Inst& i) {
    using mir::Prim;
    Reg b = gpr(i.a, S0);
    if (i.prim == Prim::AtomicLoad) {
        Reg d = out_gpr(i.dst, RAX);
        a.mov_rm(d, at(b, 0));
        return put_gpr(i.dst, d);
    }
    parallel({move_of(RAX, i.b)});
    if (i.prim == Prim::AtomicAdd) {
        a.lock_xadd(at(b, 0), RAX);
    } else {
        a.xchg_mr(at(b, 0), RAX);
    }
    put_gpr(i.dst, RAX);
}

// Registers, addresses and constants of the machine and the image.
void Gen::prim_machine(const mir::Inst& i) {
    using mir::Prim;
    if (i.prim == Prim::GcRegs) return gc_regs(i);
    Reg d = out_gpr(i.dst, RAX);
    if (i.prim == Prim::Sp || i.prim == Prim::FramePtr || i.prim == Prim::WinArg0) {
        a.mov_rr(d, i.prim == Prim::Sp ? RSP : i.prim == Prim::FramePtr ? RBP : RCX);
    } else if (i.prim == Prim::GlobalsEnd) {
        a.lea(d, at_sym("globals", 8 * nglobals));
    } else if (i.prim == Prim::Cpu || i.prim == Prim::Target) {
        // The processor: 0 x86-64, 1 AArch64.
        a.mov_ri(d, i.prim == Prim::Cpu ? 0 : win ? 3 : 0);
    } else {
        a.lea(d, at_sym("trace.tab", 0));
    }
    put_gpr(i.dst, d);
}

void Gen::gc_regs(const mir::Inst& i) {
    // The callers' values: a register this function uses was pushed by
    // its prologue (no shrink wrapping here), and that frame slot, not
    // the register, holds what the caller left in it. The frame itself
    // is gone once the function returns, so the capture must not miss it.
    Reg b = gpr(i.a, S0);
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
    put_gpr(i.dst, d);
}

// mul leaves the product in rdx:rax; the allocator keeps no value in RDX
// across it, as across a division.
// With `low`, the product of the same operands, whose word the one multiply
// leaves in RAX; with `load`, the indexed load of one operand, read by the
// multiply from memory.
void Gen::prim_mulhu(const mir::Inst& i, const mir::Inst* low, const mir::Inst* load) {
    if (load) {
        Mem m = indexed_mem(*load);
        a.mov_rr(RAX, gpr(i.a == load->dst ? i.b : i.a, RAX));
        a.mul_wide_m(m);
    } else {
        Reg y = gpr(i.b, S0);
        a.mov_rr(RAX, gpr(i.a, RAX));
        a.mul_wide(y);
    }
    if (!low) return put_gpr(i.dst, RDX);
    // Neither word is allocated RAX; the low one may be RDX.
    int64_t l = loc.at(low->dst);
    if (is_reg(l) && gpr_at(l) == RDX) {
        put_gpr(i.dst, RDX);
        return put_gpr(low->dst, RAX);
    }
    put_gpr(low->dst, RAX);
    put_gpr(i.dst, RDX);
}

// Whether the word `load` reads, which only the wide multiply hi and its low
// word read, may be the multiply's memory operand: its address is in
// registers the allocator gave, none of which the multiply's set-up writes.
bool Gen::folds_into_mul(const mir::Inst& load, const mir::Inst& hi) const {
    if (load.opcode != mir::Opcode::Ldx || load.dst < 0 || load.imm != 8 || is_float_val(load.dst)) return false;
    if (hi.a == hi.b || (hi.a != load.dst && hi.b != load.dst) || uses.at(load.dst) != 2) return false;
    return is_reg(loc.at(load.a)) && (imm32(load.b) || is_reg(loc.at(load.b)));
}

// Whether the word `load` reads, which only the equality test `cmp` after
// it reads, may be the test's memory operand against its constant: nothing
// moves between them at the block's end, where the test is emitted.
bool Gen::folds_into_cmp(int64_t b, const mir::Inst& load, const mir::Inst& cmp) const {
    if (opts.off("cmpmem") || load.dst < 0 || is_float_val(load.dst) || uses.at(load.dst) != 1) return false;
    // A checked read of a list's element checks and finds it at the test.
    bool get = load.opcode == mir::Opcode::Get && load.argc() == 2 && f.vals.at(load.dst).elem_bytes() == 8;
    if (!get && (load.opcode != mir::Opcode::Ldx || load.imm != 8)) return false;
    if (cmp.opcode != mir::Opcode::Eq && cmp.opcode != mir::Opcode::Ne) return false;
    if ((cmp.a == load.dst) == (cmp.b == load.dst) || !imm32(cmp.a == load.dst ? cmp.b : cmp.a)) return false;
    if (codegen::has_boundary_moves(spills, b)) return false;
    return get || (is_reg(loc.at(load.a)) && (imm32(load.b) || is_reg(loc.at(load.b))));
}

// Whether the byte `load` reads, which only the branch that ends the block
// tests, may be the test's memory operand: a flag read from a list of bools
// is compared where it lies, with nothing moved in between.
bool Gen::folds_into_test(int64_t b, const mir::Inst& load, int64_t cond) const {
    if (opts.off("cmpbyte") || load.opcode != mir::Opcode::Ldx || load.imm != 1 || load.dst < 0 || load.dst != cond)
        return false;
    if (f.vals.at(load.dst).tag != mir::TyTag::Bool || uses.at(load.dst) != 1) return false;
    if (codegen::has_boundary_moves(spills, b)) return false;
    return is_reg(loc.at(load.a)) && (imm32(load.b) || is_reg(loc.at(load.b)));
}

// Whether the float `load` reads, which only the float compare `cmp` that
// ends the block reads, may be the compare's memory operand: the operand
// that vucomisd takes second once < and <= swap theirs, read at the
// block's end with nothing moved in between.
bool Gen::folds_into_fcmp(int64_t b, const mir::Inst& load, const mir::Inst& cmp) const {
    if (opts.off("fcmpmem") || load.opcode != mir::Opcode::Ldx || load.imm != 8 || load.dst < 0) return false;
    if (!is_float_val(load.dst) || uses.at(load.dst) != 1 || !is_float_compare(cmp.opcode) || cmp.a == cmp.b)
        return false;
    mir::Rel rel = mir::op_info(cmp.opcode).cmp;
    bool swapped = rel == mir::Rel::Lt || rel == mir::Rel::Le;
    bool either = rel == mir::Rel::Eq || rel == mir::Rel::Ne;
    if (!(either && (cmp.a == load.dst || cmp.b == load.dst)) && (swapped ? cmp.a : cmp.b) != load.dst) return false;
    return !codegen::has_boundary_moves(spills, b);
}

Flags Gen::compare_loaded(const mir::Inst& cmp, const mir::Inst& load) {
    Flags cc = *flags_of(cmp.opcode);
    int64_t x = cmp.a == load.dst ? cmp.b : cmp.a;
    Xmm p = xmm(x, X0);
    Mem m = indexed_mem(load);
    int64_t start = a.len();
    a.vucomisd_rm(p, m);
    a.mark_flags(start);
    return cc;
}

// An ltu of the add or subtract just emitted: its carry or borrow is CF.
void Gen::carry_bit(const mir::Inst& i) {
    a.setcc(CC_B, RAX);
    Reg d = out_gpr(i.dst, RAX);
    a.movzx_rr8(d, RAX);
    put_gpr(i.dst, d);
}

// h + c for the ltu c of the add or subtract just emitted, which is CF.
void Gen::add_carry(const mir::Inst& i, int64_t carry) {
    int64_t h = i.a == carry ? i.b : i.a;
    Reg d = out_gpr(i.dst, RAX);
    load_keeping_flags(d, h);
    a.adc_zero(d);
    put_gpr(i.dst, d);
}

void Gen::prim_ltu(const mir::Inst& i) {
    Reg y = gpr(i.b, S0);
    Reg x = gpr(i.a, RAX);
    a.alu_rr(Alu::cmp, x, y);
    a.setcc(CC_B, RAX);
    Reg d = out_gpr(i.dst, RAX);
    a.movzx_rr8(d, RAX);
    put_gpr(i.dst, d);
}

// The back end's baseline has BMI1, LZCNT and POPCNT (it uses BMI2's shlx
// and AVX throughout, which no processor has without them).
void Gen::prim_count(const mir::Inst& i) {
    int op = i.prim == mir::Prim::Popcount ? 0xB8 : i.prim == mir::Prim::Ctz ? 0xBC : 0xBD;
    Reg x = gpr(i.a, RAX);
    Reg d = out_gpr(i.dst, RAX);
    // Some processors wait for the destination's old value: none to wait for.
    if (d != x) a.alu_rr(Alu::xor_, d, d);
    a.bitcount_rr(op, d, x);
    put_gpr(i.dst, d);
}

void Gen::prim_bits(const mir::Inst& i) {
    if (i.prim == mir::Prim::BitsFloat) {
        Reg g = gpr(i.a, S0);
        Xmm r = out_xmm(i.dst, X0);
        a.vmovq_xr(r, g);
        return put_xmm(i.dst, r);
    }
    Xmm s = xmm(i.a, X0);
    if (i.prim == mir::Prim::FloatBits) {
        Reg d = out_gpr(i.dst, RAX);
        a.vmovq_rx(d, s);
        return put_gpr(i.dst, d);
    }
    Xmm r = out_xmm(i.dst, X0);
    a.vcvtsd2ss(X1, s, s);
    a.vcvtss2sd(r, X1, X1);
    put_xmm(i.dst, r);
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
