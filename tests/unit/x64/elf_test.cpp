// The ELF writer: layout numbers, and hand-assembled programs that the
// system actually loads and runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/sys.hpp"
#include "obj/elf.hpp"
#include "obj/link.hpp"
#include "x64/asm.hpp"
#include "temp_dir.hpp"

using namespace zyl;
using namespace zyl::x64;
using codegen::Bytes;
using codegen::Image;

namespace {

// Builds the value from little-endian bytes: {2, 1} read with n = 2 gives 0x0102. Each byte is
// widened to int64_t before the shift, since a plain int could not hold the bytes from the fifth
// on. n may be at most 8, and at + n must stay within b.
int64_t u(const Bytes& b, int64_t at, int n) {
    int64_t v = 0;
    for (int i = 0; i < n; i++) v |= int64_t(b[size_t(at + i)]) << (8 * i);
    return v;
}

// Field of program header k.
int64_t ph(const Bytes& f, int k, int field_at, int n) { return u(f, 64 + 56 * k + field_at, n); }

// Appends an assembled routine to the image under a name.
void add_func(Image& img, const std::string& name, Asm& a) {
    // Label displacements have to be final before the bytes are copied. A failed ASSERT leaves
    // this helper alone, so the calling test goes on with an image that lacks the routine.
    ASSERT_TRUE(a.resolve_labels().ok());
    int64_t base = int64_t(img.code.size());
    img.funcs.set(name, base);
    img.code.insert(img.code.end(), a.code.begin(), a.code.end());
    // Fixup offsets count from the start of the routine, relocations from the start of the image's
    // code: a fixup at 3 in a routine appended after 20 bytes becomes 23.
    for (const Fixup& f : a.fixups) img.relocs.push_back({base + f.at, "rel32", f.sym, f.tail});
}

// The argument is loaded as an immediate, so it is a status value and not a register number. Linux
// system call 60 ends the process, so no code is needed after it.
void exit_with(Asm& a, int reg_or_status) {
    a.mov_ri(RDI, reg_or_status);
    a.mov_ri(RAX, 60);
    a.syscall();
}

// A name of its own, made before it is written: test binaries running side
// by side must not meet.
std::string temp_path(const std::string& name) {
    std::string p = zyl::test_support::temp_base() + "/zyl-elf-XXXXXX-" + name;
    // mkstemps fills in the X's in place and needs the length of what follows them: the name plus
    // its dash. The descriptor is closed at once because Linux refuses to execute a file that is
    // open for writing.
    int fd = ::mkstemps(p.data(), int(name.size()) + 1);
    EXPECT_GE(fd, 0) << p;
    if (fd >= 0) ::close(fd);
    return p;
}

// If the program could not be started, run stays a default Output; dynamic is then still filled
// when readelf works.
struct Ran {
    proc::Output run;
    std::string dynamic;  // readelf's listing of the dynamic section, if readelf is there
};

// Writes the file, runs it, and has readelf look it over.
Ran run_file(const std::string& name, const Bytes& bytes) {
    std::string p = temp_path(name);
    EXPECT_TRUE(fs::write_bytes(p, std::string(bytes.begin(), bytes.end())).ok());
    // mkstemps creates the file without execute permission, so the mode must be set before the
    // run.
    EXPECT_TRUE(fs::set_mode(p, 0755).ok());
    auto r = proc::run(p, {});
    EXPECT_TRUE(r.ok()) << p;
    Ran out{r.ok() ? *r : proc::Output{}, ""};
    if (proc::run("readelf", {"--version"}).ok()) {
        auto re = proc::run("readelf", {"-hlS", "-W", p});
        // Text on stderr counts as a failure too, since readelf can complain about a malformed
        // file there.
        EXPECT_TRUE(re.ok() && re->status == 0 && re->err.empty()) << (re.ok() ? re->err : "readelf failed");
        auto dyn = proc::run("readelf", {"-d", "-W", p});
        if (dyn.ok()) out.dynamic = dyn->out;
    }
    (void)fs::remove(p);
    return out;
}

Image exit42() {
    Image img;
    Asm a = new_asm();
    exit_with(a, 42);
    add_func(img, "start", a);
    return img;
}

}  // namespace

