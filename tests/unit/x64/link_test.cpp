// Relocation arithmetic, symbol resolution and the byte helpers.
#include <gtest/gtest.h>

#include "codegen/image_tables.hpp"
#include "obj/link.hpp"

using namespace zyl;
using namespace zyl::obj;
using codegen::Image;
using codegen::Reloc;

namespace {

// Checks how symbols become addresses and how those addresses are written into instruction fields,
// using small images with known offsets. Tests of a single relocation patch one four-byte word,
// while the whole-image test resolves three symbols and patches a short instruction sequence.
// Failures come back as values whose messages are compared exactly. The remaining tests cover
// optional imports and the helpers that append bytes and print them as hex.
Image image_with(std::vector<uint8_t> code) {
    Image img;
    img.code = std::move(code);
    img.funcs.set("f", 0);
    img.funcs.set("g", 16);
    img.data_syms.set("d:s0", 32);
    img.imports = {"dlopen", "dlsym"};
    return img;
}

}  // namespace

// A rel32 field gets its old content plus to - (pc + 4 + tail): with to 0x1100, pc 0x1000 and tail
// 4 that is 0xF8. A b26 holds the distance in words. An adrp holds the distance in pages, its low
// two bits stored at bit 29, so 5 pages add 0x20000020. An add12 takes the low 12 bits of the
// target, shifted left by 10.
TEST(Link, Rel32AndAArch64Fields) {
    struct Case {
        const char* what;
        uint32_t initial;
        Reloc r;
        int64_t to, pc;
        uint32_t want;
    } cases[] = {
        {"next instruction", 0, {0, "rel32", "f", 0}, 0x1004, 0x1000, 0},
        {"addend -8", 0xFFFFFFF8u, {0, "rel32", "f", 0}, 0x1004, 0x1000, 0xFFFFFFF8u},
        {"tail after the field", 0, {0, "rel32", "f", 4}, 0x1100, 0x1000, 0xF8},
        {"backwards", 0, {0, "rel32", "f", 0}, 0x1000, 0x1000, 0xFFFFFFFCu},
        {"b26 to itself", 0x14000000u, {0, "b26", "f", 0}, 0x2000, 0x2000, 0x14000000u},
        {"b26 4 bytes back", 0x14000000u, {0, "b26", "f", 0}, 0x1FFC, 0x2000, 0x17FFFFFFu},
        {"adrp to the next page", 0x90000000u, {0, "adrp", "f", 0}, 0x2000, 0x1FFC, 0xB0000000u},
        {"adrp 5 pages on", 0x90000000u, {0, "adrp", "f", 0}, 0x6010, 0x1000, 0xB0000020u},
        {"add12", 0x91000000u, {0, "add12", "f", 0}, 0x12345, 0, 0x910D1400u},
    };
    for (const Case& c : cases) {
        Out out;
        // The field is filled before linking because rel32 reads its addend from there and the
        // other kinds keep the opcode bits.
        put(out, c.initial, 4);
        ASSERT_FALSE(out.fault);
        ASSERT_TRUE(link_reloc(out.bytes, c.r, c.to, c.pc).ok()) << c.what;
        EXPECT_EQ(read32(out.bytes, 0), int64_t(c.want)) << c.what;
    }
}

// The cases are an unknown kind, two distances too large for their fields, and a field that runs
// past the end: offset 2 needs bytes 2 to 5 of a four-byte buffer. The rel32 distance is
// 4294967292 because the field's own four bytes are subtracted.
TEST(Link, FaultsAreValues) {
    struct Case {
        Reloc r;
        int64_t to, pc;
        const char* message;
    } cases[] = {
        {{0, "abs64", "f", 0}, 0, 0, "unknown relocation abs64"},
        {{0, "rel32", "far", 0}, 0x100000000LL, 0, "rel32 to far is out of reach (4294967292)"},
        {{2, "rel32", "f", 0}, 0, 0, "relocation at 2 lies outside the code"},
        {{0, "b26", "f", 0}, 0x8000000, 0, "b26 to f is out of reach (134217728)"},
    };
    for (const Case& c : cases) {
        Bytes out(4, 0);
        auto r = link_reloc(out, c.r, c.to, c.pc);
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.error().message, c.message);
    }
}

// The three bases are for code, data and the globals area. Import slots follow the globals in that
// last area, eight bytes apiece, so the globals count shifts them.
TEST(Link, SymbolAddresses) {
    Image img = image_with({});
    img.globals = 0;
    struct Case {
        const char* sym;
        int64_t want;
    } cases[] = {
        {"globals", 0x30000}, {"imp:dlopen", 0x30000}, {"imp:dlsym", 0x30008}, {"d:s0", 0x2020}, {"g", 0x1010},
    };
    for (const Case& c : cases) {
        auto a = address(img, c.sym, 0x1000, 0x2000, 0x30000);
        ASSERT_TRUE(a.ok()) << c.sym;
        EXPECT_EQ(*a, c.want) << c.sym;
    }
    img.globals = 72;
    // With 72 global words in front, the second import is word 73.
    EXPECT_EQ(*address(img, "imp:dlsym", 0, 0, 0x30000), 0x30000 + 8 * 73);

    struct Bad {
        const char* sym;
        const char* message;
    } bad[] = {{"imp:puts", "no import imp:puts"}, {"d:s9", "no data d:s9"}, {"h", "no function h"}};
    for (const Bad& b : bad) {
        auto a = address(img, b.sym, 0, 0, 0);
        ASSERT_FALSE(a.ok());
        EXPECT_EQ(a.error().message, b.message);
    }
}

