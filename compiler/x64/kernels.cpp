// Machine-code kernels: fixed routines assembled in place of the MIR body of
// a runtime function with a reserved name.
#include "mir/opt/switch_words.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

namespace {

// One width of the fill: runs of at least `many` elements go to rep stos,
// shorter ones to a loop of single stores.
void fill_width(Asm& a, int64_t width, int64_t many, int64_t end) {
    int64_t loop = a.new_label(), step = a.new_label();
    a.alu_ri("cmp", RSI, many);
    a.jcc(CC_B, loop);
    a.mov_rr(RCX, RSI);
    a.mov_rr(RAX, RDX);
    if (width == 8) {
        a.rep_stosq();
    } else {
        a.rep_stosb();
    }
    a.ret();
    a.bind(loop);
    a.alu_ri("cmp", RSI, 0);
    a.jcc(CC_E, end);
    a.bind(step);
    if (width == 8) {
        a.mov_mr(at(RDI, 0), RDX);
    } else {
        a.mov_mr8(at(RDI, 0), RDX);
    }
    a.alu_ri("add", RDI, width);
    a.alu_ri("sub", RSI, 1);
    a.jcc(CC_NE, step);
    a.ret();
}

// Stores rdx n (rsi) times from rdi: 8-byte words when rcx is 8, else bytes.
void kernel_fill(Asm& a) {
    int64_t words = a.new_label(), end = a.new_label();
    a.alu_ri("cmp", RCX, 8);
    a.jcc(CC_E, words);
    fill_width(a, 1, 64, end);
    a.bind(words);
    fill_width(a, 8, 16, end);
    a.bind(end);
    a.ret();
}

}  // namespace

// Calls the C function of a call frame (rdi) by the System V convention:
// the frame's argument words go to the registers and the stack, its result
// words take rax, rdx, xmm0 and xmm1. XMM8..13, which generated code keeps
// across calls and C does not, are saved around the call.
void kernel_ffi_ccall(Asm& a) {
    a.push(RBP);
    a.mov_rr(RBP, RSP);
    a.push(RBX);
    a.push(R12);
    a.alu_ri("sub", RSP, 0x30);
    for (int i = 0; i < 6; ++i) a.vmovsd_mr(at(RSP, 8 * i), Xmm(8 + i));
    a.mov_rr(RBX, RDI);
    a.mov_rm(RCX, at(RBX, 144));
    a.mov_rr(RAX, RCX);
    a.shift_ri("shl", RAX, 3);
    a.alu_ri("add", RAX, 15);
    a.alu_ri("and", RAX, -16);
    a.alu_rr("sub", RSP, RAX);
    int64_t loop = a.new_label(), done = a.new_label();
    a.alu_rr("xor", R11, R11);
    a.bind(loop);
    a.alu_rr("cmp", R11, RCX);
    a.jcc(CC_GE, done);
    a.mov_rm(RAX, at_index(RBX, R11, 8, 208));
    a.mov_mr(at_index(RSP, R11, 8, 0), RAX);
    a.alu_ri("add", R11, 1);
    a.jmp(loop);
    a.bind(done);
    for (int i = 0; i < 8; ++i) a.vmovsd_rm(Xmm(i), at(RBX, 72 + 8 * i));
    static const Reg INTS[] = {RDI, RSI, RDX, RCX, R8, R9};
    for (int i = 0; i < 6; ++i) a.mov_rm(INTS[i], at(RBX, 8 + 8 * i));
    a.mov_rm(RAX, at(RBX, 200));
    a.mov_rm(R10, at(RBX, 0));
    a.call_r(R10);
    a.mov_mr(at(RBX, 152), RAX);
    a.mov_mr(at(RBX, 160), RDX);
    a.vmovsd_mr(at(RBX, 168), XMM0);
    a.vmovsd_mr(at(RBX, 176), XMM1);
    a.lea(RSP, at(RBP, -0x40));
    for (int i = 0; i < 6; ++i) a.vmovsd_rm(Xmm(8 + i), at(RSP, 8 * i));
    a.alu_ri("add", RSP, 0x30);
    a.pop(R12);
    a.pop(RBX);
    a.pop(RBP);
    a.ret();
}

bool has_kernel(const std::string& name) { return name == "rt.fill" || name == "rt.ffi_ccall"; }

Result<Unit, Fault> gen_kernel(codegen::Image& img, const std::string& name, const mir::OptSwitches& opts) {
    Asm a = new_asm();
    a.window = opts.on("jumpline") ? 32 : 0;
    if (name == "rt.fill") {
        kernel_fill(a);
    } else if (name == "rt.ffi_ccall") {
        kernel_ffi_ccall(a);
    } else {
        return err(Fault{"x64: no kernel " + name});
    }
    auto r = a.resolve_labels();
    if (!r.ok()) return err(Fault{name + ": " + r.error().message});
    if (a.window == 32)
        while (img.code.size() % 32 != 0) img.code.push_back(0xCC);
    img.funcs.set(name, int64_t(img.code.size()));
    img.code.insert(img.code.end(), a.code.begin(), a.code.end());
    return Unit{};
}

}  // namespace zyl::x64
