/*
 * Turns a code image into the bytes of a signed Mach-O executable. The main path first fixes every
 * size and offset in a MachoLayout, then links the code against the resulting addresses, writes
 * the parts in file order with zero padding between them, and signs last, because the signature
 * hashes all bytes before it. The load commands are built twice: once from a partly filled layout
 * to learn their length, and once with the final values. Writers record trouble as a fault in
 * their Out, which is checked before and after signing.
 */
#include "obj/macho.hpp"

#include <algorithm>

#include "host/sys.hpp"

namespace zyl::obj {

using codegen::Bytes;
using codegen::Fault;

namespace {

const int64_t LC_SEGMENT_64 = 0x19;
const int64_t LC_SYMTAB = 0x2;
const int64_t LC_DYSYMTAB = 0xB;
const int64_t LC_LOAD_DYLIB = 0xC;
const int64_t LC_LOAD_DYLINKER = 0xE;
const int64_t LC_CODE_SIGNATURE = 0x1D;
const int64_t LC_BUILD_VERSION = 0x32;
// The top bit, 0x80000000, marks a command that dyld must understand in order to run the file.
const int64_t LC_DYLD_INFO_ONLY = 0x80000022LL;
const int64_t LC_MAIN = 0x80000028LL;

// Zero-fills up to file offset n. Without the size test, resize would silently cut off the end of
// a part that ran past its place.
void pad_to_macho(Out& out, int64_t n) {
    if (out.size() > n)
        return out.fail("Mach-O part at " + std::to_string(n) + " overlaps the " + std::to_string(out.size()) +
                        " bytes before it");
    out.bytes.resize(size_t(n), 0);
}

void add_bytes(Out& out, const Bytes& b) { out.bytes.insert(out.bytes.end(), b.begin(), b.end()); }

// Carries the fault of a separately built part over, so that the checks on the whole file see it.
void add_bytes(Out& out, const Out& piece) {
    if (piece.fault) out.fail(piece.fault->message);
    add_bytes(out, piece.bytes);
}

// A string's bytes padded with zeros, or cut, to exactly width bytes.
void text(Out& out, const std::string& s, int64_t width) {
    // A name that fills the width gets no terminating zero, which the fixed 16-byte name fields
    // permit.
    for (int64_t i = 0; i < width; i++) out.bytes.push_back(i < int64_t(s.size()) ? uint8_t(s[size_t(i)]) : 0);
}

// The command size counts the section headers that follow: 72 bytes plus 80 for each, so __TEXT
// with 2 sections gives 232. The caller must append exactly that many section() records next, or
// the loader reads the following commands at wrong places. The same protection is written as
// maximum and initial.
void segment64(Out& out, const std::string& name, int64_t addr, int64_t size, int64_t off, int64_t filesize,
               int64_t prot, int64_t sections) {
    put(out, LC_SEGMENT_64, 4);
    put(out, 72 + 80 * sections, 4);
    text(out, name, 16);
    put(out, addr, 8);
    put(out, size, 8);
    put(out, off, 8);
    put(out, filesize, 8);
    put(out, prot, 4);
    put(out, prot, 4);
    put(out, sections, 4);
    put(out, 0, 4);
}

// align is a power-of-two exponent: 2 means 4 bytes and 4 means 16.
void section(Out& out, const std::string& name, const std::string& seg, int64_t addr, int64_t size, int64_t off,
             int64_t align, int64_t flags) {
    text(out, name, 16);
    text(out, seg, 16);
    put(out, addr, 8);
    put(out, size, 8);
    put(out, off, 4);
    put(out, align, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, flags, 4);
    for (int i = 0; i < 3; i++) put(out, 0, 4);
}

// A command that carries only a name after its offset.
void dylib_name(Out& out, int64_t cmd, int64_t size, const std::string& name) {
    put(out, cmd, 4);
    put(out, size, 4);
    // The name starts after three 4-byte fields, and the offset counts from the start of the
    // command.
    put(out, 12, 4);
    // Filling the rest keeps the command exactly size bytes long: "/usr/lib/dyld" has 13
    // characters in a 20-byte field, so 7 zeros follow. The name must be shorter than the field to
    // stay terminated.
    text(out, name, size - 12);
}

struct Symbols {
    Bytes entries;
    Bytes strings;
    int64_t count = 0;
};

// Lists the functions by rising address, with functions at the same offset kept in the order of
// img.funcs. An entry takes 16 bytes and refers to its name by offset into strings.
Symbols symbol_table(const codegen::Image& img, int64_t code_addr) {
    std::vector<std::pair<std::string, int64_t>> syms;
    for (const auto& [name, off] : img.funcs) syms.emplace_back(name, off);
    std::stable_sort(syms.begin(), syms.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    Symbols s;
    // Offset 0 stands for the empty name, so the first real name starts at 1. If that name is
    // "main", the second one starts at 6.
    s.strings.push_back(0);
    Out e;
    for (const auto& [name, off] : syms) {
        put(e, int64_t(s.strings.size()), 4);
        put(e, 0x0E, 1);  // defined in a section, not external
        // Sections count from 1 across all segments, so this is __text. Placing another section
        // before it in load_commands would change the number.
        put(e, 1, 1);
        put(e, 0, 2);
        put(e, code_addr + off, 8);
        s.strings.insert(s.strings.end(), name.begin(), name.end());
        s.strings.push_back(0);
    }
    while (s.strings.size() % 8 != 0) s.strings.push_back(0);
    s.entries = std::move(e.bytes);
    s.count = int64_t(syms.size());
    return s;
}

}  // namespace

// Writes seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes
// 0xAC 0x02. Zero still writes one byte.
void uleb(Bytes& out, int64_t v) {
    // Slot offsets are never negative; a negative value is a broken layout.
    uint64_t u = v < 0 ? 0 : uint64_t(v);
    while (u >= 0x80) {
        out.push_back(uint8_t((u & 0x7F) | 0x80));
        u >>= 7;
    }
    out.push_back(uint8_t(u));
}

// Tells dyld to store the address of import k in the word that follows the global words in __DATA.
// With image_size 0x4000, 3 globals and k = 1, the segment offset is 0x4000 + 8 * 4 = 0x4020.
Bytes bind_info(const codegen::Image& img, int64_t image_size) {
    Bytes out;
    if (img.imports.empty()) return out;
    out.push_back(0x11);  // library ordinal 1: the system library
    for (size_t k = 0; k < img.imports.size(); k++) {
        out.push_back(0x40);
        const std::string& name = img.imports[k];
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        out.push_back(0x51);  // pointer
        // The index counts the segment commands from 0 in the order load_commands writes them:
        // __PAGEZERO, __TEXT, __DATA.
        out.push_back(0x72);  // segment 2, __DATA, and an offset
        uleb(out, image_size + 8 * (img.globals + int64_t(k)));
        out.push_back(0x90);
    }
    // The zero opcode ends the list, so the zeros that pad it to 8 bytes do no harm.
    out.push_back(0x00);
    while (out.size() % 8 != 0) out.push_back(0);
    return out;
}

// The extra command is LC_DYLD_INFO_ONLY. The count goes into the file header and must change
// along with the commands written by load_commands.
int64_t command_count(const MachoLayout& v) { return v.bind_size > 0 ? 12 : 11; }

// The length of the result depends only on whether bind_size is positive, since the other values
// go into fixed-width fields. That lets macho_with measure it before most of the layout is known.
Out load_commands(const MachoLayout& v) {
    Out out;
    int64_t bss = MACHO_BASE + v.text_size + v.image_size;
    segment64(out, "__PAGEZERO", 0, MACHO_BASE, 0, 0, 0, 0);
    segment64(out, "__TEXT", MACHO_BASE, v.text_size, 0, v.text_size, 5, 2);
    section(out, "__text", "__TEXT", MACHO_BASE + v.code_off, v.code_size, v.code_off, 2, 0x80000400LL);
    section(out, "__const", "__TEXT", MACHO_BASE + v.const_off, v.const_size, v.const_off, 4, 0);
    // The file supplies only image_size bytes, and the loader zero-fills the bss_size bytes after
    // them.
    segment64(out, "__DATA", MACHO_BASE + v.text_size, v.image_size + v.bss_size, v.text_size, v.image_size, 3, 1);
    section(out, "__bss", "__DATA", bss, v.bss_size, 0, 4, 1);
    segment64(out, "__LINKEDIT", bss + v.bss_size, align_up(v.link_size, MACHO_PAGE), v.link_off, v.link_size, 1, 0);
    put(out, LC_SYMTAB, 4);
    put(out, 24, 4);
    put(out, v.symoff, 4);
    put(out, v.nsyms, 4);
    put(out, v.stroff, 4);
    put(out, v.strsize, 4);
    if (v.bind_size > 0) {
        put(out, LC_DYLD_INFO_ONLY, 4);
        put(out, 48, 4);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, v.bind_off, 4);
        put(out, v.bind_size, 4);
        for (int i = 0; i < 6; i++) put(out, 0, 4);
    }
    put(out, LC_DYSYMTAB, 4);
    // 20 fields of 4 bytes. All symbols are local, so the external and undefined ranges are empty.
    put(out, 80, 4);
    put(out, 0, 4);
    put(out, v.nsyms, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, v.nsyms, 4);
    put(out, 0, 4);
    for (int i = 0; i < 12; i++) put(out, 0, 4);
    dylib_name(out, LC_LOAD_DYLINKER, 32, "/usr/lib/dyld");
    put(out, LC_LOAD_DYLIB, 4);
    put(out, 56, 4);
    // The name follows six 4-byte fields here, so dylib_name with its offset of 12 doesn't fit. 24
    // + 32 gives the 56 above.
    put(out, 24, 4);
    put(out, 2, 4);
    put(out, 0x51F0000, 4);
    put(out, 0x10000, 4);
    text(out, "/usr/lib/libSystem.B.dylib", 32);
    put(out, LC_BUILD_VERSION, 4);
    put(out, 24, 4);
    put(out, 1, 4);  // macOS
    put(out, 0xB0000, 4);
    put(out, 0xB0000, 4);
    put(out, 0, 4);
    put(out, LC_MAIN, 4);
    put(out, 24, 4);
    // A file offset, not an address. __TEXT maps the file from offset 0, so the two differ by
    // MACHO_BASE.
    put(out, v.entry, 8);
    put(out, 0, 8);
    put(out, LC_CODE_SIGNATURE, 4);
    put(out, 16, 4);
    put(out, v.sig_off, 4);
    put(out, v.sig_size, 4);
    return out;
}

// Code signature fields are big-endian: 0x20400 in 4 bytes is written as 00 02 04 00.
void put_be(Out& out, int64_t v, int n) {
    if (n < 0 || n > 8) return out.fail("field of " + std::to_string(n) + " bytes: a field holds 0 to 8 bytes");
    for (int i = n - 1; i >= 0; i--) out.bytes.push_back(uint8_t((uint64_t(v) >> (8 * i)) & 255));
}

// Clamping turns a range outside the bytes, or a reversed one, into a shorter or empty range,
// which still has a digest.
Bytes sha256(const Bytes& bytes, int64_t from, int64_t to) {
    from = std::clamp<int64_t>(from, 0, int64_t(bytes.size()));
    to = std::clamp<int64_t>(to, from, int64_t(bytes.size()));
    std::string hex_digest = hash::sha256(std::string(bytes.begin() + from, bytes.begin() + to));
    Bytes out;
    // Relies on lowercase hex digits.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex_digest.size(); i += 2)
        out.push_back(uint8_t(nibble(hex_digest[i]) * 16 + nibble(hex_digest[i + 1])));
    return out;
}

void sign(Out& out, const std::string& name, int64_t slots, int64_t text_size) {
    int64_t limit = out.size();
    // The length of the fixed code directory fields written below, from its magic number to the
    // main binary flag. The name follows, then the hashes: for the name "app" and 3 slots,
    // hash_off is 92 and cd_size is 188.
    int64_t ident = 88;
    int64_t hash_off = ident + int64_t(name.size()) + 1;
    int64_t cd_size = hash_off + 32 * slots;
    // The hashes are of the bytes as they stand now; nothing may change
    // them after this.
    std::vector<Bytes> hashes;
    // The last page may be short: with a limit of 10000, the third hash covers bytes 8192 to
    // 10000.
    for (int64_t k = 0; k < slots; k++)
        hashes.push_back(sha256(out.bytes, SIGN_PAGE * k, std::min(SIGN_PAGE * (k + 1), limit)));
    // The enclosing blob's header has five 4-byte fields, hence the 20 added to the size and used
    // as the directory's offset.
    put_be(out, 0xFADE0CC0LL, 4);
    put_be(out, 20 + cd_size, 4);
    put_be(out, 1, 4);
    put_be(out, 0, 4);  // the code directory
    put_be(out, 20, 4);
    put_be(out, 0xFADE0C02LL, 4);
    put_be(out, cd_size, 4);
    put_be(out, 0x20400, 4);
    put_be(out, 0x20002, 4);  // ad-hoc, linker-signed
    put_be(out, hash_off, 4);
    put_be(out, ident, 4);
    put_be(out, 0, 4);
    put_be(out, slots, 4);
    put_be(out, limit, 4);
    put_be(out, 32, 1);
    put_be(out, 2, 1);  // SHA-256
    put_be(out, 0, 1);
    put_be(out, 12, 1);  // 4096-byte pages
    put_be(out, 0, 4);
    put_be(out, 0, 4);
    put_be(out, 0, 4);
    put_be(out, 0, 4);
    put_be(out, 0, 8);
    put_be(out, 0, 8);
    put_be(out, text_size, 8);
    put_be(out, 1, 8);  // main binary
    out.bytes.insert(out.bytes.end(), name.begin(), name.end());
    out.bytes.push_back(0);
    for (const Bytes& h : hashes) add_bytes(out, h);
}

Result<Bytes, Fault> macho(const codegen::Image& img, const std::string& name) { return macho_with(img, name, {}); }

Result<Bytes, Fault> macho_with(const codegen::Image& img, const std::string& name, const Bytes& image) {
    // Offsets are 32-bit fields and slot offsets are never negative.
    if (img.globals < 0) return err(Fault{"an image with " + std::to_string(img.globals) + " global words"});
    MachoLayout v;
    // Whole pages are reserved for the start-up image, although its bytes may fill only the end of
    // them.
    v.image_size = image.empty() ? 0 : align_up(int64_t(image.size()), MACHO_PAGE);
    // Needed before the commands are measured, because a nonempty result adds a command.
    Bytes bind = bind_info(img, v.image_size);
    v.bind_size = int64_t(bind.size());
    int64_t cmds_size = load_commands(v).size();
    // The file header takes 32 bytes.
    v.code_off = align_up(32 + cmds_size, 16);
    v.code_size = int64_t(img.code.size());
    v.const_off = align_up(v.code_off + v.code_size, 16);
    v.const_size = int64_t(img.data.size());
    v.text_size = align_up(v.const_off + v.const_size, MACHO_PAGE);
    int64_t bss = MACHO_BASE + v.text_size + v.image_size;
    // One 8-byte word per global and then one per import: 10 globals and 2 imports need 96 bytes,
    // rounded up to one page.
    v.bss_size = align_up(8 * (img.globals + int64_t(img.imports.size())), MACHO_PAGE);
    v.link_off = v.text_size + v.image_size;
    Symbols syms = symbol_table(img, MACHO_BASE + v.code_off);
    v.nsyms = syms.count;
    // The link data lies in this order: symbol entries, names, binding opcodes, signature.
    v.symoff = v.link_off;
    v.stroff = v.link_off + int64_t(syms.entries.size());
    v.strsize = int64_t(syms.strings.size());
    v.bind_off = v.stroff + v.strsize;
    v.sig_off = align_up(v.bind_off + v.bind_size, 16);
    // One hash per started page: a sig_off of 10000 needs 3.
    int64_t slots = (v.sig_off + SIGN_PAGE - 1) / SIGN_PAGE;
    // Must equal the cd_size that sign computes, because the load commands state the signature
    // size before it is written and are themselves hashed.
    int64_t cd_size = 88 + int64_t(name.size()) + 1 + 32 * slots;
    v.sig_size = cd_size + 20;
    v.link_size = v.sig_off + v.sig_size - v.link_off;
    v.entry = v.code_off + img.entry;
    if (v.sig_off + v.sig_size > 0xFFFFFFFFLL)
        return err(Fault{"a Mach-O file of " + std::to_string(v.sig_off + v.sig_size) +
                         " bytes: its offsets are 32-bit fields"});
    // Linking waits until here because it needs the final addresses of code, constants and
    // globals.
    auto code = link(img, MACHO_BASE + v.code_off, MACHO_BASE + v.const_off, bss);
    if (!code) return err(code.error());

    Out out;
    put(out, 0xFEEDFACFLL, 4);
    put(out, 0x100000C, 4);  // arm64
    put(out, 0, 4);
    put(out, 2, 4);  // executable
    put(out, command_count(v), 4);
    put(out, cmds_size, 4);
    put(out, 0x200085, 4);  // no undefined references, dyld-linked, two-level, position-independent
    put(out, 0, 4);
    Out cmds = load_commands(v);
    if (cmds.size() != cmds_size) return err(Fault{"the Mach-O load commands changed size between passes"});
    add_bytes(out, cmds);
    pad_to_macho(out, v.code_off);
    add_bytes(out, *code);
    pad_to_macho(out, v.const_off);
    add_bytes(out, img.data);
    // Right-aligns the image so that its last byte touches the global words: 0x5000 bytes in a
    // 0x8000 area come after 0x3000 zeros.
    pad_to_macho(out, v.link_off - int64_t(image.size()));
    add_bytes(out, image);
    pad_to_macho(out, v.link_off);
    add_bytes(out, syms.entries);
    add_bytes(out, syms.strings);
    pad_to_macho(out, v.bind_off);
    add_bytes(out, bind);
    pad_to_macho(out, v.sig_off);
    // Stops before any hashing if a part overlapped or a field failed.
    if (out.fault) return err(*out.fault);
    sign(out, name, slots, v.text_size);
    if (out.fault) return err(*out.fault);
    if (out.size() != v.sig_off + v.sig_size)
        return err(Fault{"the Mach-O signature is " + std::to_string(out.size() - v.sig_off) + " bytes, not " +
                         std::to_string(v.sig_size)});
    return std::move(out.bytes);
}

}  // namespace zyl::obj