// Profilers read the symbols once they see a writable mapping of the file: a
// few of its bytes, past the globals, 64 KiB aligned like the file offset 0.
static void tools_mapping(const Bytes& f, int k, int64_t globals_end) {
    // Type 1 is a loadable segment and flags 6 mean readable and writable. Equal sizes in file and
    // memory leave no zero-filled tail.
    EXPECT_EQ(ph(f, k, 0, 4), 1);
    EXPECT_EQ(ph(f, k, 4, 4), 6);
    EXPECT_EQ(ph(f, k, 8, 8), 0);
    int64_t at = ph(f, k, 16, 8);
    EXPECT_GE(at, globals_end);
    EXPECT_EQ(at % 0x10000, 0);
    EXPECT_GT(ph(f, k, 32, 8), 0);
    EXPECT_EQ(ph(f, k, 32, 8), ph(f, k, 40, 8));
}

TEST(Elf, StaticLayout) {
    // Four program headers end at 64 + 4 * 56 = 288. Machine 62 rounds the code up to 320, machine
    // 183 leaves it at 288. Data starts at the next multiple of 16: 320 + 3000 = 3320 becomes
    // 3328. The globals take the next 64 KiB step after the file's end, so an end of 70330 moves
    // them to 0x20000.
    struct Case {
        int machine;
        int64_t code_bytes, data_bytes;
        int64_t code_off, data_off, end, bss;
    } cases[] = {
        {62, 16, 0, 320, 336, 336, obj::BASE + 0x10000},
        {183, 16, 0, 288, 304, 304, obj::BASE + 0x10000},
        {62, 3000, 100, 320, 3328, 3428, obj::BASE + 0x10000},
        {62, 70000, 10, 320, 70320, 70330, obj::BASE + 0x20000},
    };
    for (const Case& c : cases) {
        Image img;
        img.code.assign(size_t(c.code_bytes), 0x90);
        img.data.assign(size_t(c.data_bytes), 7);
        img.funcs.set("start", 0);
        // A nonzero entry shows that the header holds the code's address plus this offset.
        img.entry = 4;
        auto f = obj::elf(img, c.machine);
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(u(*f, 18, 2), c.machine);
        EXPECT_EQ(u(*f, 24, 8), obj::BASE + c.code_off + 4) << "entry";
        EXPECT_EQ(u(*f, 56, 2), 4) << "program headers";
        EXPECT_EQ((*f)[size_t(c.code_off)], 0x90);
        // Without data the expected byte is 0, and the offset must still lie inside the file.
        EXPECT_EQ((*f)[size_t(c.data_off)], 7 * (c.data_bytes > 0));
        // text segment: the whole file up to the end of the data
        EXPECT_EQ(ph(*f, 0, 0, 4), 1);
        EXPECT_EQ(ph(*f, 0, 4, 4), 5);
        EXPECT_EQ(ph(*f, 0, 32, 8), c.end);
        // global words: zero-filled, writable
        EXPECT_EQ(ph(*f, 1, 4, 4), 6);
        EXPECT_EQ(ph(*f, 1, 16, 8), c.bss);
        // No bytes in the file but 576 in memory: the loader supplies the zeros.
        EXPECT_EQ(ph(*f, 1, 32, 8), 0);
        EXPECT_EQ(ph(*f, 1, 40, 8), 8 * 72);
        // a stack that is not executable
        EXPECT_EQ(ph(*f, 2, 0, 4), 0x6474E551);
        EXPECT_EQ(ph(*f, 2, 4, 4), 6);
        tools_mapping(*f, 3, c.bss + 8 * 72);
    }
}