TEST(Link, AppliesEveryRelocation) {
    // call g; mov rax, [rip + globals + 8]; lea rdi, [rip + d:s0]
    Image img = image_with({0xE8, 0, 0, 0, 0, 0x48, 0x8B, 0x05, 8, 0, 0, 0, 0x48, 0x8D, 0x3D, 0, 0, 0, 0});
    img.relocs = {{1, "rel32", "g", 0}, {8, "rel32", "globals", 0}, {15, "rel32", "d:s0", 0}};
    auto out = link(img, 0x401000, 0x402000, 0x410000);
    ASSERT_TRUE(out.ok());
    // Target and instruction move with the same code base, so it cancels: g is at 16, the call
    // ends at 5, and the field holds 11.
    EXPECT_EQ(read32(*out, 1), 16 - 5);
    // The 8 already in the field is kept as an addend, giving 0x410008. The distance counts from
    // the end of the instruction at 0x40100C.
    EXPECT_EQ(read32(*out, 8), 0x410008 - 0x40100C);
    EXPECT_EQ(read32(*out, 15), 0x402020 - 0x401013);
    EXPECT_EQ(read32(img.code, 8), 8);  // the image itself is untouched

    // One unresolved name makes the whole link fail, even though the other three relocations are
    // fine.
    img.relocs.push_back({1, "rel32", "nowhere", 0});
    auto bad = link(img, 0x401000, 0x402000, 0x410000);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "no function nowhere");
}

// A weak reference reads an import slot only when another call made the
// import; otherwise a zero word, and the image imports nothing new (a
// program without C calls stays static).
TEST(Link, WeakImportsSettle) {
    struct Case {
        const char* what;
        std::vector<std::string> imports;
        const char* want;
    } cases[] = {
        {"imported", {"dlopen", "dlsym"}, "imp:dlsym"},
        {"only another import", {"dlopen"}, "d:zero"},
        {"no imports", {}, "d:zero"},
    };
    for (const Case& c : cases) {
        Image img;
        // Three bytes of data make alignment visible: the zero word must start at offset 8, after
        // five bytes of padding.
        img.data = {1, 2, 3};
        img.imports = c.imports;
        img.relocs = {{0, "rel32", codegen::weak_import_sym("dlsym"), 0},
                      {8, "rel32", "imp:dlopen", 0},
                      {16, "rel32", codegen::weak_import_sym("dlsym"), 0}};
        codegen::settle_weak_imports(img);
        EXPECT_EQ(img.relocs[0].sym, c.want) << c.what;
        EXPECT_EQ(img.relocs[1].sym, "imp:dlopen") << c.what;
        EXPECT_EQ(img.relocs[2].sym, c.want) << c.what;
        EXPECT_EQ(img.imports, c.imports) << c.what;
        if (std::string(c.want) == "d:zero") {
            const int64_t* at = img.data_syms.find("d:zero");
            ASSERT_TRUE(at) << c.what;
            EXPECT_EQ(*at, 8) << c.what;
            // Two weak references were redirected, yet the data grew to 16 bytes and no further,
            // so they share one word.
            EXPECT_EQ(img.data, (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << "one aligned zero word";
        } else {
            EXPECT_FALSE(img.data_syms.has("d:zero")) << c.what;
        }
    }
}

TEST(Bytes, Helpers) {
    EXPECT_EQ(align_up(0, 4096), 0);
    EXPECT_EQ(align_up(4097, 4096), 8192);
    EXPECT_EQ(align_up(176, 64), 192);
    EXPECT_EQ(signed32(0x80000000LL), -2147483648LL);
    EXPECT_EQ(signed32(0x7FFFFFFF), 0x7FFFFFFF);
    Out b;
    // The low bytes are written least significant first, so three bytes of this value are 8, 7, 6.
    // Negative values are written in two's complement, and a width of zero appends nothing.
    put(b, 0x0102030405060708LL, 3);
    put(b, -2, 8);
    put(b, 5, 0);
    EXPECT_EQ(b.bytes, (Bytes{8, 7, 6, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(b.fault);
    EXPECT_EQ(*bytes_of({0, 255, 7}), (Bytes{0, 255, 7}));
    EXPECT_EQ(bytes_of({1, 256}).error().message, "byte value 256 is outside 0..255");
}

// A field wider than a word once appended 8 bytes and went on; now it is
// an internal error that the writer returns instead of the file.
TEST(Bytes, WideFieldIsAFault) {
    Out out;
    put(out, 1, 4);
    put(out, 7, 9);
    ASSERT_TRUE(out.fault.has_value());
    EXPECT_EQ(out.fault->to_str(), "internal error: field of 9 bytes: a field holds 0 to 8 bytes");
    EXPECT_EQ(out.fault->rule, "native.build.2");
    EXPECT_EQ(out.bytes, (Bytes{1, 0, 0, 0})) << "nothing appended";
    // A second bad width must not replace the recorded fault, so the message still speaks of 9
    // bytes.
    put(out, 1, -1);
    EXPECT_EQ(out.fault->message, "field of 9 bytes: a field holds 0 to 8 bytes") << "the first fault is kept";
}

// A newline separates lines and does not end the last one: 64 bytes give no newline, 65 give one
// and 130 give two.
TEST(Hex, SixtyFourBytesPerLine) {
    EXPECT_EQ(hex({}), "");
    EXPECT_EQ(hex({0x00, 0xAB, 0x7F}), "00ab7f");
    std::string full;
    for (int i = 0; i < 64; i++) full += "5a";
    EXPECT_EQ(hex(Bytes(64, 0x5A)), full);
    EXPECT_EQ(hex(Bytes(65, 0x5A)), full + "\n5a");
    EXPECT_EQ(hex(Bytes(130, 0x5A)), full + "\n" + full + "\n5a5a");
}
