// Machine-code kernels: fixed routines assembled in place of the MIR body of
// a runtime function with a reserved name.
#include "x64/gen.hpp"

namespace zyl::x64 {

namespace {

// Stores rdx n (rsi) times from rdi: 8-byte words when rcx is 8, else bytes.
// Long runs go to the string-store instructions.
void kernel_fill(Asm& a) {
    int64_t words = a.new_label(), bytes = a.new_label(), wloop = a.new_label(), end = a.new_label();
    int64_t l1 = a.new_label(), l2 = a.new_label();
    a.alu_ri("cmp", RCX, 8);
    a.jcc(CC_E, words);
    a.alu_ri("cmp", RSI, 64);
    a.jcc(CC_B, bytes);
    a.mov_rr(RCX, RSI);
    a.mov_rr(RAX, RDX);
    a.rep_stosb();
    a.ret();
    a.bind(bytes);
    a.alu_ri("cmp", RSI, 0);
    a.jcc(CC_E, end);
    a.bind(l1);
    a.mov_mr8(at(RDI, 0), RDX);
    a.alu_ri("add", RDI, 1);
    a.alu_ri("sub", RSI, 1);
    a.jcc(CC_NE, l1);
    a.ret();
    a.bind(words);
    a.alu_ri("cmp", RSI, 16);
    a.jcc(CC_B, wloop);
    a.mov_rr(RCX, RSI);
    a.mov_rr(RAX, RDX);
    a.rep_stosq();
    a.ret();
    a.bind(wloop);
    a.alu_ri("cmp", RSI, 0);
    a.jcc(CC_E, end);
    a.bind(l2);
    a.mov_mr(at(RDI, 0), RDX);
    a.alu_ri("add", RDI, 8);
    a.alu_ri("sub", RSI, 1);
    a.jcc(CC_NE, l2);
    a.bind(end);
    a.ret();
}

}  // namespace

bool has_kernel(const std::string& name) { return name == "rt.fill"; }

Result<Unit, Fault> gen_kernel(codegen::Image& img, const std::string& name, const mir::OptSwitches& opts) {
    Asm a = new_asm();
    a.window = opts.on("jumpline") ? 32 : 0;
    if (name == "rt.fill") {
        kernel_fill(a);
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
