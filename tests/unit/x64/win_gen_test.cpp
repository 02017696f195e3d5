// The Windows flavour of the x86-64 generator: the entry routine, system
// calls through import slots under the Windows convention, callback
// adapters and kernels in a Windows build. Code is read back with llvm-mc.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "mir/opt/switches.hpp"
#include "x64/gen.hpp"

namespace win_gen_cases {

using namespace zyl;
using namespace zyl::x64;

namespace {

// Intel-syntax instructions of the bytes, one per line, blanks folded.
std::string disassemble(const std::vector<uint8_t>& code, size_t from, size_t to) {
    // The bytes travel as text inside one shell command: each becomes five characters such as
    // "0x0f ", so nothing in them can close the quote or act as a printf directive.
    std::string cmd = "printf '";
    // Five characters and the terminating null need six bytes, so eight are enough.
    char buf[8];
    // An end past the code is cut to its size, so the loop stops at the last byte.
    for (size_t k = from; k < to && k < code.size(); ++k) {
        std::snprintf(buf, sizeof buf, "0x%02x ", code[k]);
        cmd += buf;
    }
    // Error output is merged into the text, so a complaint from the disassembler shows up in the
    // failed comparison instead of vanishing.
    cmd += "' | llvm-mc --disassemble -triple=x86_64 -output-asm-variant=1 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string raw;
    if (p) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) raw += line;
        pclose(p);
    }
    std::istringstream in(raw);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.find(".text") != std::string::npos) continue;
        std::string folded;
        // Starting as if after a blank drops the leading tab; a run of blanks inside the line
        // becomes one space. "\tmov\tr8, rsi" comes out as "mov r8, rsi".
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
    // The padding in front of the next function.
    while (out.size() >= 5 && out.compare(out.size() - 5, 5, "int3\n") == 0) out.resize(out.size() - 5);
    return out;
}

// Asks the shell, whose exit status is zero when the program is on the path. Tests that compare
// disassembled text skip without it; those that compare raw bytes need no such check.
bool have_llvm_mc() { return std::system("command -v llvm-mc >/dev/null 2>&1") == 0; }

// A function of the given parameter types that makes one system call with
// all its parameters and returns its result.
mir::Func calling(const std::string& name, const std::vector<mir::Ty>& params, const std::string& callee) {
    mir::Func f;
    f.name = name;
    f.ret = mir::Ty::Int();
    mir::Block b;
    // Values are numbered by their index in vals, and names grows in step with it. Parameters take
    // 0 to n-1.
    for (size_t k = 0; k < params.size(); ++k) {
        f.params.push_back(int64_t(k));
        f.vals.push_back(params[k]);
        f.names.push_back("");
    }
    b.params = f.params;
    // The result takes the next free number: with three parameters they are 0, 1 and 2, and the
    // result is 3. It must be read from the parameter count before anything else is added.
    int64_t r = int64_t(params.size());
    f.vals.push_back(mir::Ty::Int());
    f.names.push_back("");
    mir::Inst c = mir::inst(r, mir::Opcode::Call, f.params);
    c.name = callee;
    b.insts.push_back(c);
    b.term = mir::return_of(r);
    f.blocks.push_back(b);
    return f;
}

// One source file with an empty line table; files and file_lines stay the same length. Functions
// keep the given order, which the entry tests use to find where the entry routine ends.
mir::Module module_of(std::vector<mir::Func> fs) {
    mir::Module m;
    m.path = "t.zyl";
    m.files = {"t.zyl"};
    m.file_lines = {{}};
    m.funcs = std::move(fs);
    return m;
}

// The code of one function of the image.
std::string func_text(const codegen::Image& img, const std::string& name) {
    // An unknown name gives empty text, so a search for an expected instruction then fails.
    const int64_t* at = img.funcs.find(name);
    if (!at) return "";
    // The end is the smallest start above this one, whatever order the keys come in. With starts
    // 0, 64 and 160, the function at 64 ends at 160; the last one runs to the end of the code.
    size_t end = img.code.size();
    for (const auto& k : img.funcs.keys()) {
        int64_t o = *img.funcs.find(k);
        if (o > *at && size_t(o) < end) end = size_t(o);
    }
    return disassemble(img.code, size_t(*at), end);
}

TEST(WinGen, EntryWithoutRuntime) {
    if (!have_llvm_mc()) GTEST_SKIP() << "llvm-mc is not installed (package llvm)";
    auto img = generate_windows(win_sample(), mir::OptSwitches{});
    ASSERT_TRUE(img.ok()) << img.error().message;
    EXPECT_EQ(img->entry, 0);
    // The entry routine lies in front of main, so main's offset is its end. Its 56 bytes hold the
    // 32-byte shadow area and the words at 40 and 48, and bring the stack, 8 off a 16-byte
    // boundary at entry, back to alignment for the calls. Call targets read as 0 because
    // relocations are not applied yet.
    EXPECT_EQ(disassemble(img->code, 0, size_t(*img->funcs.find("main"))),
              "xor rbp, rbp\n"
              "mov qword ptr gs:[40], 0\n"
              "sub rsp, 56\n"
              "xor rax, rax\n"
              "mov qword ptr [rsp + 40], rax\n"
              "mov qword ptr [rsp + 48], rax\n"
              "call 0\n"
              "mov rcx, rax\n"
              "call qword ptr [rip]\n"
              "ud2\n");
    // The entry calls main, then ExitProcess: the first import.
    ASSERT_GE(img->relocs.size(), 2u);
    EXPECT_EQ(img->relocs[0].sym, "main");
    EXPECT_EQ(img->relocs[1].sym, "imp:ExitProcess");
    EXPECT_TRUE(img->imports.empty());
}