TEST(Elf, DynamicLayout) {
    // Seven program headers end at 64 + 7 * 56 = 456 = 0x1C8, which is where the interpreter path
    // begins. Its 28 bytes include the closing NUL.
    Image img = exit42();
    img.imports = {"dlopen", "dlsym"};
    auto f = obj::elf(img, 62);
    ASSERT_TRUE(f.ok());
    const Bytes& b = *f;
    EXPECT_EQ(u(b, 56, 2), 7);
    EXPECT_EQ(ph(b, 0, 32, 8), 7 * 56);  // the program headers' own entry
    EXPECT_EQ(ph(b, 1, 0, 4), 3);        // interpreter
    EXPECT_EQ(ph(b, 1, 8, 8), 0x1C8);
    std::string interp(b.begin() + 0x1C8, b.begin() + 0x1C8 + 28);
    EXPECT_EQ(interp, std::string("/lib64/ld-linux-x86-64.so.2") + '\0');
    int64_t bss = ph(b, 3, 16, 8);
    // Each import adds one 8-byte slot behind the 72 global words, so the two slots sit at bss +
    // 576 and bss + 584.
    EXPECT_EQ(ph(b, 3, 40, 8), 8 * (72 + 2));
    int64_t dyn_off = ph(b, 4, 8, 8);
    EXPECT_EQ(ph(b, 4, 0, 4), 2);
    EXPECT_EQ(ph(b, 5, 0, 4), 0x6474E551);
    tools_mapping(b, 6, bss + 8 * (72 + 2));
    // dynamic entries: tag, value
    auto tag = [&](int i) { return u(b, dyn_off + 16 * i, 8); };
    auto val = [&](int i) { return u(b, dyn_off + 16 * i + 8, 8); };
    std::vector<int64_t> tags;
    for (int i = 0; i < 11; i++) tags.push_back(tag(i));
    // The order is needed library, hash, string table, symbol table, their sizes, relocations with
    // their sizes, bind now, and the closing null. Eleven entries of 16 bytes make the 0xB0 used
    // below.
    EXPECT_EQ(tags, (std::vector<int64_t>{1, 4, 5, 6, 10, 11, 7, 8, 9, 0x18, 0}));
    EXPECT_EQ(val(0), 1);
    int64_t dynstr = val(2) - obj::BASE;
    // The explicit length 11 keeps the NULs at both ends, and value 1 of the first entry points
    // just past the leading one.
    EXPECT_EQ(std::string(b.begin() + dynstr, b.begin() + dynstr + 11), std::string("\0libc.so.6\0", 11));
    int64_t rela = val(6) - obj::BASE;
    EXPECT_EQ(val(7), 48);
    EXPECT_EQ(u(b, rela, 8), bss + 576);
    // The upper half of the word is the dynamic symbol's index, the lower half relocation type 6,
    // which stores the symbol's address in the slot. Two such 24-byte entries make 48.
    EXPECT_EQ(u(b, rela + 8, 8), (int64_t(1) << 32) + 6);
    EXPECT_EQ(u(b, rela + 24, 8), bss + 584);
    EXPECT_EQ(u(b, rela + 32, 8), (int64_t(2) << 32) + 6);
    EXPECT_EQ(obj::align_up(dyn_off + 0xB0, 64), u(b, 24, 8) - obj::BASE) << "code follows the dynamic section";
}

TEST(Elf, SymbolTableAndSections) {
    Image img;
    img.code.assign(100, 0xCC);
    img.funcs.set("b", 40);
    img.funcs.set("a", 0);
    img.funcs.set("trace.tab", 96);
    img.funcs.set("alias", 40);
    auto f = obj::elf(img, 62);
    ASSERT_TRUE(f.ok());
    const Bytes& b = *f;
    int64_t sh = u(b, 40, 8);
    EXPECT_EQ(u(b, 58, 2), 64);
    EXPECT_EQ(u(b, 60, 2), 5);
    EXPECT_EQ(u(b, 62, 2), 4);
    // The five section headers are the last thing in the file.
    EXPECT_EQ(int64_t(b.size()), sh + 5 * 64);
    auto sec = [&](int k, int at, int n) { return u(b, sh + 64 * k + at, n); };
    EXPECT_EQ(sec(1, 4, 4), 1);
    EXPECT_EQ(sec(1, 16, 8), obj::BASE + 320);
    EXPECT_EQ(sec(1, 32, 8), 100);
    EXPECT_EQ(sec(4, 32, 8), 33) << "section names";
    int64_t syms = sec(2, 24, 8), strs = sec(3, 24, 8);
    // Four named symbols follow the mandatory null entry, hence five entries of 24 bytes and the i
    // + 1 below.
    ASSERT_EQ(sec(2, 32, 8), 24 * 5);
    // sorted by offset, ties in insertion order; sizes reach the next symbol
    struct Want {
        const char* name;
        int64_t off, size;
    } want[] = {{"a", 0, 40}, {"b", 40, 0}, {"alias", 40, 56}, {"trace.tab", 96, 4}};
    for (int i = 0; i < 4; i++) {
        int64_t e = syms + 24 * (i + 1);
        std::string name(reinterpret_cast<const char*>(&b[size_t(strs + u(b, e, 4))]));
        EXPECT_EQ(name, want[i].name);
        // 0x12 is a global symbol of type function.
        EXPECT_EQ(u(b, e + 4, 1), 0x12);
        EXPECT_EQ(u(b, e + 6, 2), 1);
        EXPECT_EQ(u(b, e + 8, 8), obj::BASE + 320 + want[i].off) << want[i].name;
        EXPECT_EQ(u(b, e + 16, 8), want[i].size) << want[i].name;
    }
}

