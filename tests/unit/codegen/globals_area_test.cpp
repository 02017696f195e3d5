// The globals area on every target writer: a module that names a hundred
// program slots past the runtime's words gets an area that holds them all,
// each reference a word of its own, and the data that follows the area (the
// import slots) starts past its last word.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "a64/gen.hpp"
#include "codegen/image_tables.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/ir/module_facts.hpp"
#include "codegen/traps.hpp"
#include "mir/opt/switches.hpp"
#include "obj/elf.hpp"
#include "obj/link.hpp"
#include "obj/macho.hpp"
#include "obj/pe.hpp"
#include "x64/gen.hpp"

using namespace zyl;

namespace {

constexpr int64_t SLOTS = 100;

// main stores its index into runtime words 0 and RUNTIME_WORDS - 1 and into
// SLOTS program slots after them; the entry's other calls have bodies.
mir::Module module_of_slots() {
    std::string text = "# MIR (unstable) of main.zyl\n\nfn main() int\n  b0:\n";
    int64_t v = 0;
    auto word = [&](int64_t k) {
        std::string c = "v" + std::to_string(v), g = "v" + std::to_string(v + 1), s = "v" + std::to_string(v + 2);
        text += "    " + c + " int = const " + std::to_string(k) + "\n";
        text += "    " + g + " int = prim global(" + c + ")\n";
        text += "    " + s + " int = prim store64(" + g + ", " + c + ")\n";
        v += 3;
    };
    word(0);
    word(mir::RUNTIME_WORDS - 1);
    for (int64_t k = 0; k < SLOTS; ++k) word(mir::RUNTIME_WORDS + k);
    text += "    v" + std::to_string(v) + " int = const 0\n    return v" + std::to_string(v) + "\n";
    for (const char* f : {"rt.init", "rt.exit"})
        text += std::string("\nfn ") + f + "(v0 int, v1 int) int\n  b0(v0 int, v1 int):\n    return v0\n";
    auto m = mir::read_module(text);
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
    return m.ok() ? *m : mir::Module{};
}

int64_t le(const codegen::Bytes& b, int64_t at, int n) {
    int64_t w = 0;
    for (int i = 0; i < n; i++) w |= int64_t(b.at(size_t(at + i))) << (8 * i);
    return w;
}

// The word offsets the code's references to the area name: x86-64 keeps
// each in its displacement field, AArch64 in the add after the adrp.
std::set<int64_t> offsets_named(const codegen::Image& img, bool a64) {
    std::set<int64_t> out;
    for (const codegen::Reloc& r : img.relocs) {
        if (r.sym != "globals") continue;
        if (!a64) {
            out.insert(obj::signed32(obj::read32(img.code, r.at)));
            continue;
        }
        int64_t add = obj::read32(img.code, r.at + 4);
        int64_t rd = le(img.code, r.at, 4) & 31;
        bool adds_to_it = (add & 0xFF800000) == 0x91000000 && (add & 31) == rd && ((add >> 5) & 31) == rd;
        int64_t imm = adds_to_it ? ((add >> 10) & 0xFFF) << ((add >> 22) & 1 ? 12 : 0) : 0;
        out.insert(imm);
    }
    return out;
}

struct Area {
    int64_t base = -1;   // address of word 0
    int64_t room = 0;    // bytes from base to the end of the writable area
    int64_t after = -1;  // the lowest import slot, -1 for none
};

// ELF: the writable segment, and the import slots its relocations fill.
Area elf_area(const codegen::Bytes& f) {
    Area a;
    int64_t phoff = le(f, 32, 8), phnum = le(f, 56, 2);
    int64_t rela = -1, relasz = 0;
    for (int64_t k = 0; k < phnum; k++) {
        int64_t p = phoff + 56 * k;
        // zero-filled: the writable mapping of the file's first bytes is not it
        if (le(f, p, 4) == 1 && le(f, p + 4, 4) == 6 && le(f, p + 32, 8) == 0) {
            a.base = le(f, p + 16, 8);
            a.room = le(f, p + 40, 8);
        }
        if (le(f, p, 4) == 2)
            for (int64_t d = le(f, p + 8, 8); le(f, d, 8) != 0; d += 16) {
                if (le(f, d, 8) == 7) rela = le(f, d + 8, 8) - obj::BASE;
                if (le(f, d, 8) == 8) relasz = le(f, d + 8, 8);
            }
    }
    for (int64_t r = 0; rela >= 0 && r < relasz; r += 24) {
        int64_t at = le(f, rela + r, 8);
        if (a.after < 0 || at < a.after) a.after = at;
    }
    return a;
}

// PE: .bss, the last section, holds the area; the import address tables
// lie in .idata, which must not reach into it.
Area pe_area(const codegen::Bytes& f) {
    Area a;
    int64_t pe = le(f, 0x3C, 4), n = le(f, pe + 6, 2), opt = le(f, pe + 20, 2);
    int64_t idata_end = -1;
    for (int64_t k = 0; k < n; k++) {
        int64_t s = pe + 24 + opt + 40 * k;
        std::string name(reinterpret_cast<const char*>(&f[size_t(s)]), 8);
        name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
        int64_t rva = le(f, s + 12, 4), size = le(f, s + 8, 4);
        if (name == ".bss") {
            a.base = rva;
            a.room = size;
        }
        if (name == ".idata") idata_end = rva + size;
    }
    // The slots before the area count as after it only if they overlap it.
    if (idata_end > a.base) a.after = idata_end;
    return a;
}

// Mach-O: the __bss section holds the area, then the import slots that
// the bind opcodes name by their offset in __DATA.
Area macho_area(const codegen::Bytes& f) {
    Area a;
    int64_t n = le(f, 16, 4), at = 32, data = -1, bind = -1, bind_size = 0;
    for (int64_t k = 0; k < n; k++) {
        if (le(f, at, 4) == 0x19) {
            std::string seg(reinterpret_cast<const char*>(&f[size_t(at + 8)]));
            if (seg == "__DATA") data = le(f, at + 24, 8);
            for (int64_t s = 0; s < le(f, at + 64, 4); s++) {
                int64_t sec = at + 72 + 80 * s;
                if (std::string(reinterpret_cast<const char*>(&f[size_t(sec)])) == "__bss") {
                    a.base = le(f, sec + 32, 8);
                    a.room = le(f, sec + 40, 8);
                }
            }
        }
        if (le(f, at, 4) == 0x80000022) {
            bind = le(f, at + 16, 4);
            bind_size = le(f, at + 20, 4);
        }
        at += le(f, at + 4, 4);
    }
    for (int64_t p = bind; p >= 0 && p < bind + bind_size && f.at(size_t(p)) != 0;) {
        int op = f.at(size_t(p++));
        if (op == 0x40) {
            while (f.at(size_t(p)) != 0) p++;
            p++;
        } else if (op == 0x72) {
            int64_t off = 0;
            for (int shift = 0;; shift += 7) {
                int b = f.at(size_t(p++));
                off |= int64_t(b & 127) << shift;
                if (b < 128) break;
            }
            if (a.after < 0 || data + off < a.after) a.after = data + off;
        }
    }
    return a;
}

}  // namespace