TEST(WinGen, EntryWithRuntime) {
    if (!have_llvm_mc()) GTEST_SKIP() << "llvm-mc is not installed (package llvm)";
    // Having rt.init and rt.exit in the module is what adds their calls around main. What these
    // bodies call does not matter here, since the text compared stops where rt.init begins.
    mir::Func init = calling("rt.init", {mir::Ty::Int(), mir::Ty::Int()}, "libsys.GetCommandLineW");
    mir::Func ex = calling("rt.exit", {mir::Ty::Int()}, "libsys.ExitProcess");
    mir::Func mn = calling("main", {}, "libsys.GetStdHandle");
    auto img = generate_windows(module_of({init, ex, mn}), mir::OptSwitches{});
    ASSERT_TRUE(img.ok()) << img.error().message;
    std::string d = disassemble(img->code, 0, size_t(*img->funcs.find("rt.init")));
    EXPECT_EQ(d,
              "xor rbp, rbp\n"
              "mov qword ptr gs:[40], 0\n"
              "sub rsp, 56\n"
              "xor rax, rax\n"
              "mov qword ptr [rsp + 40], rax\n"
              "mov qword ptr [rsp + 48], rax\n"
              "xor edi, edi\n"
              "lea rsi, [rsp + 40]\n"
              "call 0\n"
              "call 0\n"
              "xor edi, edi\n"
              "call 0\n"
              "mov rcx, rax\n"
              "call qword ptr [rip]\n"
              "ud2\n");
    // The three direct calls all read "call 0" in the text, so their order is proved by the
    // relocation symbols.
    std::vector<std::string> syms;
    for (size_t k = 0; k < 4; ++k) syms.push_back(img->relocs[k].sym);
    EXPECT_EQ(syms, (std::vector<std::string>{"rt.init", "main", "rt.exit", "imp:ExitProcess"}));
}

// Each thread's call-depth limit is a word of its thread block: a checked
// call compares with it, and the runtime reaches the block through "teb".
TEST(WinGen, ThreadLimitInTheThreadBlock) {
    if (!have_llvm_mc()) GTEST_SKIP() << "llvm-mc is not installed (package llvm)";
    mir::Func g = calling("g", {}, "libsys.GetStdHandle");
    mir::Func f = calling("main", {}, "g");
    // Index into the module's sites, filled in below; this ties the call to the "stack.depth"
    // entry.
    f.blocks[0].insts[0].site = 0;
    // The destination is the size of vals before the push that follows: main has no parameters and
    // one call result, so this is value 1.
    mir::Inst t = mir::packed(int64_t(f.vals.size()), mir::Opcode::Prim, {}, 0, 0.0, "teb", -1);
    f.vals.push_back(mir::Ty::Int());
    f.names.push_back("");
    f.blocks[0].insts.push_back(t);
    // Replaces the return made by calling, so the function's result is now the primitive's.
    f.blocks[0].term = mir::return_of(t.dst);
    mir::Module m = module_of({f, g});
    m.sites.push_back(mir::Site{"stack.depth", mir::SiteKind::Call, "g", 1, 1, "main", 0, -1});
    auto img = generate_windows(m, mir::OptSwitches{});
    ASSERT_TRUE(img.ok()) << img.error().message;
    std::string d = func_text(*img, "main");
    EXPECT_NE(d.find("cmp rsp, qword ptr gs:[40]\n"), std::string::npos) << d;
    EXPECT_NE(d.find("qword ptr gs:[48]\n"), std::string::npos) << d;
}

