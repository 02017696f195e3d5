// Machine-code kernels: fixed routines assembled in place of the MIR body of
// a runtime function with a reserved name.
#include "mir/opt/switch_words.hpp"
#include "x64/gen.hpp"
#include "x64/kernels.hpp"

namespace zyl::x64 {

namespace {

// One width of the fill: runs of at least `many` elements go to rep stos,
// shorter ones to a loop of single stores.
void fill_width(Asm& a, int64_t width, int64_t many, int64_t end) {
    int64_t loop = a.new_label(), step = a.new_label();
    a.alu_ri(Alu::cmp, RSI, many);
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
    a.alu_ri(Alu::cmp, RSI, 0);
    a.jcc(CC_E, end);
    a.bind(step);
    if (width == 8) {
        a.mov_mr(at(RDI, 0), RDX);
    } else {
        a.mov_mr8(at(RDI, 0), RDX);
    }
    a.alu_ri(Alu::add, RDI, width);
    a.alu_ri(Alu::sub, RSI, 1);
    a.jcc(CC_NE, step);
    a.ret();
}

}  // namespace

// Copies rdx bytes from rsi to rdi, forwards: the string move, which the
// processor runs in wide steps for the long copies that call it.
void kernel_copy(Asm& a) {
    a.mov_rr(RCX, RDX);
    a.rep_movsb();
    a.ret();
}

namespace {

// rax and rcx: the source and the destination at offset rdx.
void back_points(Asm& a) {
    a.mov_rr(RAX, RSI);
    a.alu_rr(Alu::add, RAX, RDX);
    a.mov_rr(RCX, RDI);
    a.alu_rr(Alu::add, RCX, RDX);
}

// The steps of a copy up of `width` bytes from the top while rdx holds as
// many, rax and rcx at each step's source and destination; then on at out.
template <typename Body>
void back_loop(Asm& a, int64_t width, int64_t out, Body body) {
    int64_t step = a.new_label();
    a.bind(step);
    a.alu_ri(Alu::cmp, RDX, width);
    a.jcc(CC_B, out);
    a.alu_ri(Alu::sub, RDX, width);
    back_points(a);
    body();
    a.jmp(step);
}

// A copy up of rdx bytes (a multiple of 8) by steps of 64 bytes, each
// loaded whole before it is stored: four xmm registers, or two ymm
// registers when wide (then vzeroupper); then the words left, then the
// return.
void copy_back_steps(Asm& a, bool wide) {
    int64_t words = a.new_label(), done = a.new_label();
    back_loop(a, 64, words, [&] {
        if (wide) {
            for (int k = 0; k < 2; ++k) a.vmovups256_rm(Xmm(XMM0 + k), at(RAX, 32 * k));
            for (int k = 0; k < 2; ++k) a.vmovups256_mr(at(RCX, 32 * k), Xmm(XMM0 + k));
        } else {
            for (int k = 0; k < 4; ++k) a.movdqu_rm(Xmm(XMM0 + k), at(RAX, 16 * k));
            for (int k = 0; k < 4; ++k) a.movdqu_mr(at(RCX, 16 * k), Xmm(XMM0 + k));
        }
    });
    a.bind(words);
    if (wide) a.vzeroupper();
    back_loop(a, 8, done, [&] {
        a.mov_rm(RAX, at(RAX, 0));
        a.mov_mr(at(RCX, 0), RAX);
    });
    a.bind(done);
    a.ret();
}

}  // namespace

// Copies rdx bytes (a multiple of 8) from rsi up to rdi above it, from the
// top down: 64 bytes a step through four xmm registers, all loaded before
// any is stored, so each store lands on bytes already read.
void kernel_copy_back(Asm& a) { copy_back_steps(a, false); }

// kernel_copy_back's steps through two ymm registers: twice the bytes a
// store of the xmm steps moves. Only where copy_hw_ok said so.
void kernel_copy_back_wide(Asm& a) { copy_back_steps(a, true); }

// rax = 1 when the processor has AVX2 and the system saves the ymm
// registers, for kernel_copy_back_wide.
void kernel_copy_ok(Asm& a) {
    int64_t no = a.new_label();
    feature_avx2(a, no);
    feature_answer(a, no);
}

// Stores rdx n (rsi) times from rdi: 8-byte words when rcx is 8, else bytes.
void kernel_fill(Asm& a) {
    int64_t words = a.new_label(), end = a.new_label();
    a.alu_ri(Alu::cmp, RCX, 8);
    a.jcc(CC_E, words);
    fill_width(a, 1, 64, end);
    a.bind(words);
    fill_width(a, 8, 16, end);
    a.bind(end);
    a.ret();
}

namespace {

struct Emitter {
    const char* name;
    void (*emit)(Asm&);
};

// The kernels built so far; the other reserved names keep their runtime
// bodies.
const Emitter EMITTERS[] = {
    {"rt.vec_axpy", kernel_axpy},     {"rt.vec_axpyi", kernel_axpyi}, {"rt.vec_axpyf", kernel_axpyf},
    {"rt.vec_escape", kernel_escape}, {"rt.vec_zip", kernel_zip},     {"rt.vec_scal", kernel_scal},
    {"rt.vec_axpy32", kernel_axpy32}, {"rt.vec_zip32", kernel_zip32}, {"rt.vec_widen", kernel_widen},
    {"rt.vec_narrow", kernel_narrow}, {"rt.vec_scal32", kernel_scal32},
    {"rt.vec_sum16", [](Asm& a) { kernel_sum16(a, false); }},
    {"rt.vec_sum16_32", [](Asm& a) { kernel_sum16(a, true); }},
    {"rt.vec_exp", kernel_exp},       {"rt.fill", kernel_fill},       {"rt.mem_copy_big", kernel_copy},
    {"rt.mem_copy_back", kernel_copy_back}, {"rt.copy_hw_back", kernel_copy_back_wide},
    {"rt.copy_hw_ok", kernel_copy_ok},
    {"rt.aes_hw_ok", kernel_aes_ok},  {"rt.aes_hw_blocks", kernel_aes_blocks},
    {"rt.aes_hw_ghash", kernel_aes_ghash}, {"rt.aes_hw_ctr", kernel_aes_ctr},
    {"rt.aes_hw_ghash8", kernel_aes_ghash8}, {"rt.aes_hw_gcm", kernel_aes_gcm}, {"rt.aes_hw_wide_ok", kernel_aes_wide_ok}, {"rt.ffi_ccall", kernel_ffi_ccall},
    {"rt.ffi_ccall_win", kernel_ffi_ccall_win}, {"rt.sha_hw_ok", kernel_sha_ok},
    {"rt.sha_hw_blocks", kernel_sha_blocks}, {"rt.sha_hw_sha1", kernel_sha1_blocks},
    {"rt.sha_hw_blocks512", kernel_sha512_blocks},
    {"rt.sha_hw_bmi2", kernel_bmi2_ok}, {"rt.chacha_hw_blocks", kernel_chacha_blocks},
    {"rt.chacha_hw_wide", kernel_chacha_blocks_wide}, {"rt.chacha_hw_ok", kernel_avx2_ok},
    {"rt.chacha_hw_poly", kernel_poly_blocks}, {"rt.chacha_hw_seal", kernel_chapoly_seal},
    {"rt.chacha_hw_wide8", kernel_chacha_blocks8}, {"rt.chacha_hw_seal8", kernel_chapoly_seal8},
    {"rt.limb_hw_row", kernel_limb_row}, {"rt.limb_hw_adx", kernel_limb_adx_ok},
    {"rt.crc_hw_ok", kernel_crc_ok}, {"rt.crc_hw_fold", kernel_crc_fold},
    {"rt.keccak_hw_f", kernel_keccak}, {"rt.md5_hw_blocks", kernel_md5_blocks},
    {"rt.cpu_hw_ok", kernel_cpu_ok},
};

const Emitter* emitter(const std::string& name) {
    for (const Emitter& e : EMITTERS)
        if (name == e.name) return &e;
    return nullptr;
}

}  // namespace

bool has_kernel(const std::string& name) { return emitter(name) != nullptr; }

Result<Unit, Fault> gen_kernel(codegen::Image& img, const std::string& name, const mir::OptSwitches& opts) {
    Asm a = new_asm();
    a.window = opts.on("jumpline") ? 32 : 0;
    const Emitter* e = emitter(name);
    if (!e) return err(Fault{"x64: no kernel " + name});
    // The vector message schedule of SHA-512, ChaCha20's eight-block kernels
    // and the CRC-32 fold have their own switch words.
    if (name == "rt.sha_hw_blocks512" && !opts.on("sha512vec")) {
        kernel_sha512_blocks(a, false);
    } else if (name == "rt.crc_hw_ok" && !opts.on("crcfold")) {
        a.mov_ri(RAX, 0);
        a.ret();
    } else if (name == "rt.chacha_hw_ok" && !opts.on("chacha8")) {
        kernel_avx2_ok(a, false);
    } else {
        e->emit(a);
    }
    auto r = a.resolve_labels();
    if (!r.ok()) return err(Fault{name + ": " + r.error().message});
    if (a.window == 32)
        while (img.code.size() % 32 != 0) img.code.push_back(0xCC);
    img.funcs.set(name, int64_t(img.code.size()));
    img.code.insert(img.code.end(), a.code.begin(), a.code.end());
    return Unit{};
}

// cpuid's leaf 7, then a jump to `no` unless ebx has every bit of `bits`;
// leaf 7's ecx is left in rcx.
static void leaf7_has(Asm& a, int64_t no, int64_t bits) {
    a.mov_ri(RAX, 7);
    a.mov_ri(RCX, 0);
    a.cpuid();
    a.alu_ri(Alu::and_, RBX, bits);
    a.alu_ri(Alu::cmp, RBX, bits);
    a.jcc(CC_NE, no);
}

// rax 1 when the processor has what generated code uses without asking:
// AVX and AVX2 with the ymm state saved by the system, POPCNT (leaf 1 ecx
// bit 23), BMI1, AVX2 and BMI2 (leaf 7 ebx bits 3, 5 and 8) and LZCNT (leaf
// 0x80000001 ecx bit 5); else 0.
void kernel_cpu_ok(Asm& a) {
    int64_t no = a.new_label();
    feature_leaf7(a, no);
    feature_ymm(a, no, false);
    leaf7_has(a, no, 0x128);
    a.mov_ri(RAX, 1);
    a.cpuid();
    a.alu_ri(Alu::and_, RCX, 1 << 23);
    a.alu_ri(Alu::cmp, RCX, 1 << 23);
    a.jcc(CC_NE, no);
    // The extended leaf's number is above what a sign-extended immediate
    // compares with, so it sits in a register.
    a.mov_ri(RAX, 0x80000000);
    a.cpuid();
    a.mov_ri(R10, 0x80000001);
    a.alu_rr(Alu::cmp, RAX, R10);
    a.jcc(CC_B, no);
    a.mov_rr(RAX, R10);
    a.mov_ri(RCX, 0);
    a.cpuid();
    a.alu_ri(Alu::and_, RCX, 32);
    a.alu_ri(Alu::cmp, RCX, 32);
    a.jcc(CC_NE, no);
    feature_answer(a, no);
}

void feature_leaf7(Asm& a, int64_t no) {
    a.push(RBX);
    a.mov_ri(RAX, 0);
    a.cpuid();
    a.alu_ri(Alu::cmp, RAX, 7);
    a.jcc(CC_B, no);
}

void feature_leaf7_ebx(Asm& a, int64_t bits) {
    int64_t no = a.new_label();
    feature_leaf7(a, no);
    leaf7_has(a, no, bits);
    feature_answer(a, no);
}

void feature_avx2(Asm& a, int64_t no) {
    feature_leaf7(a, no);
    feature_ymm(a, no, false);
    leaf7_has(a, no, 32);
}

void feature_answer(Asm& a, int64_t no) {
    for (int64_t v : {1, 0}) {
        if (v == 0) a.bind(no);
        a.mov_ri(RAX, v);
        a.pop(RBX);
        a.ret();
    }
}

void feature_ymm(Asm& a, int64_t no, bool keep_xcr0) {
    a.mov_ri(RAX, 1);
    a.cpuid();
    a.alu_ri(Alu::and_, RCX, 0x18000000);
    a.alu_ri(Alu::cmp, RCX, 0x18000000);
    a.jcc(CC_NE, no);
    a.mov_ri(RCX, 0);
    for (int b : {0x0F, 0x01, 0xD0}) a.byte(b);  // xgetbv
    if (keep_xcr0) a.mov_rr(R11, RAX);
    a.alu_ri(Alu::and_, RAX, 6);
    a.alu_ri(Alu::cmp, RAX, 6);
    a.jcc(CC_NE, no);
}

}  // namespace zyl::x64
