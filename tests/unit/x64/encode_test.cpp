// Encodings of the assembler, checked byte for byte, and (when llvm-mc is on
// the machine) disassembled by it as an independent oracle.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "host/sys.hpp"
#include "x64/asm.hpp"

using namespace zyl;
using namespace zyl::x64;

namespace {

// One row of the table: a call into the assembler and the two independent answers it is held to.
// The bytes are compared in every run, the text when llvm-mc can be started.
struct Enc {
    // Must match the tool's spelling after squash, not the arguments of the call. Storing the byte
    // 200 reads back as -56, for example, because the tool prints the immediate as signed, and a
    // symbol operand reads back as [rip] with its addend.
    const char* text;  // llvm-mc's Intel-syntax disassembly of the bytes
    // Upper-case pairs separated by single spaces, exactly as hex_of writes them, since the two
    // are compared as strings.
    const char* hex;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each row
    // spells out its own operands.
    void (*emit)(Asm&);
};

// Gives "48 99" for the bytes 0x48, 0x99 and an empty string for no bytes. The buffer of four has
// room for two digits and the terminating NUL.
std::string hex_of(const std::vector<uint8_t>& b) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < b.size(); i++) {
        snprintf(buf, sizeof buf, "%02X", b[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}

// Many rows sit on the edge between two forms. Comparing with 127 fits the sign-extended byte of
// opcode 83, 128 needs the four bytes of opcode 81. Loading 0 becomes a xor, 4294967295 a 5-byte
// mov that zero-extends, -1 a 7-byte mov that sign-extends, and 4294967296 the 10-byte movabs.
// Since xor changes the flags, mov_ri_keep_flags loads 0 with a real mov instead.
const std::vector<Enc>& table() {
    // Some registers need extra bytes. A base of rsp or r12 takes a SIB byte (the 24 in 48 8B 54
    // 24 08), and rbp or r13 without offset takes a zero displacement, because the shorter
    // encoding means rip-relative. Storing sil needs a bare REX prefix 40, without which the same
    // bits name dh. VEX forms use the two-byte C5 prefix until an extended last operand, as in
    // xmm9, or a 64-bit general register calls for C4.
    static const std::vector<Enc> t = {
        // Constant loads: the shortest form per range.
        {"xor eax, eax", "31 C0", [](Asm& a) { a.mov_ri(RAX, 0); }},
        {"xor r8d, r8d", "45 31 C0", [](Asm& a) { a.mov_ri(R8, 0); }},
        {"mov ecx, 4294967295", "B9 FF FF FF FF", [](Asm& a) { a.mov_ri(RCX, 4294967295LL); }},
        {"mov r9d, 5", "41 B9 05 00 00 00", [](Asm& a) { a.mov_ri(R9, 5); }},
        {"mov rax, -1", "48 C7 C0 FF FF FF FF", [](Asm& a) { a.mov_ri(RAX, -1); }},
        {"mov r11, -2147483648", "49 C7 C3 00 00 00 80", [](Asm& a) { a.mov_ri(R11, -2147483648LL); }},
        {"movabs rax, 4294967296", "48 B8 00 00 00 00 01 00 00 00", [](Asm& a) { a.mov_ri(RAX, 4294967296LL); }},
        {"movabs r12, -2147483649", "49 BC FF FF FF 7F FF FF FF FF", [](Asm& a) { a.mov_ri(R12, -2147483649LL); }},
        {"mov eax, 0", "B8 00 00 00 00", [](Asm& a) { a.mov_ri_keep_flags(RAX, 0); }},
        {"mov r10d, 0", "41 BA 00 00 00 00", [](Asm& a) { a.mov_ri_keep_flags(R10, 0); }},
        // Moves, loads, stores and addressing forms.
        {"mov rax, r12", "49 8B C4", [](Asm& a) { a.mov_rr(RAX, R12); }},
        {"mov eax, r12d", "41 8B C4", [](Asm& a) { a.mov_rr32(RAX, R12); }},
        {"mov r9d, r9d", "45 8B C9", [](Asm& a) { a.mov_rr32(R9, R9); }},
        {"mov rdx, qword ptr [rsp + 8]", "48 8B 54 24 08", [](Asm& a) { a.mov_rm(RDX, at(RSP, 8)); }},
        {"mov rcx, qword ptr [r12 + 8]", "49 8B 4C 24 08", [](Asm& a) { a.mov_rm(RCX, at(R12, 8)); }},
        {"mov qword ptr [rbp], rax", "48 89 45 00", [](Asm& a) { a.mov_mr(at(RBP, 0), RAX); }},
        {"mov qword ptr [r13], r8", "4D 89 45 00", [](Asm& a) { a.mov_mr(at(R13, 0), R8); }},
        {"mov rax, qword ptr [rbx + 8*rcx]", "48 8B 04 CB", [](Asm& a) { a.mov_rm(RAX, at_index(RBX, RCX, 8, 0)); }},
        {"mov rax, qword ptr [r8 + 4*r9 + 1000]", "4B 8B 84 88 E8 03 00 00",
         [](Asm& a) { a.mov_rm(RAX, at_index(R8, R9, 4, 1000)); }},
        {"mov rax, qword ptr [rax + rcx]", "48 8B 04 08", [](Asm& a) { a.mov_rm(RAX, at_index(RAX, RCX, 1, 0)); }},
        {"mov rsi, qword ptr [rdi - 128]", "48 8B 77 80", [](Asm& a) { a.mov_rm(RSI, at(RDI, -128)); }},
        {"mov rsi, qword ptr [rdi + 128]", "48 8B B7 80 00 00 00", [](Asm& a) { a.mov_rm(RSI, at(RDI, 128)); }},
        {"mov rax, qword ptr [rip]", "48 8B 05 00 00 00 00", [](Asm& a) { a.mov_rm(RAX, at_sym("globals", 0)); }},
        {"mov r9, qword ptr [rip + 16]", "4C 8B 0D 10 00 00 00", [](Asm& a) { a.mov_rm(R9, at_sym("globals", 16)); }},
        {"mov qword ptr [rax + 16], -5", "48 C7 40 10 FB FF FF FF", [](Asm& a) { a.mov_mi32(at(RAX, 16), -5); }},
        {"mov byte ptr [rdi], -56", "C6 07 C8", [](Asm& a) { a.mov_mi8(at(RDI, 0), 200); }},
        {"mov byte ptr [r9 + 1], 5", "41 C6 41 01 05", [](Asm& a) { a.mov_mi8(at(R9, 1), 5); }},
        {"movzx eax, byte ptr [rsi]", "0F B6 06", [](Asm& a) { a.movzx_rm8(RAX, at(RSI, 0)); }},
        {"movzx r9d, byte ptr [r10 + 1]", "45 0F B6 4A 01", [](Asm& a) { a.movzx_rm8(R9, at(R10, 1)); }},
        {"prefetcht0 byte ptr [rax]", "0F 18 08", [](Asm& a) { a.prefetch(at(RAX, 0)); }},
        {"prefetcht0 byte ptr [r9 + 1]", "41 0F 18 49 01", [](Asm& a) { a.prefetch(at(R9, 1)); }},
        {"movzx edx, word ptr [rax + 2]", "0F B7 50 02", [](Asm& a) { a.movzx_rm16(RDX, at(RAX, 2)); }},
        {"mov eax, dword ptr [rdi + 4]", "8B 47 04", [](Asm& a) { a.mov_rm32(RAX, at(RDI, 4)); }},
        {"movsxd rax, dword ptr [rdi]", "48 63 07", [](Asm& a) { a.movsxd_rm(RAX, at(RDI, 0)); }},
        {"mov byte ptr [rax], sil", "40 88 30", [](Asm& a) { a.mov_mr8(at(RAX, 0), RSI); }},
        {"mov byte ptr [rax], dl", "88 10", [](Asm& a) { a.mov_mr8(at(RAX, 0), RDX); }},
        {"mov byte ptr [r8], r9b", "45 88 08", [](Asm& a) { a.mov_mr8(at(R8, 0), R9); }},
        {"mov word ptr [rax], r9w", "66 44 89 08", [](Asm& a) { a.mov_mr16(at(RAX, 0), R9); }},
        {"mov dword ptr [rax], ecx", "89 08", [](Asm& a) { a.mov_mr32(at(RAX, 0), RCX); }},
        {"movzx eax, dil", "40 0F B6 C7", [](Asm& a) { a.movzx_rr8(RAX, RDI); }},
        {"movzx r8d, al", "44 0F B6 C0", [](Asm& a) { a.movzx_rr8(R8, RAX); }},
        {"lea rdi, [rax + 2*rax]", "48 8D 3C 40", [](Asm& a) { a.lea(RDI, at_index(RAX, RAX, 2, 0)); }},
        {"cmovl rax, rbx", "48 0F 4C C3", [](Asm& a) { a.cmov_rr(CC_L, RAX, RBX); }},
        {"cmove rcx, qword ptr [rdx + 8]", "48 0F 44 4A 08", [](Asm& a) { a.cmov_rm(CC_E, RCX, at(RDX, 8)); }},
        {"xchg qword ptr [rdi], rax", "48 87 07", [](Asm& a) { a.xchg_mr(at(RDI, 0), RAX); }},
        {"lock cmpxchg qword ptr [rdi], rsi", "F0 48 0F B1 37", [](Asm& a) { a.lock_cmpxchg(at(RDI, 0), RSI); }},
        {"lock xadd qword ptr [rdi + 8], rax", "F0 48 0F C1 47 08", [](Asm& a) { a.lock_xadd(at(RDI, 8), RAX); }},
        {"push r12", "41 54", [](Asm& a) { a.push(R12); }},
        {"push rbp", "55", [](Asm& a) { a.push(RBP); }},
        {"pop rbx", "5B", [](Asm& a) { a.pop(RBX); }},
        {"pop r15", "41 5F", [](Asm& a) { a.pop(R15); }},
        {"rep stosb byte ptr es:[rdi], al", "F3 AA", [](Asm& a) { a.rep_stosb(); }},
        {"rep stosq qword ptr es:[rdi], rax", "F3 48 AB", [](Asm& a) { a.rep_stosq(); }},
        {"mfence", "0F AE F0", [](Asm& a) { a.mfence(); }},
        // ALU, multiply, divide, shifts.
        {"add rax, rbx", "48 03 C3", [](Asm& a) { a.alu_rr(Alu::add, RAX, RBX); }},
        {"xor r8, r9", "4D 33 C1", [](Asm& a) { a.alu_rr(Alu::xor_, R8, R9); }},
        {"sub rax, qword ptr [rbp - 8]", "48 2B 45 F8", [](Asm& a) { a.alu_rm(Alu::sub, RAX, at(RBP, -8)); }},
        {"cmp rax, 127", "48 83 F8 7F", [](Asm& a) { a.alu_ri(Alu::cmp, RAX, 127); }},
        {"cmp rax, 128", "48 81 F8 80 00 00 00", [](Asm& a) { a.alu_ri(Alu::cmp, RAX, 128); }},
        {"cmp rdx, -128", "48 83 FA 80", [](Asm& a) { a.alu_ri(Alu::cmp, RDX, -128); }},
        {"and r15, -16", "49 83 E7 F0", [](Asm& a) { a.alu_ri(Alu::and_, R15, -16); }},
        {"or rcx, 65536", "48 81 C9 00 00 01 00", [](Asm& a) { a.alu_ri_in(Alu::or_, RCX, 65536); }},
        {"add qword ptr [rax], 1", "48 83 00 01", [](Asm& a) { a.alu_mi(Alu::add, at(RAX, 0), 1); }},
        {"cmp qword ptr [rsp + 16], 1000", "48 81 7C 24 10 E8 03 00 00",
         [](Asm& a) { a.alu_mi(Alu::cmp, at(RSP, 16), 1000); }},
        {"cmp byte ptr [rdi + r8], 0", "42 80 3C 07 00", [](Asm& a) { a.cmp_mi8(at_index(RDI, R8, 1, 0), 0); }},
        {"cmp byte ptr [r13 + 3], 0", "41 80 7D 03 00", [](Asm& a) { a.cmp_mi8(at(R13, 3), 0); }},
        {"test rax, rcx", "48 85 C8", [](Asm& a) { a.test_rr(RAX, RCX); }},
        {"test rdx, 1", "48 F7 C2 01 00 00 00", [](Asm& a) { a.test_ri(RDX, 1); }},
        {"imul rax, r10", "49 0F AF C2", [](Asm& a) { a.imul_rr(RAX, R10); }},
        {"imul rdx, qword ptr [rax]", "48 0F AF 10", [](Asm& a) { a.imul_rm(RDX, at(RAX, 0)); }},
        {"imul rax, rcx, 10", "48 6B C1 0A", [](Asm& a) { a.imul_rri(RAX, RCX, 10); }},
        {"imul r8, r9, 1000", "4D 69 C1 E8 03 00 00", [](Asm& a) { a.imul_rri(R8, R9, 1000); }},
        {"neg rax", "48 F7 D8", [](Asm& a) { a.neg(RAX); }},
        {"not r11", "49 F7 D3", [](Asm& a) { a.bit_not(R11); }},
        {"mul rcx", "48 F7 E1", [](Asm& a) { a.mul_wide(RCX); }},
        {"imul rcx", "48 F7 E9", [](Asm& a) { a.imul_wide(RCX); }},
        {"idiv r8", "49 F7 F8", [](Asm& a) { a.idiv(R8); }},
        {"cqo", "48 99", [](Asm& a) { a.cqo(); }},
        {"shl rax, 3", "48 C1 E0 03", [](Asm& a) { a.shift_ri(Shift::shl, RAX, 3); }},
        {"shr r9, 63", "49 C1 E9 3F", [](Asm& a) { a.shift_ri(Shift::shr, R9, 63); }},
        {"sar rdx, 1", "48 C1 FA 01", [](Asm& a) { a.shift_ri(Shift::sar, RDX, 1); }},
        {"shlx rax, rbx, rcx", "C4 E2 F1 F7 C3", [](Asm& a) { a.shlx(RAX, RBX, RCX); }},
        {"sarx r8, r9, r10", "C4 42 AA F7 C1", [](Asm& a) { a.sarx(R8, R9, R10); }},
        {"rorx eax, ebx, 7", "C4 E3 7B F0 C3 07", [](Asm& a) { a.rorx(RAX, RBX, 7, false); }},
        {"rorx r9, r10, 63", "C4 43 FB F0 CA 3F", [](Asm& a) { a.rorx(R9, R10, 63, true); }},
        {"ror eax, cl", "D3 C8", [](Asm& a) { a.ror_cl(RAX, false); }},
        {"ror r11, cl", "49 D3 CB", [](Asm& a) { a.ror_cl(R11, true); }},
        {"sete dil", "40 0F 94 C7", [](Asm& a) { a.setcc(CC_E, RDI); }},
        {"sete al", "0F 94 C0", [](Asm& a) { a.setcc(CC_E, RAX); }},
        {"setl r8b", "41 0F 9C C0", [](Asm& a) { a.setcc(CC_L, R8); }},
        // Control flow and system.
        {"jmp rax", "FF E0", [](Asm& a) { a.jmp_r(RAX); }},
        {"jmp r11", "41 FF E3", [](Asm& a) { a.jmp_r(R11); }},
        {"call rax", "FF D0", [](Asm& a) { a.call_r(RAX); }},
        {"call r10", "41 FF D2", [](Asm& a) { a.call_r(R10); }},
        {"call 0", "E8 00 00 00 00", [](Asm& a) { a.call_sym("main"); }},
        {"ret", "C3", [](Asm& a) { a.ret(); }},
        {"syscall", "0F 05", [](Asm& a) { a.syscall(); }},
        {"ud2", "0F 0B", [](Asm& a) { a.ud2(); }},
        {"cpuid", "0F A2", [](Asm& a) { a.cpuid(); }},
        // Scalar and 128-bit VEX forms.
        {"vaddsd xmm0, xmm1, xmm2", "C5 F3 58 C2", [](Asm& a) { a.vsd_rrr(Fop::fadd, XMM0, XMM1, XMM2); }},
        {"vaddsd xmm0, xmm1, xmm9", "C4 C1 73 58 C1", [](Asm& a) { a.vsd_rrr(Fop::fadd, XMM0, XMM1, XMM9); }},
        {"vmulsd xmm8, xmm1, xmm2", "C5 73 59 C2", [](Asm& a) { a.vsd_rrr(Fop::fmul, XMM8, XMM1, XMM2); }},
        {"vdivsd xmm0, xmm0, qword ptr [rip]", "C5 FB 5E 05 00 00 00 00", [](Asm& a) { a.vsd_rrm(Fop::fdiv, XMM0, XMM0, at_sym("d:f0", 0)); }},
        {"vsubsd xmm9, xmm1, qword ptr [rbp - 16]", "C5 73 5C 4D F0", [](Asm& a) { a.vsd_rrm(Fop::fsub, XMM9, XMM1, at(RBP, -16)); }},
        {"vaddsd xmm0, xmm10, qword ptr [r12 + 8]", "C4 C1 2B 58 44 24 08", [](Asm& a) { a.vsd_rrm(Fop::fadd, XMM0, XMM10, at(R12, 8)); }},
        {"vsqrtsd xmm0, xmm0, xmm1", "C5 FB 51 C1", [](Asm& a) { a.vsd_rrr(Fop::sqrt, XMM0, XMM0, XMM1); }},
        {"vdivss xmm3, xmm4, xmm5", "C5 DA 5E DD", [](Asm& a) { a.vss_rrr(Fop::fdiv, XMM3, XMM4, XMM5); }},
        {"vmovsd xmm0, qword ptr [rax + 8]", "C5 FB 10 40 08", [](Asm& a) { a.vmovsd_rm(XMM0, at(RAX, 8)); }},
        {"vmovsd qword ptr [rsp], xmm1", "C5 FB 11 0C 24", [](Asm& a) { a.vmovsd_mr(at(RSP, 0), XMM1); }},
        {"vmovsd xmm10, qword ptr [rip]", "C5 7B 10 15 00 00 00 00", [](Asm& a) { a.vmovsd_rm(XMM10, at_sym("d:f0", 0)); }},
        {"vmovss xmm2, dword ptr [r8]", "C4 C1 7A 10 10", [](Asm& a) { a.vmovss_rm(XMM2, at(R8, 0)); }},
        {"vmovss dword ptr [rax + 4*rcx], xmm3", "C5 FA 11 1C 88", [](Asm& a) { a.vmovss_mr(at_index(RAX, RCX, 4, 0), XMM3); }},
        {"vmovapd xmm1, xmm2", "C5 F9 28 CA", [](Asm& a) { a.vmov_rr(XMM1, XMM2); }},
        {"vandpd xmm0, xmm1, xmm2", "C5 F1 54 C2", [](Asm& a) { a.vop_rrr(Vop::andpd, XMM0, XMM1, XMM2); }},
        {"vsubpd xmm0, xmm1, xmm2", "C5 F1 5C C2", [](Asm& a) { a.vpd_op(Fop::fsub, XMM0, XMM1, XMM2); }},
        {"vsqrtpd xmm0, xmm1", "C5 F9 51 C1", [](Asm& a) { a.vpd_op(Fop::sqrt, XMM0, XMM0, XMM1); }},
        {"vunpcklpd xmm0, xmm1, xmm2", "C5 F1 14 C2", [](Asm& a) { a.vunpcklpd(XMM0, XMM1, XMM2); }},
        {"vunpckhpd xmm0, xmm1, xmm2", "C5 F1 15 C2", [](Asm& a) { a.vunpckhpd(XMM0, XMM1, XMM2); }},
        {"vmovupd xmm0, xmmword ptr [rdi]", "C5 F9 10 07", [](Asm& a) { a.vmovupd128_rm(XMM0, at(RDI, 0)); }},
        {"vmovupd xmmword ptr [rdi], xmm12", "C5 79 11 27", [](Asm& a) { a.vmovupd128_mr(at(RDI, 0), XMM12); }},
        {"vmovups xmm0, xmmword ptr [r13]", "C4 C1 78 10 45 00", [](Asm& a) { a.vmovups_rm(XMM0, at(R13, 0)); }},
        {"vmovups xmmword ptr [rdi], xmm1", "C5 F8 11 0F", [](Asm& a) { a.vmovups_mr(at(RDI, 0), XMM1); }},
        {"vroundsd xmm0, xmm0, xmm1, 9", "C4 E3 79 0B C1 09", [](Asm& a) { a.vroundsd(XMM0, XMM0, XMM1, 9); }},
        {"vucomisd xmm0, xmm1", "C5 F9 2E C1", [](Asm& a) { a.vucomisd(XMM0, XMM1); }},
        {"vcvtsd2ss xmm0, xmm0, xmm1", "C5 FB 5A C1", [](Asm& a) { a.vcvtsd2ss(XMM0, XMM0, XMM1); }},
        {"vcvtss2sd xmm0, xmm0, xmm1", "C5 FA 5A C1", [](Asm& a) { a.vcvtss2sd(XMM0, XMM0, XMM1); }},
        {"vcvtsi2sd xmm0, xmm0, rax", "C4 E1 FB 2A C0", [](Asm& a) { a.vcvtsi2sd(XMM0, RAX); }},
        {"vcvttsd2si rax, xmm1", "C4 E1 FB 2C C1", [](Asm& a) { a.vcvttsd2si(RAX, XMM1); }},
        {"vmovq xmm0, rax", "C4 E1 F9 6E C0", [](Asm& a) { a.vmovq_xr(XMM0, RAX); }},
        {"vmovq rax, xmm1", "C4 E1 F9 7E C8", [](Asm& a) { a.vmovq_rx(RAX, XMM1); }},
        {"vmovmskpd eax, xmm1", "C5 F9 50 C1", [](Asm& a) { a.vmovmskpd(RAX, XMM1); }},
        {"vzeroupper", "C5 F8 77", [](Asm& a) { a.vzeroupper(); }},
        // 256-bit forms.
        {"vmovupd ymm0, ymmword ptr [rax]", "C5 FD 10 00", [](Asm& a) { a.vmovupd_rm(XMM0, at(RAX, 0)); }},
        {"vmovupd ymmword ptr [rax + 32], ymm1", "C5 FD 11 48 20", [](Asm& a) { a.vmovupd_mr(at(RAX, 32), XMM1); }},
        {"vmovapd ymm1, ymm2", "C5 FD 28 CA", [](Asm& a) { a.vmov_rr256(XMM1, XMM2); }},
        {"vmovups ymm3, ymmword ptr [rsi + 8*rcx]", "C5 FC 10 1C CE",
         [](Asm& a) { a.vmovups256_rm(XMM3, at_index(RSI, RCX, 8, 0)); }},
        {"vmovups ymmword ptr [r9], ymm3", "C4 C1 7C 11 19", [](Asm& a) { a.vmovups256_mr(at(R9, 0), XMM3); }},
        {"vmulpd ymm0, ymm1, ymm2", "C5 F5 59 C2", [](Asm& a) { a.vpd256_rrr(Fop::fmul, XMM0, XMM1, XMM2); }},
        {"vaddpd ymm0, ymm1, ymmword ptr [rsi]", "C5 F5 58 06",
         [](Asm& a) { a.vpd256_rrm(Fop::fadd, XMM0, XMM1, at(RSI, 0)); }},
        {"vandpd ymm0, ymm1, ymm2", "C5 F5 54 C2", [](Asm& a) { a.vop256_rrr(Vop::andpd, XMM0, XMM1, XMM2); }},
        {"vxorpd ymm0, ymm1, ymmword ptr [rax]", "C5 F5 57 00",
         [](Asm& a) { a.vop256_rm(Vop::xorpd, XMM0, XMM1, at(RAX, 0)); }},
        {"vaddps ymm0, ymm1, ymm2", "C5 F4 58 C2", [](Asm& a) { a.vps256_rrr(Fop::fadd, XMM0, XMM1, XMM2); }},
        {"vcmpltpd ymm0, ymm1, ymm2", "C5 F5 C2 C2 01", [](Asm& a) { a.vcmppd256(XMM0, XMM1, XMM2, 1); }},
        {"vcmplepd ymm0, ymm1, ymmword ptr [rax]", "C5 F5 C2 00 02", [](Asm& a) { a.vcmppd256_rm(XMM0, XMM1, at(RAX, 0), 2); }},
        {"vroundpd ymm0, ymm1, 9", "C4 E3 7D 09 C1 09", [](Asm& a) { a.vroundpd256(XMM0, XMM1, 9); }},
        {"vblendvpd ymm0, ymm1, ymm2, ymm3", "C4 E3 75 4B C2 30", [](Asm& a) { a.vblendvpd(XMM0, XMM1, XMM2, XMM3); }},
        {"vcvtpd2dq xmm0, ymm1", "C5 FF E6 C1", [](Asm& a) { a.vcvtpd2dq(XMM0, XMM1); }},
        {"vcvtpd2ps xmm0, ymm1", "C5 FD 5A C1", [](Asm& a) { a.vcvtpd2ps256(XMM0, XMM1); }},
        {"vcvtps2pd ymm0, xmm1", "C5 FC 5A C1", [](Asm& a) { a.vcvtps2pd256(XMM0, XMM1); }},
        {"vcvtps2pd ymm0, xmmword ptr [rax]", "C5 FC 5A 00", [](Asm& a) { a.vcvtps2pd_rm(XMM0, at(RAX, 0)); }},
        {"vpmovsxdq ymm0, xmm1", "C4 E2 7D 25 C1", [](Asm& a) { a.vpmovsxdq(XMM0, XMM1); }},
        {"vpmuldq ymm0, ymm1, ymm2", "C4 E2 75 28 C2", [](Asm& a) { a.vpmuldq256(XMM0, XMM1, XMM2); }},
        {"vpbroadcastq ymm0, xmm1", "C4 E2 7D 59 C1", [](Asm& a) { a.vpbroadcastq256(XMM0, XMM1); }},
        {"vbroadcastss ymm0, xmm1", "C4 E2 7D 18 C1", [](Asm& a) { a.vbroadcastss(XMM0, XMM1); }},
        {"vbroadcastsd ymm9, xmm1", "C4 62 7D 19 C9", [](Asm& a) { a.vbroadcastsd(XMM9, XMM1); }},
        {"vpaddq ymm0, ymm1, ymmword ptr [rax]", "C5 F5 D4 00", [](Asm& a) { a.vpaddq256_rm(XMM0, XMM1, at(RAX, 0)); }},
        {"vpsllq ymm0, ymm1, 3", "C5 FD 73 F1 03", [](Asm& a) { a.vpsllq256(XMM0, XMM1, 3); }},
        {"vmovmskpd eax, ymm1", "C5 FD 50 C1", [](Asm& a) { a.vmovmskpd256(RAX, XMM1); }},
        // Legacy SSE, AES, carry-less multiply.
        {"movdqu xmm0, xmmword ptr [rsi]", "F3 0F 6F 06", [](Asm& a) { a.movdqu_rm(XMM0, at(RSI, 0)); }},
        {"movdqu xmmword ptr [rdi + 16], xmm8", "F3 44 0F 7F 47 10", [](Asm& a) { a.movdqu_mr(at(RDI, 16), XMM8); }},
        {"movdqa xmm1, xmm2", "66 0F 6F CA", [](Asm& a) { a.movdqa_rr(XMM1, XMM2); }},
        {"pxor xmm8, xmm9", "66 45 0F EF C1", [](Asm& a) { a.pxor(XMM8, XMM9); }},
        {"por xmm0, xmm1", "66 0F EB C1", [](Asm& a) { a.por(XMM0, XMM1); }},
        {"pshufb xmm0, xmm1", "66 0F 38 00 C1", [](Asm& a) { a.pshufb(XMM0, XMM1); }},
        {"aesenc xmm0, xmm1", "66 0F 38 DC C1", [](Asm& a) { a.aesenc(XMM0, XMM1); }},
        {"aesenclast xmm2, xmm10", "66 41 0F 38 DD D2", [](Asm& a) { a.aesenclast(XMM2, XMM10); }},
        {"pclmulqdq xmm0, xmm1, 17", "66 0F 3A 44 C1 11", [](Asm& a) { a.pclmulqdq(XMM0, XMM1, 0x11); }},
        {"pslld xmm0, 4", "66 0F 72 F0 04", [](Asm& a) { a.sse_shift_ri(SseShift::pslld, XMM0, 4); }},
        {"psrld xmm0, 4", "66 0F 72 D0 04", [](Asm& a) { a.sse_shift_ri(SseShift::psrld, XMM0, 4); }},
        {"pslldq xmm1, 8", "66 0F 73 F9 08", [](Asm& a) { a.sse_shift_ri(SseShift::pslldq, XMM1, 8); }},
        {"psrldq xmm9, 8", "66 41 0F 73 D9 08", [](Asm& a) { a.sse_shift_ri(SseShift::psrldq, XMM9, 8); }},
        // Padding: one NOP instruction per length.
        {"nop", "90", [](Asm& a) { a.nops(1); }},
        {"nop", "66 90", [](Asm& a) { a.nops(2); }},
        {"nop dword ptr [rax]", "0F 1F 00", [](Asm& a) { a.nops(3); }},
        {"nop dword ptr [rax]", "0F 1F 40 00", [](Asm& a) { a.nops(4); }},
        {"nop dword ptr [rax + rax]", "0F 1F 44 00 00", [](Asm& a) { a.nops(5); }},
        {"nop word ptr [rax + rax]", "66 0F 1F 44 00 00", [](Asm& a) { a.nops(6); }},
        {"nop dword ptr [rax]", "0F 1F 80 00 00 00 00", [](Asm& a) { a.nops(7); }},
        {"nop dword ptr [rax + rax]", "0F 1F 84 00 00 00 00 00", [](Asm& a) { a.nops(8); }},
    };
    // Built once, on the first call, and handed out by reference, so the tests can call this
    // inside a loop without building the rows again.
    return t;
}

// Each row gets a fresh assembler, so its bytes start at offset 0 and nothing carries over from
// the row before. Labels and symbols are not resolved here: the displacement of a symbol operand
// still holds just its addend, which is why globals + 16 shows as 10 00 00 00.
std::vector<uint8_t> emit(const Enc& e) {
    Asm a = new_asm();
    e.emit(a);
    // The streamed message is evaluated on failure alone, so the fault is dereferenced when there
    // is one.
    EXPECT_FALSE(a.fault) << e.text << ": " << a.fault->message;
    return a.code;
}

// Makes the tool's tab-separated output comparable with the texts written here: "\tmov\teax, 5 "
// becomes "mov eax, 5". A line of nothing but blanks becomes empty, which disassemble relies on to
// drop it.
std::string squash(const std::string& s) {
    std::string out;
    for (char c : s) {
        // Tabs turn into spaces first, so that a mixed run of both collapses into one space.
        if (c == '\t') c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// llvm-mc's text for each instruction's bytes, one line per instruction.
std::vector<std::string> disassemble(const std::vector<std::vector<uint8_t>>& codes) {
    std::string input;
    for (const auto& code : codes) {
        std::string line;
        // Writes 0x8B as "0x8b ". The first digit is wrapped in a string because adding a char to
        // the literal "0x" would move a pointer instead of appending.
        for (uint8_t b : code) line += "0x" + std::string(1, "0123456789abcdef"[b >> 4]) + "0123456789abcdef"[b & 15] + " ";
        input += line + "\n";
    }
    proc::Options opts;
    opts.input = input;
    // Output variant 1 selects Intel syntax, the one the expected texts are written in; the
    // default is AT&T syntax with its operands reversed.
    auto r = proc::run("llvm-mc", {"--disassemble", "-triple=x86_64", "-output-asm-variant=1"}, opts);
    EXPECT_TRUE(r.ok());
    // The empty list makes the caller's count check fail as well, and keeps r from being read when
    // there is no result.
    if (!r.ok()) return {};
    // llvm-mc reports bytes it cannot decode on stderr, so anything there means that an encoding
    // is invalid.
    EXPECT_EQ(r->err, "");
    std::vector<std::string> got;
    std::istringstream in(r->out);
    std::string prefix;  // llvm-mc prints "lock" on a line of its own
    for (std::string line; std::getline(in, line);) {
        // Cuts off a trailing comment. When there is no '#', find returns npos and substr keeps
        // the whole line.
        line = squash(line.substr(0, line.find('#')));
        // Lines that start with a dot are assembler directives such as .text, not instructions.
        if (line.empty() || line[0] == '.') continue;
        // The prefix is held back and joined to the next line, so "lock" followed by an xadd
        // counts as one instruction. Without this the list would have one entry too many and each
        // later one would be compared with the wrong row.
        if (line == "lock") {
            prefix = "lock ";
            continue;
        }
        got.push_back(prefix + line);
        // Cleared after use, or the following instructions would also read as locked.
        prefix.clear();
    }
    return got;
}

// Tells whether the program could be run at all; its exit status is not looked at. Tests that need
// the tool skip themselves when this is false.
bool have_llvm_mc() { return proc::run("llvm-mc", {"--version"}).ok(); }

// Indexed by the value of Reg, so the order is that of the hardware numbers: rsp is 4 and rbp is
// 5, between rbx and rsi. Sorting the names would pair every check with the wrong register.
const char* const REG64[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                             "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};

// Xmm names a register number, not a width. The same value is printed as xmm or ymm depending on
// the method under test, so XMM9 becomes "xmm9" here and "ymm9" below.
std::string xmm(Xmm x) { return "xmm" + std::to_string(int(x)); }
std::string ymm(Xmm x) { return "ymm" + std::to_string(int(x)); }

// The text llvm-mc gives each operation of a family; a switch without a
// default, so a new operation must be named here too.
std::string alu_text(Alu op) {
    switch (op) {
        case Alu::add: return "add";
        // The underscore in or_, and_ and xor_ is there because the bare words are operator tokens
        // in C++.
        case Alu::or_: return "or";
        case Alu::and_: return "and";
        case Alu::sub: return "sub";
        case Alu::xor_: return "xor";
        case Alu::cmp: return "cmp";
    }
    // Reached just for a value outside the enumeration; the empty mnemonic would then match no
    // line of llvm-mc's output.
    return "";
}

std::string shift_text(Shift op) {
    switch (op) {
        case Shift::shl: return "shl";
        case Shift::shr: return "shr";
        case Shift::sar: return "sar";
        // The fixed table has no row for rol, so its full encoding is checked through SHIFT_OPS,
        // and its digit once more in OperationDigits.
        case Shift::rol: return "rol";
    }
    return "";
}

// The mnemonic without its v prefix and its type suffix: "add" of vaddsd.
std::string fop_text(Fop op) {
    switch (op) {
        case Fop::fadd: return "add";
        case Fop::fmul: return "mul";
        case Fop::fsub: return "sub";
        case Fop::fdiv: return "div";
        case Fop::sqrt: return "sqrt";
    }
    return "";
}

// Returns the complete mnemonic, v included, unlike fop_text: these operations have one name for
// both the 128-bit and the 256-bit form, so the caller has nothing to add.
std::string vop_text(Vop op) {
    switch (op) {
        case Vop::andpd: return "vandpd";
        case Vop::andnpd: return "vandnpd";
        case Vop::xorpd: return "vxorpd";
        case Vop::paddq: return "vpaddq";
        case Vop::psubq: return "vpsubq";
        case Vop::pand: return "vpand";
        case Vop::por: return "vpor";
        case Vop::pxor: return "vpxor";
    }
    return "";
}

// Two kinds of shift share this family. pslld and psrld move bits within each 32-bit lane, while
// pslldq and psrldq move the whole register by bytes, so a count of 8 means something different
// for each pair.
std::string sse_shift_text(SseShift op) {
    switch (op) {
        case SseShift::pslld: return "pslld";
        case SseShift::psrld: return "psrld";
        case SseShift::pslldq: return "pslldq";
        case SseShift::psrldq: return "psrldq";
    }
    return "";
}

// These lists drive the loops of EveryOperationOfEachFamily. The compiler can point out a new
// enumerator missing from a switch above, but not one missing here: it has to be added by hand, or
// the family test passes without covering it.
const Alu ALU_OPS[] = {Alu::add, Alu::or_, Alu::and_, Alu::sub, Alu::xor_, Alu::cmp};
const Shift SHIFT_OPS[] = {Shift::shl, Shift::shr, Shift::sar, Shift::rol};
const Fop FOPS[] = {Fop::fadd, Fop::fmul, Fop::fsub, Fop::fdiv, Fop::sqrt};
const Vop VOPS[] = {Vop::andpd, Vop::andnpd, Vop::xorpd, Vop::paddq, Vop::psubq, Vop::pand, Vop::por, Vop::pxor};
const SseShift SSE_SHIFTS[] = {SseShift::pslld, SseShift::psrld, SseShift::pslldq, SseShift::psrldq};

// One family's instructions: the text each must read back as, and its bytes.
struct Family {
    explicit Family(std::string n) : name(std::move(n)) {}
    std::string name;
    // Runs parallel to codes: entry i of both belongs to the same instruction. add appends to the
    // two together, and agree depends on that.
    std::vector<std::string> texts;
    std::vector<std::vector<uint8_t>> codes;
    // The callback runs before add returns and is not kept, so callers can capture their loop
    // variables by reference. It is a std::function because those lambdas capture, which the
    // function pointer in Enc would not allow.
    void add(const std::string& text, const std::function<void(Asm&)>& emit) {
        Asm a = new_asm();
        emit(a);
        // The name and the text identify the failing combination, as the loops that generate it
        // have no row to point at.
        EXPECT_FALSE(a.fault) << name << ": " << text << ": " << (a.fault ? a.fault->message : "");
        texts.push_back(text);
        codes.push_back(a.code);
    }
    // Must come after the last add. A failed ASSERT returns from this method but not from the
    // test, so the families after it are still checked.
    void agree() const {
        std::vector<std::string> got = disassemble(codes);
        // Guards the indexing below. It also catches bytes that decode as two instructions, or as
        // none, where a comparison by index would blame the rows that follow.
        ASSERT_EQ(got.size(), texts.size()) << name;
        for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], texts[i]) << name << ": " << hex_of(codes[i]);
    }
};

}  // namespace

// Needs no outside tool, so this check holds on every machine.
TEST(Encode, BytesOfEveryForm) {
    for (const Enc& e : table()) EXPECT_EQ(hex_of(emit(e)), e.hex) << e.text;
}

// llvm-mc reads our bytes back; its text must name the intended instruction.
TEST(Encode, DisassemblerAgrees) {
    // Reports the test as skipped and returns, so a machine without the tool does not show a pass
    // for a check that never ran.
    if (!have_llvm_mc()) GTEST_SKIP() << "llvm-mc is not installed";
    std::vector<std::vector<uint8_t>> codes;
    for (const Enc& e : table()) codes.push_back(emit(e));
    std::vector<std::string> got = disassemble(codes);
    // One line per row is what makes the index a valid link to the table. The padding rows count
    // on this too: nops(8) has to be a single instruction, since eight one-byte ones would give
    // eight lines.
    ASSERT_EQ(got.size(), table().size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], table()[i].text) << table()[i].hex;
}

// Every operation of each enumerated family, in each of its forms, over
// registers with and without the REX and VEX extension bits and over both
// immediate widths.
TEST(Encode, EveryOperationOfEachFamily) {
    if (!have_llvm_mc()) GTEST_SKIP() << "llvm-mc is not installed";
    // The first of each pair is the destination, the second the source and also the base of the
    // memory operands. {RAX, RBX} needs no extension bit, {R8, R15} needs both, and the last two
    // pairs extend one side each. With {RSP, R12} the base r12 forces a SIB byte.
    const std::pair<Reg, Reg> pairs[] = {{RAX, RBX}, {R8, R15}, {RSP, R12}, {RDI, R9}, {R13, RSI}};
    Family alu{"alu"};
    for (Alu op : ALU_OPS) {
        std::string t = alu_text(op);
        for (auto [d, s] : pairs) {
            std::string rd = REG64[d], rs = REG64[s];
            alu.add(t + " " + rd + ", " + rs, [&](Asm& a) { a.alu_rr(op, d, s); });
            alu.add(t + " " + rd + ", qword ptr [" + rs + " - 8]", [&](Asm& a) { a.alu_rm(op, d, at(s, -8)); });
            // -16 fits a signed byte and 1000 does not, so these two lines cover both immediate
            // widths on a register. The memory forms below do the same with 1 and 100000.
            alu.add(t + " " + rd + ", -16", [&](Asm& a) { a.alu_ri(op, d, -16); });
            alu.add(t + " " + rd + ", 1000", [&](Asm& a) { a.alu_ri_in(op, d, 1000); });
            alu.add(t + " qword ptr [" + rs + " + 16], 1", [&](Asm& a) { a.alu_mi(op, at(s, 16), 1); });
            alu.add(t + " qword ptr [" + rs + " + 16], 100000", [&](Asm& a) { a.alu_mi(op, at(s, 16), 100000); });
        }
        // A rip-relative operand has no base register to vary, so one instruction per operation is
        // enough, outside the loop over pairs. The addend 0 reads back as a plain [rip].
        alu.add(t + " qword ptr [rip], 7", [&](Asm& a) { a.alu_mi(op, at_sym("globals", 0), 7); });
    }
    alu.agree();
    Family shifts{"shifts"};
    for (Shift op : SHIFT_OPS)
        for (auto [d, s] : pairs)
            for (int n : {1, 7, 63}) {
                // Count 7 goes to the second register of the pair, 1 and 63 to the first. {RAX,
                // RBX} gives rax by 1, rbx by 7 and rax by 63, so both registers are used without
                // testing every count on each.
                Reg r = n == 7 ? s : d;
                shifts.add(shift_text(op) + " " + REG64[r] + ", " + std::to_string(n),
                           [&](Asm& a) { a.shift_ri(op, r, n); });
            }
    shifts.agree();
    // dst, a, b: low registers only, each field extended, all extended.
    const Xmm triples[][3] = {
        {XMM0, XMM1, XMM2}, {XMM8, XMM3, XMM4}, {XMM5, XMM12, XMM6}, {XMM7, XMM1, XMM9}, {XMM15, XMM14, XMM13}};
    Family floats{"float"};
    for (Fop op : FOPS) {
        std::string t = fop_text(op);
        bool one = op == Fop::sqrt;  // the packed forms take one source, VEX.vvvv unused
        for (const auto& x : triples) {
            // d is the destination, p the first source, held in the VEX.vvvv field, and q the last
            // operand, held in ModRM. The triples extend each position alone because each has its
            // own bit in the prefix.
            Xmm d = x[0], p = x[1], q = x[2];
            std::string three = xmm(d) + ", " + xmm(p) + ", " + xmm(q);
            // The scalar forms name three operands even for sqrt, as the upper bits of the result
            // come from the first source. They therefore use p itself and not the substitute
            // below.
            floats.add("v" + t + "sd " + three, [&](Asm& a) { a.vsd_rrr(op, d, p, q); });
            floats.add("v" + t + "ss " + three, [&](Asm& a) { a.vss_rrr(op, d, p, q); });
            // VEX.vvvv stores the register number inverted, and an instruction that does not use
            // the field must leave it all ones. Register 0 yields exactly that, so sqrt passes
            // XMM0; another register here would make the encoding invalid. The expected text
            // leaves the operand out.
            Xmm pa = one ? XMM0 : p;
            floats.add("v" + t + "pd " + xmm(d) + (one ? "" : ", " + xmm(p)) + ", " + xmm(q),
                       [&](Asm& a) { a.vpd_op(op, d, pa, q); });
            floats.add("v" + t + "pd " + ymm(d) + (one ? "" : ", " + ymm(p)) + ", " + ymm(q),
                       [&](Asm& a) { a.vpd256_rrr(op, d, pa, q); });
            // q plays no part in the memory form. The base r9 needs an extension bit, which forces
            // the three-byte prefix whatever the other registers are.
            floats.add("v" + t + "pd " + ymm(d) + (one ? "" : ", " + ymm(p)) + ", ymmword ptr [r9 + 32]",
                       [&](Asm& a) { a.vpd256_rrm(op, d, pa, at(R9, 32)); });
            floats.add("v" + t + "ps " + ymm(d) + (one ? "" : ", " + ymm(p)) + ", " + ymm(q),
                       [&](Asm& a) { a.vps256_rrr(op, d, pa, q); });
        }
    }
    floats.agree();
    Family packed{"packed"};
    for (Vop op : VOPS)
        for (const auto& x : triples) {
            Xmm d = x[0], p = x[1], q = x[2];
            std::string t = vop_text(op);
            packed.add(t + " " + xmm(d) + ", " + xmm(p) + ", " + xmm(q), [&](Asm& a) { a.vop_rrr(op, d, p, q); });
            packed.add(t + " " + ymm(d) + ", " + ymm(p) + ", " + ymm(q), [&](Asm& a) { a.vop256_rrr(op, d, p, q); });
            // rsp as base together with a scaled index and an offset exercises the SIB byte and
            // the displacement in one instruction, for each combination of d and p.
            packed.add(t + " " + ymm(d) + ", " + ymm(p) + ", ymmword ptr [rsp + 8*rcx + 64]",
                       [&](Asm& a) { a.vop256_rm(op, d, p, at_index(RSP, RCX, 8, 64)); });
        }
    packed.agree();
    // These legacy forms shift a register in place, so there is one operand to vary: two low
    // registers, and two that need the REX extension bit. The counts 1 and 8 are valid both as
    // bits and as bytes.
    Family sse{"sse shifts"};
    for (SseShift op : SSE_SHIFTS)
        for (Xmm r : {XMM0, XMM7, XMM9, XMM15})
            for (int n : {1, 8})
                sse.add(sse_shift_text(op) + " " + xmm(r) + ", " + std::to_string(n),
                        [&](Asm& a) { a.sse_shift_ri(op, r, n); });
    sse.agree();
}

// A full-width move onto itself changes nothing, so it is dropped. mov_rr32 is different: the
// table expects bytes for mov r9d, r9d, because a 32-bit write clears the upper half of the
// register. For the same reason vmov_rr(x, x) cannot serve to clear the upper half of a ymm
// register, which an emitted 128-bit VEX move would do.
TEST(Encode, SelfMovesEmitNothing) {
    Asm a = new_asm();
    a.mov_rr(RBX, RBX);
    a.vmov_rr(XMM3, XMM3);
    a.vmov_rr256(XMM5, XMM5);
    EXPECT_TRUE(a.code.empty());
}

// A rip-relative displacement counts from the end of the instruction, not from the end of its own
// four bytes. at is where the displacement starts and tail is the number of immediate bytes after
// it, which the linking step needs to find that end.
TEST(Encode, SymbolOperandTails) {
    struct Case {
        const char* what;
        void (*emit)(Asm&);
        int64_t at, tail;
    } cases[] = {
        {"mov_mi8", [](Asm& a) { a.mov_mi8(at_sym("globals", 8), 5); }, 2, 1},
        {"mov_mi32", [](Asm& a) { a.mov_mi32(at_sym("globals", 8), 5); }, 3, 4},
        {"alu_mi imm8", [](Asm& a) { a.alu_mi(Alu::add, at_sym("globals", 0), 1); }, 3, 1},
        {"alu_mi imm32", [](Asm& a) { a.alu_mi(Alu::add, at_sym("globals", 0), 1000); }, 3, 4},
        {"vcmppd256_rm", [](Asm& a) { a.vcmppd256_rm(XMM0, XMM1, at_sym("d:f1", 0), 1); }, 4, 1},
        {"mov_rm", [](Asm& a) { a.mov_rm(RAX, at_sym("globals", 8)); }, 3, 0},
    };
    for (const Case& c : cases) {
        Asm a = new_asm();
        c.emit(a);
        // Must be exactly one, and is checked before the first element is read.
        ASSERT_EQ(a.fixups.size(), 1u) << c.what;
        EXPECT_EQ(a.fixups[0].at, c.at) << c.what;
        EXPECT_EQ(a.fixups[0].tail, c.tail) << c.what;
        // The label number -1 marks a fixup that refers to a symbol by name rather than to a label
        // inside the routine.
        EXPECT_EQ(a.fixups[0].label, -1) << c.what;
        // Ties the three numbers together. mov_mi8 emits opcode and ModRM, four displacement bytes
        // and one immediate: 2 + 4 + 1 = 7 bytes. vcmppd256_rm gives 4 + 4 + 1 = 9, its tail being
        // the predicate byte.
        EXPECT_EQ(a.fixups[0].at + 4 + c.tail, a.len()) << c.what;
    }
}

// A value that does not fit its field is a fault, never a silent truncation.
TEST(Encode, OutOfRangeIsAFault) {
    // Most values sit just past a limit. 0x80000000 is one more than the largest signed 32-bit
    // number, and 0xFFFFFFFF would be sign-extended to -1 if it were let through. A shift by 64
    // would be masked to 0 by the processor. An oversized displacement is worded as an immediate
    // too. rsp is refused as an index because its number in that field means that there is no
    // index.
    struct Case {
        void (*emit)(Asm&);
        const char* message;
    } cases[] = {
        {[](Asm& a) { a.alu_ri(Alu::cmp, RAX, 0x80000000LL); },
         "immediate 2147483648 does not fit a signed 32-bit field"},
        {[](Asm& a) { a.mov_mi32(at(RAX, 0), -2147483649LL); }, "immediate -2147483649 does not fit a signed 32-bit field"},
        {[](Asm& a) { a.test_ri(RAX, 0xFFFFFFFFLL); }, "immediate 4294967295 does not fit a signed 32-bit field"},
        {[](Asm& a) { a.mov_mi8(at(RAX, 0), 256); }, "immediate 256 does not fit 8 bits"},
        {[](Asm& a) { a.shift_ri(Shift::shl, RAX, 64); }, "shift count 64 is outside 0..63"},
        {[](Asm& a) { a.mov_rm(RAX, at(RBX, 0x100000000LL)); }, "immediate 4294967296 does not fit a signed 32-bit field"},
        // Once a scale other than 1, 2, 4 or 8 became 1 (reading the wrong
        // element).
        {[](Asm& a) { a.mov_rm(RAX, at_index(RBX, RCX, 16, 0)); }, "scale 16 is not 1, 2, 4 or 8"},
        {[](Asm& a) { a.mov_mr(at_index(RBX, RCX, 3, 8), RAX); }, "scale 3 is not 1, 2, 4 or 8"},
        {[](Asm& a) { a.lea(RAX, at_index(RBX, RSP, 1, 0)); }, "rsp cannot be an index register"},
    };
    for (const Case& c : cases) {
        Asm a = new_asm();
        c.emit(a);
        // The emitting calls return no error themselves; the fault is recorded and comes out here,
        // so this call is needed although none of the cases has a label.
        auto r = a.resolve_labels();
        ASSERT_FALSE(r.ok()) << c.message;
        // The whole text is compared, so rewording a message in the assembler means changing it
        // here as well.
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(r.error().rule, "native.build.2");
    }
}

// The opcode digit of every operation of the enumerated families.
TEST(Encode, OperationDigits) {
    // The digit fills the middle field of ModRM in the immediate forms: cmp rax, 127 ends its
    // opcode part in F8, whose middle bits are 7. In the register form it also selects the opcode,
    // 8 * digit + 3, so sub with digit 5 gives 2B.
    const std::pair<Alu, int> alu[] = {{Alu::add, 0}, {Alu::or_, 1}, {Alu::and_, 4},
                                       {Alu::sub, 5}, {Alu::xor_, 6}, {Alu::cmp, 7}};
    // The enumerator is cast to int for the message because a scoped enumeration has no printed
    // form of its own.
    for (auto [op, digit] : alu) EXPECT_EQ(alu_digit(op), digit) << int(op);
    // Same field as above, under opcode C1: shl rax, 3 has the ModRM byte E0, whose middle bits
    // are 4.
    const std::pair<Shift, int> shifts[] = {{Shift::shl, 4}, {Shift::shr, 5}, {Shift::sar, 7}, {Shift::rol, 0}};
    for (auto [op, digit] : shifts) EXPECT_EQ(shift_digit(op), digit) << int(op);
    // One opcode byte serves the scalar and packed forms alike, and the prefix tells them apart:
    // vaddsd is C5 F3 58 C2 and the 256-bit vaddps is C5 F4 58 C2.
    const std::pair<Fop, int> fops[] = {
        {Fop::fadd, 0x58}, {Fop::fmul, 0x59}, {Fop::fsub, 0x5C}, {Fop::fdiv, 0x5E}, {Fop::sqrt, 0x51}};
    for (auto [op, opc] : fops) EXPECT_EQ(fop_opcode(op), opc) << int(op);
    // The first three work on packed doubles and the other five on integers, yet all are plain
    // opcode bytes used in the same way: vandpd with 54 is C5 F1 54 C2 on xmm registers and C5 F5
    // 54 C2 on ymm.
    const std::pair<Vop, int> vops[] = {{Vop::andpd, 0x54}, {Vop::andnpd, 0x55}, {Vop::xorpd, 0x57}, {Vop::paddq, 0xD4},
                                        {Vop::psubq, 0xFB}, {Vop::pand, 0xDB},   {Vop::por, 0xEB},   {Vop::pxor, 0xEF}};
    for (auto [op, opc] : vops) EXPECT_EQ(vop_opcode(op), opc) << int(op);
}