TEST(Elf, UnresolvedSymbolStopsTheWriter) {
    Image img = exit42();
    // Offset 1 lies within the routine's code, so the unknown name is what stops the writer.
    img.relocs.push_back({1, "rel32", "missing", 0});
    auto f = obj::elf(img, 62);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.error().message, "no function missing");
}

TEST(Elf, PatchOutsideTheBytesIsAFault) {
    obj::Out out;
    obj::put(out, 0, 8);
    obj::patch(out, 4, 0x0102, 2);
    EXPECT_FALSE(out.fault);
    EXPECT_EQ(out.bytes, (Bytes{0, 0, 0, 0, 2, 1, 0, 0}));
    // Bytes 6 to 9 would pass the end at 8, so the patch is refused whole, not cut short.
    obj::patch(out, 6, 0x0102, 4);
    ASSERT_TRUE(out.fault.has_value());
    EXPECT_EQ(out.fault->to_str(), "internal error: patch of 4 bytes at 6 lies outside the 8 bytes written");
    EXPECT_EQ(out.bytes, (Bytes{0, 0, 0, 0, 2, 1, 0, 0}));
    obj::Out wide;
    obj::put(wide, 0, 8);
    // This patch is both too wide and out of bounds; the width is what gets reported.
    obj::patch(wide, 0, 1, 12);
    ASSERT_TRUE(wide.fault.has_value());
    EXPECT_EQ(wide.fault->message, "field of 12 bytes: a field holds 0 to 8 bytes");
}

TEST(ElfRun, StaticProgramsRun) {
    {
        auto out = run_file("exit42", *obj::elf(exit42(), 62));
        EXPECT_EQ(out.run.status, 42);
    }
    // write(1, "hi\n", 3) from the data, the status through a global word
    // and a call to a second function.
    Image img;
    // The leading x puts the text at offset 1, so ignoring the symbol's offset would change the
    // output.
    img.data = {'x', 'h', 'i', '\n'};
    img.data_syms.set("d:hi", 1);
    Asm a = new_asm();
    a.window = 32;
    // The callee is appended after start, so this call is resolved across routines. It must come
    // before the load of the status word below.
    a.call_sym("set_status");
    a.mov_ri(RAX, 1);
    a.mov_ri(RDI, 1);
    a.lea(RSI, at_sym("d:hi", 0));
    a.mov_ri(RDX, 3);
    a.syscall();
    a.mov_rm(RDI, at_sym("globals", 16));
    a.mov_ri(RAX, 60);
    a.syscall();
    add_func(img, "start", a);
    Asm s = new_asm();
    s.mov_mi32(at_sym("globals", 16), 7);
    s.ret();
    add_func(img, "set_status", s);
    auto f = obj::elf(img, 62);
    ASSERT_TRUE(f.ok());
    auto out = run_file("hi", *f);
    EXPECT_EQ(out.run.out, "hi\n");
    EXPECT_EQ(out.run.status, 7);
}

// The dynamic loader fills the import slots from the C library.
TEST(ElfRun, DynamicProgramGetsItsImports) {
    Image img;
    img.imports = {"dlopen", "dlsym"};
    Asm a = new_asm();
    auto missing = a.new_label();
    // A slot that is still zero leads to status 3. The functions are not called, just their
    // addresses tested.
    a.mov_rm(RAX, at_sym("imp:dlsym", 0));
    a.test_rr(RAX, RAX);
    a.jcc(CC_E, missing);
    a.mov_rm(RAX, at_sym("imp:dlopen", 0));
    a.test_rr(RAX, RAX);
    a.jcc(CC_E, missing);
    exit_with(a, 42);
    a.bind(missing);
    exit_with(a, 3);
    add_func(img, "start", a);
    auto f = obj::elf(img, 62);
    ASSERT_TRUE(f.ok());
    auto out = run_file("dyn", *f);
    EXPECT_EQ(out.run.status, 42);
    if (!out.dynamic.empty()) {
        EXPECT_NE(out.dynamic.find("(NEEDED)             Shared library: [libc.so.6]"), std::string::npos) << out.dynamic;
    }
}