TEST(WinGen, SystemCallRoomAndArguments) {
    if (!have_llvm_mc()) GTEST_SKIP() << "llvm-mc is not installed (package llvm)";
    using mir::Ty;
    struct Case {
        size_t n;
        const char* room;
        const char* last;
    };
    // The room is 32 bytes of shadow plus 8 for each argument past the fourth, rounded up to 16:
    // five arguments need 40 and get 48, six need exactly 48. The fifth lies at rsp + 32, the
    // sixth at rsp + 40.
    for (const Case& c : {Case{4, "sub rsp, 32\n", "mov r9, "}, Case{5, "sub rsp, 48\n", "mov qword ptr [rsp + 32], "},
                          Case{6, "sub rsp, 48\n", "mov qword ptr [rsp + 40], "}}) {
        mir::Func f = calling("main", std::vector<Ty>(c.n, Ty::Int()), "libsys.WriteFile");
        auto img = generate_windows(module_of({f}), mir::OptSwitches{});
        ASSERT_TRUE(img.ok()) << img.error().message;
        std::string d = func_text(*img, "main");
        EXPECT_NE(d.find(c.room), std::string::npos) << c.n << "\n" << d;
        // The text stops before the source operand, so the test does not depend on which register
        // holds the last argument.
        EXPECT_NE(d.find(c.last), std::string::npos) << c.n << "\n" << d;
        EXPECT_NE(d.find("call qword ptr [rip]\n"), std::string::npos) << d;
        // No depth check and no row in the call table for a system call.
        EXPECT_EQ(d.find("cmp rsp"), std::string::npos) << d;
    }
    // A float second argument travels in xmm1, the integers by position.
    mir::Func f = calling("main", {Ty::Int(), Ty::Float(), Ty::Int()}, "libsys.Fn");
    auto img = generate_windows(module_of({f}), mir::OptSwitches{});
    ASSERT_TRUE(img.ok());
    std::string d = func_text(*img, "main");
    // Internally floats and integers are counted apart, so the parameters arrive in rdi, xmm0 and
    // rsi. The Windows convention counts positions across both kinds, which sends them to rcx,
    // xmm1 and r8.
    EXPECT_NE(d.find("xmm1, xmm0"), std::string::npos) << d;
    EXPECT_NE(d.find("mov r8, rsi"), std::string::npos) << d;
    EXPECT_NE(d.find("mov rcx, rdi"), std::string::npos) << d;
    // Position two belongs to the float, so its integer register rdx stays unwritten.
    EXPECT_EQ(d.find("mov rdx"), std::string::npos) << d;
}

TEST(WinGen, CallbacksAndKernels) {
    mir::Func cb = calling("cb#3", {mir::Ty::Int()}, "libsys.GetStdHandle");
    // The callee is a marker: if this body were compiled, a relocation to imp:Nothing would
    // appear, which the last loop rules out.
    mir::Func fill = calling("rt.fill", {mir::Ty::Int()}, "libsys.Nothing");
    mir::Func mn = calling("main", {}, "libsys.GetStdHandle");
    // main calls neither: every function gets its code.
    auto img = generate_windows(module_of({cb, fill, mn}), mir::OptSwitches::parse("dropfns"));
    ASSERT_TRUE(img.ok()) << img.error().message;
    ASSERT_TRUE(img->funcs.find("cb#3"));
    ASSERT_TRUE(img->funcs.find("cb#3.zyl"));
    int64_t adapter = *img->funcs.find("cb#3"), body = *img->funcs.find("cb#3.zyl");
    // The adapter takes the plain name and comes first, so a relocation between the two offsets
    // lies in front of the body and can be counted as the adapter's.
    EXPECT_LT(adapter, body);
    bool calls_body = false;
    for (const auto& r : img->relocs)
        if (r.at > adapter && r.at < body) calls_body = calls_body || (r.sym == "cb#3.zyl" && r.kind == "rel32");
    EXPECT_TRUE(calls_body);
    // rt.fill is the kernel, not its MIR body.
    codegen::Image k;
    ASSERT_TRUE(gen_kernel(k, "rt.fill", mir::OptSwitches{}).ok());
    int64_t at = *img->funcs.find("rt.fill");
    // Must hold before the comparison, which reads as many image bytes as the kernel has.
    ASSERT_LE(size_t(at) + k.code.size(), img->code.size());
    EXPECT_TRUE(std::equal(k.code.begin(), k.code.end(), img->code.begin() + at));
    for (const auto& r : img->relocs) EXPECT_NE(r.sym, "imp:Nothing");
}

TEST(WinGen, LinuxOnlyPrimitivesStopAtUd2) {
    if (!have_llvm_mc()) GTEST_SKIP() << "llvm-mc is not installed (package llvm)";
    mir::Func f = calling("main", {mir::Ty::Int(), mir::Ty::Int()}, "libsys._write");
    // The "libsys." call of a macOS symbol, then a system call primitive.
    mir::Inst sc = mir::packed(int64_t(f.vals.size()), mir::Opcode::Prim, {0, 1}, 0, 0.0, "syscall", -1);
    f.vals.push_back(mir::Ty::Int());
    f.names.push_back("");
    f.blocks[0].insts.push_back(sc);
    f.blocks[0].term = mir::return_of(sc.dst);
    auto img = generate_windows(module_of({f}), mir::OptSwitches{});
    // Generation itself succeeds; the unsupported operations turn into trapping instructions in
    // the code.
    ASSERT_TRUE(img.ok()) << img.error().message;
    std::string d = func_text(*img, "main");
    EXPECT_EQ(d.find("syscall"), std::string::npos) << d;
    EXPECT_EQ(d.find("call qword ptr [rip]"), std::string::npos) << d;
    size_t first = d.find("ud2\n");
    ASSERT_NE(first, std::string::npos) << d;
    // Searching from one past the first match demands a second ud2, one for each of the two
    // operations.
    EXPECT_NE(d.find("ud2\n", first + 1), std::string::npos) << d;
}

}  // namespace

}  // namespace win_gen_cases