TEST(GlobalsArea, EveryWriterHoldsEveryWordApartFromWhatFollows) {
    const mir::Module m = module_of_slots();
    const int64_t words = mir::RUNTIME_WORDS + SLOTS;
    EXPECT_EQ(mir::globals_used(m), words);
    const mir::OptSwitches opts;
    struct Case {
        const char* name;
        bool a64;
        std::function<Result<codegen::Image, codegen::Fault>()> gen;
        std::function<Result<codegen::Bytes, codegen::Fault>(const codegen::Image&)> write;
        std::function<Area(const codegen::Bytes&)> area;
        int64_t imports;  // slots the image's writer puts after the area
    } cases[] = {
        {"x86_64-linux", false, [&] { return x64::generate(m, opts); },
         [](const codegen::Image& i) { return obj::elf(i, 62); }, elf_area, 0},
        {"x86_64-linux with imports", false, [&] { return x64::generate(m, opts); },
         [](const codegen::Image& i) { return obj::elf(i, 62); }, elf_area, 2},
        {"aarch64-linux with imports", true, [&] { return a64::generate(m, a64::LINUX, opts); },
         [](const codegen::Image& i) { return obj::elf(i, 183); }, elf_area, 2},
        {"x86_64-windows", false, [&] { return x64::generate_windows(m, opts); }, obj::pe_image, pe_area, 0},
        {"aarch64-windows", true, [&] { return a64::generate(m, a64::WINDOWS, opts); },
         [](const codegen::Image& i) { return obj::pe_image_for(i, obj::PE_ARM64); }, pe_area, 0},
        {"aarch64-macos with imports", true, [&] { return a64::generate(m, a64::MACOS, opts); },
         [](const codegen::Image& i) { return obj::macho(i, "slots"); }, macho_area, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto img = c.gen();
        ASSERT_TRUE(img.ok()) << img.error().message;
        EXPECT_EQ(img->globals, words);
        if (c.imports > 0) {
            codegen::import_slot(*img, "dlopen");
            codegen::import_slot(*img, "dlsym");
        }
        // Every word main names, and the entry's call-depth word, each once.
        std::set<int64_t> named = offsets_named(*img, c.a64);
        for (int64_t k : {int64_t(0), mir::RUNTIME_WORDS - 1, mir::RUNTIME_WORDS, words - 1})
            EXPECT_TRUE(named.count(8 * k)) << "word " << k;
        EXPECT_GE(named.size(), size_t(SLOTS + 2));
        for (int64_t off : named) EXPECT_LT(off, 8 * words);
        auto file = c.write(*img);
        ASSERT_TRUE(file.ok()) << file.error().message;
        Area a = c.area(*file);
        ASSERT_GE(a.base, 0);
        EXPECT_GE(a.room, 8 * (words + int64_t(img->imports.size())));
        if (c.imports > 0) {
            EXPECT_EQ(a.after, a.base + 8 * words);
        } else {
            EXPECT_LT(a.after, 0);
        }
    }
}

TEST(GlobalsArea, BackEndsRefuseAWordPastTheArea) {
    // An area sized by anything but globals_used fails the build rather
    // than let a word reach the import slots.
    const mir::Module m = module_of_slots();
    const mir::OptSwitches opts;
    const std::string says = "main: global word " + std::to_string(mir::RUNTIME_WORDS) + " lies outside the image's " +
                             std::to_string(mir::RUNTIME_WORDS) + " words";
    codegen::Image img = codegen::new_image();
    img.globals = mir::RUNTIME_WORDS;
    codegen::SiteList sites{m.sites};
    auto x = x64::gen_func(img, m, sites, m.funcs[0], false, opts);
    ASSERT_FALSE(x.ok());
    EXPECT_EQ(x.error().message, "x64: " + says);
    auto a = a64::gen_func(img, m, sites, m.funcs[0], a64::LINUX, opts);
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().message, "a64: " + says);
}
