/*
 * Turns a code image into the bytes of a runnable ELF file. Both forms fix their offsets first,
 * have lay_out link the code for the addresses that follow, and only then write front to back:
 * headers, any loader tables, code, data, and last the symbol and section tables. Code and data
 * load at BASE plus their file offset, while the zeroed globals start on a 64 KiB boundary and
 * take no file bytes. Writing faults stick in the shared Out and are checked once at the end; a
 * linking fault returns before anything is written.
 */
#include "obj/elf.hpp"

#include <algorithm>
#include <string>

#include "obj/link.hpp"

namespace zyl::obj {

using codegen::Bytes;
using codegen::Fault;

static const int64_t PT_GNU_STACK = 0x6474E551;

static int64_t code_align(int machine) { return machine == 62 ? 64 : 16; }

// Only ever grows the file: at n or past it nothing happens, so the offsets computed beforehand
// must agree exactly with the sizes written.
static void pad_to(Out& out, int64_t n) {
    while (out.size() < n) out.bytes.push_back(0);
}

static void append(Out& out, const Bytes& b) { out.bytes.insert(out.bytes.end(), b.begin(), b.end()); }

// A piece built on its own brings its fault along.
static void append(Out& out, const Out& piece) {
    if (piece.fault) out.fail(piece.fault->message);
    append(out, piece.bytes);
}

// The closing zero byte belongs to the entry, so a string takes its length plus one.
static void append_text(Out& out, const std::string& s) {
    out.bytes.insert(out.bytes.end(), s.begin(), s.end());
    out.bytes.push_back(0);
}

// Writes exactly 64 bytes and must come first in out, because symbols_with patches fields at fixed
// offsets from the start of the file. phnum has to equal the number of program headers the caller
// then writes.
void header_n(Out& out, int machine, int64_t entry, int phnum) {
    out.bytes.insert(out.bytes.end(), {0x7F, 'E', 'L', 'F', 2, 1, 1, 0});
    put(out, 0, 8);
    put(out, 2, 2);        // executable
    put(out, machine, 2);
    put(out, 1, 4);
    put(out, entry, 8);
    put(out, 64, 8);       // program headers follow the header
    put(out, 0, 8);        // section headers: patched by symbols()
    put(out, 0, 4);
    put(out, 64, 2);
    put(out, 56, 2);
    put(out, phnum, 2);
    put(out, 64, 2);
    put(out, 0, 2);
    put(out, 0, 2);
}

void header(Out& out, int machine, int64_t entry) { header_n(out, machine, entry, 2); }

// One entry is 56 bytes, the size the ELF header announces and the layout sums multiply by phnum.
// addr fills both the virtual and the physical address field.
void program_header(Out& out, int64_t type, int64_t flags, int64_t offset, int64_t addr, int64_t filesz,
                    int64_t memsz, int64_t align) {
    put(out, type, 4);
    put(out, flags, 4);
    put(out, offset, 8);
    put(out, addr, 8);
    put(out, addr, 8);
    put(out, filesz, 8);
    put(out, memsz, 8);
    put(out, align, 8);
}

// A loadable segment. Offset and addr must agree modulo the alignment; the callers here pass
// offset 0 with a multiple of 0x10000, which also suits kernels with 64 KiB pages.
void segment(Out& out, int64_t flags, int64_t offset, int64_t addr, int64_t filesz, int64_t memsz) {
    program_header(out, 1, flags, offset, addr, filesz, memsz, 0x10000);
}

// Profilers (valgrind's callgrind, perf) read a file's symbols only once they
// have seen both an executable and a writable mapping of it; the globals are
// zero-filled memory and map nothing, so the file's first bytes are mapped once
// more, writable, past the globals. They cost a page of address space and no
// byte of the file.
static void tools_segment(Out& out, int64_t globals_end) {
    segment(out, 6, 0, align_up(globals_end, 0x10000), 64, 64);
}

// The checks come before the first write, so a refused patch leaves the bytes as they were. Bits
// of v above the n bytes are dropped.
void patch(Out& out, int64_t at, int64_t v, int n) {
    if (n < 0 || n > 8) return out.fail("field of " + std::to_string(n) + " bytes: a field holds 0 to 8 bytes");
    if (at < 0 || at + n > out.size())
        return out.fail("patch of " + std::to_string(n) + " bytes at " + std::to_string(at) + " lies outside the " +
                        std::to_string(out.size()) + " bytes written");
    for (int i = 0; i < n; i++) out.bytes[size_t(at + i)] = uint8_t((uint64_t(v) >> (8 * i)) & 255);
}

static void section_header(Out& out, int64_t name, int64_t type, int64_t flags, int64_t addr, int64_t offset,
                           int64_t size, int64_t link_to, int64_t info, int64_t align, int64_t entsize) {
    put(out, name, 4);
    put(out, type, 4);
    put(out, flags, 8);
    put(out, addr, 8);
    put(out, offset, 8);
    put(out, size, 8);
    put(out, link_to, 4);
    put(out, info, 4);
    put(out, align, 8);
    put(out, entsize, 8);
}

namespace {

// A section header beyond the five that every file has.
struct Extra {
    std::string name;
    int64_t type, flags, addr, offset, size, link_to, align, entsize;
};

// Extras take section numbers from 5 on, in list order. elf_dynamic relies on this: its .dynamic,
// number 5, links to .dynstr as number 6.
void symbols_with(Out& out, const codegen::Image& img, int64_t code_addr, int64_t code_off,
                  const std::vector<Extra>& extras) {
    // A function's size is the distance to the next start, hence the sort by offset: starts 0 and
    // 40 in 100 bytes of code give sizes 40 and 60. Of two names for one offset, the earlier gets
    // size 0.
    std::vector<std::pair<std::string, int64_t>> names(img.funcs.begin(), img.funcs.end());
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

    // Offset 0 of a string table is the empty name, so the first function name lands at 1.
    Out strtab{Bytes{0}, std::nullopt};
    std::vector<int64_t> name_at;
    for (const auto& n : names) {
        name_at.push_back(strtab.size());
        append_text(strtab, n.first);
    }
    // ELF reserves symbol 0 as an all-zero entry. It is the only local symbol here, which is why
    // the .symtab header gives 1 as the first global one.
    Out syms{Bytes(24, 0), std::nullopt};
    int64_t code_len = int64_t(img.code.size());
    for (size_t i = 0; i < names.size(); i++) {
        int64_t off = names[i].second;
        int64_t next = i + 1 < names.size() ? names[i + 1].second : code_len;
        put(syms, name_at[i], 4);
        put(syms, 0x12, 1);  // global function
        put(syms, 0, 1);
        put(syms, 1, 2);     // .text
        put(syms, code_addr + off, 8);
        put(syms, next - off, 8);
    }
    // Name offsets 1, 7, 15, 23; 33 bytes in all without extras.
    Out shstr{Bytes{0}, std::nullopt};
    for (const char* n : {".text", ".symtab", ".strtab", ".shstrtab"}) append_text(shstr, n);
    std::vector<int64_t> extra_name;
    for (const Extra& e : extras) {
        extra_name.push_back(shstr.size());
        append_text(shstr, e.name);
    }

    pad_to(out, align_up(out.size(), 8));
    int64_t sym_off = out.size();
    append(out, syms);
    int64_t str_off = out.size();
    append(out, strtab);
    int64_t shstr_off = out.size();
    append(out, shstr);
    pad_to(out, align_up(out.size(), 8));
    int64_t sh_off = out.size();
    section_header(out, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    section_header(out, 1, 1, 6, code_addr, code_off, code_len, 0, 0, 16, 0);
    section_header(out, 7, 2, 0, 0, sym_off, syms.size(), 3, 1, 8, 24);
    section_header(out, 15, 3, 0, 0, str_off, strtab.size(), 0, 0, 1, 0);
    section_header(out, 23, 3, 0, 0, shstr_off, shstr.size(), 0, 0, 1, 0);
    for (size_t i = 0; i < extras.size(); i++) {
        const Extra& e = extras[i];
        section_header(out, extra_name[i], e.type, e.flags, e.addr, e.offset, e.size, e.link_to, 0, e.align,
                       e.entsize);
    }
    // The table's place and length are known only now. With two extras the count is 7; the section
    // names are in section 4.
    patch(out, 40, sh_off, 8);
    patch(out, 58, 64, 2);
    patch(out, 60, 5 + int64_t(extras.size()), 2);
    patch(out, 62, 4, 2);
}

}  // namespace

void symbols(Out& out, const codegen::Image& img, int64_t code_addr, int64_t code_off) {
    symbols_with(out, img, code_addr, code_off, {});
}

namespace {

// Where code, data and the zeroed globals go once the headers end at
// `headers_end`, and the code linked for those places.
struct Body {
    // The first three are offsets from the start of the file; bss is a load address.
    int64_t code_off = 0;
    int64_t data_off = 0;
    int64_t end = 0;
    int64_t bss = 0;
    Bytes code;
};

// Linking patches the code in place without resizing it, so its unlinked size is enough to place
// everything. Four program headers end at 288, which puts x86-64 code at 320 and AArch64 code at
// 288.
Result<Body, Fault> lay_out(const codegen::Image& img, int machine, int64_t headers_end) {
    Body b;
    b.code_off = align_up(headers_end, code_align(machine));
    b.data_off = align_up(b.code_off + int64_t(img.code.size()), 16);
    b.end = b.data_off + int64_t(img.data.size());
    // Rounding up keeps the writable globals off the pages of the executable segment: an end at
    // 0x400123 gives 0x410000.
    b.bss = align_up(BASE + b.end, 0x10000);
    auto code = link(img, BASE + b.code_off, BASE + b.data_off, b.bss);
    if (!code.ok()) return err(code.error());
    b.code = std::move(*code);
    return b;
}

void put_body(Out& out, const codegen::Image& img, const Body& b) {
    pad_to(out, b.code_off);
    append(out, b.code);
    pad_to(out, b.data_off);
    append(out, img.data);
}

}  // namespace

Result<Bytes, Fault> elf(const codegen::Image& img, int machine) {
    if (!img.imports.empty()) return elf_dynamic(img, machine);
    // Code, globals, a non-executable stack and the profilers' mapping.
    const int phnum = 4;
    auto body = lay_out(img, machine, 64 + 56 * phnum);
    if (!body.ok()) return err(body.error());
    const Body& b = *body;

    Out out;
    header_n(out, machine, BASE + b.code_off + img.entry, phnum);
    // Headers, code and data share one readable and executable mapping, so img.data cannot be
    // written at run time.
    segment(out, 5, 0, BASE, b.end, b.end);
    // A file size of 0 makes the whole range zero-filled memory, 8 bytes for each global.
    segment(out, 6, 0, b.bss, 0, 8 * img.globals);
    program_header(out, PT_GNU_STACK, 6, 0, 0, 0, 0, 16);
    tools_segment(out, b.bss + 8 * img.globals);
    put_body(out, img, b);
    symbols(out, img, BASE + b.code_off, b.code_off);
    if (out.fault) return err(*out.fault);
    return std::move(out.bytes);
}

// The tables for the dynamic loader sit between the program headers and the code, inside the first
// loadable segment, because the loader reads them from memory.
Result<Bytes, Fault> elf_dynamic(const codegen::Image& img, int machine) {
    int64_t n = int64_t(img.imports.size());
    std::string interp = machine == 183 ? "/lib/ld-linux-aarch64.so.1" : "/lib64/ld-linux-x86-64.so.2";
    int64_t glob_dat = machine == 183 ? 0x401 : 6;

    const int phnum = 7;
    int64_t interp_off = 0x40 + 56 * phnum;
    int64_t hash_off = align_up(interp_off + int64_t(interp.size()) + 1, 8);
    // The hash table's words are two counts, one bucket and a chain word for each of the n + 1
    // symbols.
    int64_t dynsym_off = align_up(hash_off + 4 * (3 + n + 1), 8);
    int64_t dynstr_off = dynsym_off + 24 * (n + 1);
    Out dynstr{Bytes{0}, std::nullopt};
    // The library name has to go in first: the dynamic entry {1, 1} finds it at offset 1. The
    // first import name then starts at 11.
    append_text(dynstr, std::string("libc.so.") + "6");
    std::vector<int64_t> name_at;
    for (const auto& name : img.imports) {
        name_at.push_back(dynstr.size());
        append_text(dynstr, name);
    }
    int64_t rela_off = align_up(dynstr_off + dynstr.size(), 8);
    int64_t dyn_off = rela_off + 24 * n;
    // 0xB0 is the size of the dynamic table, 11 entries of 16 bytes. A change to its length must
    // be made here, in its program header and in its section header too.
    auto body = lay_out(img, machine, dyn_off + 0xB0);
    if (!body.ok()) return err(body.error());
    const Body& b = *body;
    const int64_t code_off = b.code_off, end = b.end, bss = b.bss;

    Out out;
    header_n(out, machine, BASE + code_off + img.entry, phnum);
    // ELF wants this entry and the interpreter's ahead of the loadable segments.
    program_header(out, 6, 4, 0x40, BASE + 0x40, 56 * phnum, 56 * phnum, 8);
    int64_t interp_size = int64_t(interp.size()) + 1;
    program_header(out, 3, 4, interp_off, BASE + interp_off, interp_size, interp_size, 1);
    segment(out, 5, 0, BASE, end, end);
    segment(out, 6, 0, bss, 0, 8 * (img.globals + n));
    program_header(out, 2, 4, dyn_off, BASE + dyn_off, 0xB0, 0xB0, 8);
    program_header(out, PT_GNU_STACK, 6, 0, 0, 0, 0, 16);
    tools_segment(out, bss + 8 * (img.globals + n));
    pad_to(out, interp_off);
    append_text(out, interp);

    // One empty bucket: nothing is ever looked up by name in this file.
    pad_to(out, hash_off);
    put(out, 1, 4);
    put(out, n + 1, 4);
    put(out, 0, 4);
    for (int64_t i = 0; i < n + 1; i++) put(out, 0, 4);

    pad_to(out, dynsym_off);
    out.bytes.insert(out.bytes.end(), 24, 0);
    for (int64_t k = 0; k < n; k++) {
        put(out, name_at[size_t(k)], 4);
        // Being weak, a name the loader cannot find leaves its slot zero instead of stopping the
        // program from starting.
        put(out, 0x22, 1);  // weak function
        put(out, 0, 1);
        put(out, 0, 2);
        put(out, 0, 8);
        put(out, 0, 8);
    }
    pad_to(out, dynstr_off);
    append(out, dynstr);

    pad_to(out, rela_off);
    for (int64_t k = 0; k < n; k++) {
        // The slot must be the one address() gives for the same import: with 3 globals, import 1
        // lies at bss + 32.
        put(out, bss + 8 * (img.globals + k), 8);
        // The symbol number goes in the high half, counted from 1 past the reserved entry; import
        // 0 on x86-64 gives 0x100000006.
        put(out, ((k + 1) << 32) + glob_dat, 8);
        put(out, 0, 8);
    }

    const int64_t dynamic[11][2] = {
        {1, 1},
        {4, BASE + hash_off},
        {5, BASE + dynstr_off},
        {6, BASE + dynsym_off},
        {10, dynstr.size()},
        {11, 24},
        {7, BASE + rela_off},
        {8, 24 * n},
        {9, 24},
        {0x18, 0},
        {0, 0},
    };
    for (const auto& e : dynamic) {
        put(out, e[0], 8);
        put(out, e[1], 8);
    }
    put_body(out, img, b);
    // Tools such as readelf expect the dynamic segment to have a section.
    symbols_with(out, img, BASE + code_off, code_off,
                 {{".dynamic", 6, 2, BASE + dyn_off, dyn_off, 0xB0, 6, 8, 16},
                  {".dynstr", 3, 2, BASE + dynstr_off, dynstr_off, dynstr.size(), 0, 1, 0}});
    if (out.fault) return err(*out.fault);
    return std::move(out.bytes);
}

}  // namespace zyl::obj
