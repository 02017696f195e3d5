// The AArch64 C call kernel and the Windows-on-Arm entry stub as code words,
// read back by llvm-mc's disassembler.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "a64/kernels.hpp"

using namespace zyl;

namespace {

// The instructions llvm-mc reads in the bytes, one per line, blanks folded.
std::string disassemble(const std::vector<uint8_t>& code, bool& ok) {
    // The bytes travel as text through the shell: printf writes them as "0x1f 0x20 ..." into
    // llvm-mc's standard input, so no temporary file is needed.
    std::string cmd = "printf '";
    char buf[8];
    for (uint8_t b : code) {
        std::snprintf(buf, sizeof buf, "0x%02x ", b);
        cmd += buf;
    }
    // Standard error is merged in, so a complaint from llvm-mc lands in the returned text and
    // shows up in the failing comparison.
    cmd += "' | llvm-mc --disassemble -triple=aarch64 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string raw;
    if (p) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) raw += line;
        int st = pclose(p);
        // Set only when the pipe opened; otherwise ok keeps the caller's value, so callers start
        // it at false.
        ok = WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }
    std::istringstream in(raw);
    std::string line, out;
    while (std::getline(in, line)) {
        // The .text directive llvm-mc prints first is no instruction.
        if (line.find(".text") != std::string::npos || line.empty()) continue;
        std::string folded;
        // Starting as if after a blank drops the leading tab: "\tmov\tx29, #0" becomes "mov x29,
        // #0".
        bool blank = true;
        for (char c : line) {
            if (c == '\t' || c == ' ') {
                if (!blank) folded += ' ';
                blank = true;
            } else {
                folded += c;
                blank = false;
            }
        }
        while (!folded.empty() && folded.back() == ' ') folded.pop_back();
        if (!folded.empty()) out += folded + "\n";
    }
    return out;
}

bool have_llvm_mc() { return std::system("command -v llvm-mc >/dev/null 2>&1") == 0; }

TEST(A64WindowsEntry, WordsAndFixups) {
    if (!have_llvm_mc()) GTEST_SKIP() << "llvm-mc is not installed (package llvm)";
    a64::Asm a = a64::new_asm();
    // This word comes before the stub, so every fix-up offset below counts it: the first bl is
    // word 8, at byte 32.
    a.mov_ri(29, 0);
    a64::windows_entry(a);
    ASSERT_TRUE(a.resolve_labels().ok());
    bool ok = false;
    // The bl, adrp and add operands read as #0 because their fix-ups are only recorded here, not
    // applied.
    EXPECT_EQ(disassemble(a.code, ok),
              "mov x29, #0\n"
              "sub sp, sp, #16\n"
              "mov x16, #0\n"
              "str x16, [x18, #40]\n"
              "str x16, [sp]\n"
              "str x16, [sp, #8]\n"
              "mov x0, #0\n"
              "mov x1, sp\n"
              "bl #0\n"
              "bl #0\n"
              "mov x0, #0\n"
              "bl #0\n"
              "adrp x16, #0\n"
              "add x16, x16, #0\n"
              "ldr x16, [x16]\n"
              "blr x16\n"
              "brk #0\n");
    EXPECT_TRUE(ok);
    // No absolute address: three calls and the import slot through fix-ups.
    std::vector<std::string> got;
    for (const auto& f : a.fixups) got.push_back(f.kind + " " + f.sym + " @" + std::to_string(f.at));
    EXPECT_EQ(got, (std::vector<std::string>{"b26 rt.init @32", "b26 main @36", "b26 rt.exit @44",
                                             "adrp imp:ExitProcess @48", "add12 imp:ExitProcess @52"}));
}

TEST(A64Ccall, KernelWords) {
    if (!have_llvm_mc()) GTEST_SKIP() << "llvm-mc is not installed (package llvm)";
    // Both C call names assemble to the same kernel.
    a64::Asm a = a64::new_asm(), w = a64::new_asm();
    a64::gen_kernel(a, "rt.ffi_ccall");
    a64::gen_kernel(w, "rt.ffi_ccall_win");
    ASSERT_TRUE(a.resolve_labels().ok());
    ASSERT_TRUE(w.resolve_labels().ok());
    // With equal code, disassembling one of the two is enough.
    EXPECT_EQ(a.code, w.code);
    EXPECT_TRUE(a.fixups.empty());
    bool ok = false;
    std::string d = disassemble(a.code, ok);
    EXPECT_TRUE(ok) << d;
    // Stack arguments take (n + 1) / 2 * 16 bytes, so sp stays 16-byte aligned: 3 words give 32
    // bytes. With n = 0 the b.ge leaves the copy loop at once. x19 (the argument block) and x20
    // (the caller's x18) are callee-saved, so both survive the call.
    std::string head =
        "stp x29, x30, [sp, #-16]!\n"
        "stp x19, x20, [sp, #-16]!\n"
        "mov x29, sp\n"
        "mov x19, x0\n"
        "mov x20, x18\n"
        "ldr x9, [x19, #144]\n"
        "add x10, x9, #1\n"
        "lsr x10, x10, #1\n"
        "lsl x10, x10, #4\n"
        "mov x11, sp\n"
        "sub x11, x11, x10\n"
        "mov sp, x11\n"
        "mov x11, #0\n"
        "add x12, x19, #208\n"
        "cmp x11, x9\n"
        "b.ge #20\n"
        "ldr x13, [x12, x11, lsl #3]\n"
        "str x13, [sp, x11, lsl #3]\n"
        "add x11, x11, #1\n"
        "b #-20\n";
    EXPECT_EQ(d.substr(0, head.size()), head);
    // Looked for anywhere in the text; their order is not checked.
    for (const char* want : {"ldr d7, [x19, #128]\n", "ldr x8, [x19, #136]\n", "ldr x16, [x19]\n",
                             "ldr x7, [x19, #64]\n", "blr x16\n", "str x0, [x19, #152]\n", "str x1, [x19, #160]\n",
                             "str d3, [x19, #192]\n", "mov x18, x20\n"})
        EXPECT_NE(d.find(want), std::string::npos) << want << d;
    // x29 was set after both pushes, so restoring sp from it drops the argument area whatever its
    // size, and the pairs are then popped in reverse order.
    std::string tail =
        "mov sp, x29\n"
        "ldp x19, x20, [sp], #16\n"
        "ldp x29, x30, [sp], #16\n"
        "ret\n";
    // Stops the test before the unsigned subtraction below could wrap on a short disassembly.
    ASSERT_GE(d.size(), tail.size());
    EXPECT_EQ(d.substr(d.size() - tail.size()), tail);
}

}  // namespace
