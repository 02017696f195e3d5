// The Mach-O writer, read back by a reader of its own: the header, every
// load command, the segments and sections, the symbols, the bind opcodes,
// and the signature, whose page hashes are recomputed with a SHA-256 written
// here apart from the compiler's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "built_program.hpp"
#include "obj/macho.hpp"
#include "temp_dir.hpp"

using namespace zyl;
using codegen::Bytes;

namespace {

// FIPS 180-4, written plainly and independently of the writer's.
std::array<uint8_t, 32> ref_sha256(const uint8_t* p, size_t n) {
    // One constant is added in each of the 64 rounds below. The digest depends on all of them, and
    // Sha256OfTheEmptyRange checks the first byte of two well-known digests to catch a slip here.
    static const uint32_t K[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Pads a copy of the message: a 0x80 byte, zeros up to 56 mod 64, then the bit length in 8
    // big-endian bytes, so the total is a multiple of 64. A 3-byte input fills one block. A full
    // 4096-byte page becomes 4097, then 4152, then 4160 bytes, which is 65 blocks.
    std::vector<uint8_t> m(p, p + n);
    m.push_back(0x80);
    while (m.size() % 64 != 56) m.push_back(0);
    uint64_t bits = uint64_t(n) * 8;
    for (int i = 7; i >= 0; i--) m.push_back(uint8_t(bits >> (8 * i)));
    // The count r must stay between 1 and 31, since a shift of a 32-bit value by 32 is undefined.
    // The calls below use 2 to 25.
    auto rotr = [](uint32_t x, int r) { return (x >> r) | (x << (32 - r)); };
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[64];
        for (int t = 0; t < 16; t++)
            w[t] = uint32_t(m[off + 4 * t]) << 24 | uint32_t(m[off + 4 * t + 1]) << 16 |
                   uint32_t(m[off + 4 * t + 2]) << 8 | uint32_t(m[off + 4 * t + 3]);
        // Words 16 to 63 are derived from earlier ones, the nearest being w[t - 2], so they must
        // be filled in rising order.
        for (int t = 16; t < 64; t++) {
            uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int t = 0; t < 64; t++) {
            uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[t] + w[t];
            uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The order of these assignments matters: each variable takes its neighbour's value
            // before that neighbour is overwritten, and e reads d before d becomes c. t1 and t2
            // are computed first because they need the old values.
            hh = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }
    std::array<uint8_t, 32> out{};
    // The digest is written high byte first: j = 0 shifts by 24 and j = 3 by 0, whatever the byte
    // order of the host.
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 4; j++) out[size_t(4 * i + j)] = uint8_t(h[i] >> (24 - 8 * j));
    return out;
}

// Reads an n-byte little-endian number, with n at most 8; the bytes 2C 01 give 0x012C, or 300. The
// checked at() throws past the end, so a file that is too short fails the test instead of yielding
// stray bytes.
uint64_t le(const Bytes& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; i++) v |= uint64_t(b.at(at + size_t(i))) << (8 * i);
    return v;
}

// The same for big-endian numbers. Mach-O headers here are little-endian, but the code signature
// is stored big-endian, so the two readers must not be mixed up.
uint64_t be(const Bytes& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | b.at(at + size_t(i));
    return v;
}

// Segment and section names sit in 16-byte fields padded with zeros. A name of exactly 16
// characters has no terminator, which is why the loop also stops by count.
std::string name16(const Bytes& b, size_t at) {
    std::string s;
    for (size_t i = 0; i < 16 && b.at(at + i) != 0; i++) s += char(b[at + i]);
    return s;
}

// read() fills this by position in a braced list, so the order of the fields must match the order
// of the values there.
struct Section {
    std::string name, seg;
    uint64_t addr = 0, size = 0, offset = 0, align = 0, flags = 0;
};
struct Segment {
    std::string name;
    uint64_t addr = 0, size = 0, off = 0, filesize = 0, maxprot = 0, initprot = 0;
    std::vector<Section> sections;
};
struct Signature {
    uint64_t slots = 0, limit = 0, hash_off = 0, ident_off = 0, flags = 0, exec_limit = 0, exec_flags = 0;
    std::string ident;
    // Stays false unless read() finds a signature whose page hashes match and whose slot count
    // fits the covered length.
    bool hashes_check = false;
};

// What the reader makes of a file: every command in order by its id, the
// segments by name, and the fields the tests look at.
struct Read {
    uint64_t magic = 0, cputype = 0, filetype = 0, ncmds = 0, sizeofcmds = 0, flags = 0;
    std::vector<uint64_t> cmds;
    std::vector<uint64_t> cmd_sizes;
    // Tests look segments up with at(), so a missing one throws. A second segment of the same name
    // would replace the first, while cmds still records both commands.
    std::map<std::string, Segment> segs;
    uint64_t symoff = 0, nsyms = 0, stroff = 0, strsize = 0;
    uint64_t bind_off = 0, bind_size = 0;
    uint64_t entry = 0;
    // Zero means that no signature command was found, and read() then returns before it looks at
    // any signature field.
    uint64_t sig_off = 0, sig_size = 0;
    std::string dylinker, dylib;
    Signature sig;
};

// Reads the header, walks the load commands by their own sizes, then follows the signature command
// to the code directory and rehashes the pages. Mismatched signature constants are recorded as
// test failures here, while the remaining values are left for the callers to compare.
Read read(const Bytes& f) {
    Read r;
    r.magic = le(f, 0, 4);
    r.cputype = le(f, 4, 4);
    r.filetype = le(f, 12, 4);
    r.ncmds = le(f, 16, 4);
    r.sizeofcmds = le(f, 20, 4);
    r.flags = le(f, 24, 4);
    // The 64-bit Mach-O header takes 32 bytes and the load commands follow it directly.
    size_t at = 32;
    for (uint64_t k = 0; k < r.ncmds; k++) {
        uint64_t cmd = le(f, at, 4), size = le(f, at + 4, 4);
        r.cmds.push_back(cmd);
        r.cmd_sizes.push_back(size);
        // LC_SEGMENT_64. Its fixed part is 72 bytes and each section header after it takes 80, so
        // a segment with two sections has a command of 232 bytes.
        if (cmd == 0x19) {
            Segment s;
            s.name = name16(f, at + 8);
            s.addr = le(f, at + 24, 8);
            s.size = le(f, at + 32, 8);
            s.off = le(f, at + 40, 8);
            s.filesize = le(f, at + 48, 8);
            s.maxprot = le(f, at + 56, 4);
            s.initprot = le(f, at + 60, 4);
            uint64_t n = le(f, at + 64, 4);
            for (uint64_t i = 0; i < n; i++) {
                size_t sa = at + 72 + 80 * i;
                s.sections.push_back(Section{name16(f, sa), name16(f, sa + 16), le(f, sa + 32, 8), le(f, sa + 40, 8),
                                             le(f, sa + 48, 4), le(f, sa + 52, 4), le(f, sa + 64, 4)});
            }
            r.segs[s.name] = s;
        } else if (cmd == 0x2) {
            // LC_SYMTAB gives the file offset and count of the symbols, then the file offset and
            // byte size of their string table.
            r.symoff = le(f, at + 8, 4);
            r.nsyms = le(f, at + 12, 4);
            r.stroff = le(f, at + 16, 4);
            r.strsize = le(f, at + 20, 4);
        } else if (cmd == 0x80000022) {
            // LC_DYLD_INFO_ONLY. The rebase offset and size come first, at 8 and 12, so the bind
            // pair starts at 16.
            r.bind_off = le(f, at + 16, 4);
            r.bind_size = le(f, at + 20, 4);
        } else if (cmd == 0x80000028) {
            // LC_MAIN holds a file offset, not an address, which is why the tests compare it with
            // the code's offset and leave MACHO_BASE out.
            r.entry = le(f, at + 8, 8);
        } else if (cmd == 0x1D) {
            r.sig_off = le(f, at + 8, 4);
            r.sig_size = le(f, at + 12, 4);
        } else if (cmd == 0xE) {
            // The dynamic linker's path is stored inside its own command, and the word at 8 counts
            // from the start of that command, not from the start of the file.
            r.dylinker = std::string(reinterpret_cast<const char*>(&f[at + le(f, at + 8, 4)]));
        } else if (cmd == 0xC) {
            r.dylib = std::string(reinterpret_cast<const char*>(&f[at + le(f, at + 8, 4)]));
        }
        // Steps by the size the command states, so kinds without a branch above, such as 0xB and
        // 0x32, are passed over after their ids are recorded.
        at += size;
    }
    if (r.sig_off == 0) return r;
    // The signature starts with a container: magic, total length, and a count of blobs, expected
    // to be 1. The index entry at 12 holds a type and then, at 16, the offset of the code
    // directory from the container's start.
    size_t sb = r.sig_off;
    EXPECT_EQ(be(f, sb, 4), 0xFADE0CC0u);
    EXPECT_EQ(be(f, sb + 4, 4), r.sig_size);
    EXPECT_EQ(be(f, sb + 8, 4), 1u);
    size_t cd = sb + be(f, sb + 16, 4);
    EXPECT_EQ(be(f, cd, 4), 0xFADE0C02u);
    r.sig.flags = be(f, cd + 12, 4);
    r.sig.hash_off = be(f, cd + 16, 4);
    r.sig.ident_off = be(f, cd + 20, 4);
    r.sig.slots = be(f, cd + 28, 4);
    r.sig.limit = be(f, cd + 32, 4);
    // Hashes are 32 bytes long, type 2 is SHA-256, and the page size is stored as a power of two:
    // 12 means 4096, the step used by the loop below.
    EXPECT_EQ(f.at(cd + 36), 32);
    EXPECT_EQ(f.at(cd + 37), 2);
    EXPECT_EQ(f.at(cd + 39), 12);
    r.sig.exec_limit = be(f, cd + 72, 8);
    r.sig.exec_flags = be(f, cd + 80, 8);
    r.sig.ident = std::string(reinterpret_cast<const char*>(&f[cd + r.sig.ident_off]));
    // A limit beyond the end of the file makes ok false at once, so the loop never hashes bytes
    // that aren't there.
    bool ok = r.sig.limit <= f.size();
    for (uint64_t k = 0; ok && k < r.sig.slots; k++) {
        // The last page ends at the limit, not at a page boundary. With a limit of 8208, slot 2
        // covers 8192 up to 8208, just 16 bytes.
        uint64_t from = 4096 * k, to = std::min<uint64_t>(4096 * (k + 1), r.sig.limit);
        auto want = ref_sha256(f.data() + from, to - from);
        ok = std::memcmp(want.data(), &f.at(cd + r.sig.hash_off + 32 * k), 32) == 0;
    }
    // The slot count must be the limit divided by 4096, rounded up. Without this a signature with
    // too few slots would pass with its tail uncovered: 8208 needs (8208 + 4095) / 4096 = 3.
    r.sig.hashes_check = ok && r.sig.slots == (r.sig.limit + 4095) / 4096;
    return r;
}

// Hand-made arm64 code: two functions, the entry at offset 8, and an
// adrp/add pair that reaches import slot 1 when there are imports.
codegen::Image sample(bool imports) {
    codegen::Image img;
    // nop, nop, adrp x0, 0, add x0, x0, 0, ret
    for (uint32_t w : {0xD503201Fu, 0xD503201Fu, 0x90000000u, 0x91000000u, 0xD65F03C0u})
        for (int i = 0; i < 4; i++) img.code.push_back(uint8_t(w >> (8 * i)));
    // The later function is added first on purpose for SymbolsSortedByOffset, which expects
    // rt.init at 0 ahead of main at 8.
    img.funcs.set("main", 8);
    img.funcs.set("rt.init", 0);
    img.entry = 8;
    // Five bytes, so the end of the constants falls on no alignment boundary and the tests can
    // tell the real size from a padded one.
    img.data = {1, 2, 3, 4, 5};
    std::string target = "globals";
    if (imports) {
        img.imports = {"_write", "_exit"};
        target = "imp:_exit";
    }
    // Offsets 8 and 12 are the third and fourth words above, the adrp and the add, whose
    // immediates are zero until the writer patches them.
    img.relocs.push_back(codegen::Reloc{8, "adrp", target, 0});
    img.relocs.push_back(codegen::Reloc{12, "add12", target, 0});
    return img;
}

// A failed build is recorded and gives empty bytes, on which read() then throws at its first
// field. An ASSERT can't be used here, because it returns no value and this function must.
Bytes build(const codegen::Image& img, const std::string& name, const Bytes& image = {}) {
    auto got = obj::macho_with(img, name, image);
    EXPECT_TRUE(got.ok()) << (got.ok() ? "" : got.error().message);
    return got.ok() ? *got : Bytes{};
}

// The address an adrp/add pair at `at` in the file forms.
uint64_t adrp_add(const Bytes& f, size_t at, uint64_t pc) {
    uint64_t adrp = le(f, at, 4), add = le(f, at + 4, 4);
    // The page count is split in the instruction: its low 2 bits are at 29 and its high 19 bits at
    // 5. For 4 pages the low part is 0 and the high part 1, giving 1 << 2.
    int64_t pages = int64_t(((adrp >> 29) & 3) | (((adrp >> 5) & 0x7FFFF) << 2));
    // The count is a signed 21-bit number, so with bit 20 set it stands for a negative distance:
    // 0x1FFFFF becomes -1, the page before.
    if (pages & (int64_t(1) << 20)) pages -= int64_t(1) << 21;
    return uint64_t(int64_t(pc & ~uint64_t(0xFFF)) + pages * 4096) + ((add >> 10) & 0xFFF);
}

}  // namespace

TEST(Macho, HeaderAndCommandsOfBothForms) {
    struct Row {
        bool imports;
        uint64_t ncmds, sizeofcmds, code_off;
    };
    // The bind command adds 48 bytes, from 784 to 832, and the code starts right after the 32-byte
    // header and the commands: 32 + 784 = 816 and 32 + 832 = 864.
    for (Row row : {Row{false, 11, 784, 816}, Row{true, 12, 832, 864}}) {
        SCOPED_TRACE(row.imports ? "with imports" : "without imports");
        Bytes f = build(sample(row.imports), "hello");
        Read r = read(f);
        EXPECT_EQ(r.magic, 0xFEEDFACFu);
        EXPECT_EQ(r.cputype, 0x100000Cu);
        EXPECT_EQ(r.filetype, 2u);
        EXPECT_EQ(r.flags, 0x200085u);  // NOUNDEFS DYLDLINK TWOLEVEL PIE
        EXPECT_EQ(r.ncmds, row.ncmds);
        EXPECT_EQ(r.sizeofcmds, row.sizeofcmds);
        std::vector<uint64_t> want = {0x19, 0x19, 0x19, 0x19, 0x2};
        if (row.imports) want.push_back(0x80000022);
        for (uint64_t c : {0xBu, 0xEu, 0xCu, 0x32u, 0x80000028u, 0x1Du}) want.push_back(c);
        EXPECT_EQ(r.cmds, want);
        // The commands are found by adding up their sizes, so the sum has to equal the size in the
        // header or a reader would end its walk in the wrong place.
        uint64_t sum = 0;
        for (uint64_t s : r.cmd_sizes) sum += s;
        EXPECT_EQ(sum, row.sizeofcmds);

        // This segment reserves the low 4 GiB of addresses and takes no bytes from the file.
        const Segment& zero = r.segs.at("__PAGEZERO");
        EXPECT_EQ(zero.addr, 0u);
        EXPECT_EQ(zero.size, 0x100000000u);
        EXPECT_EQ(zero.filesize, 0u);
        const Segment& text = r.segs.at("__TEXT");
        EXPECT_EQ(text.addr, uint64_t(obj::MACHO_BASE));
        EXPECT_EQ(text.off, 0u);
        // The headers, 20 bytes of code and 5 of constants come to less than 1 KiB, and the
        // segment is rounded up to one 16 KiB page.
        EXPECT_EQ(text.size, 0x4000u);
        // Protections are bits: read 1, write 2, execute 4. So the text is 5, the data 3 and the
        // link data 1; no segment checked here is both writable and executable.
        EXPECT_EQ(text.initprot, 5u);
        ASSERT_EQ(text.sections.size(), 2u);
        EXPECT_EQ(text.sections[0].name, "__text");
        EXPECT_EQ(text.sections[0].offset, row.code_off);
        EXPECT_EQ(text.sections[0].addr, obj::MACHO_BASE + row.code_off);
        EXPECT_EQ(text.sections[0].size, 20u);
        EXPECT_EQ(text.sections[0].flags, 0x80000400u);
        EXPECT_EQ(text.sections[1].name, "__const");
        // The 20 bytes of code end at 816 + 20 = 836, and the constants begin at the next multiple
        // of 16, 848, which is the code offset plus 32. With imports 884 goes up to 896 in the
        // same way.
        EXPECT_EQ(text.sections[1].offset, row.code_off + 32);
        EXPECT_EQ(text.sections[1].size, 5u);
        EXPECT_EQ(f[row.code_off + 32 + 4], 5);
        const Segment& data = r.segs.at("__DATA");
        EXPECT_EQ(data.addr, obj::MACHO_BASE + 0x4000);
        EXPECT_EQ(data.initprot, 3u);
        ASSERT_EQ(data.sections.size(), 1u);
        EXPECT_EQ(data.sections[0].name, "__bss");
        // Type 1 is a zero-filled section: it has an address and a size but no bytes in the file,
        // so the link data can follow the text at 0x4000.
        EXPECT_EQ(data.sections[0].flags, 1u);
        const Segment& link = r.segs.at("__LINKEDIT");
        EXPECT_EQ(link.addr, data.addr + data.size);
        EXPECT_EQ(link.off, 0x4000u);
        EXPECT_EQ(link.off + link.filesize, f.size());
        EXPECT_EQ(link.initprot, 1u);

        EXPECT_EQ(r.dylinker, "/usr/lib/dyld");
        EXPECT_EQ(r.dylib, "/usr/lib/libSystem.B.dylib");
        EXPECT_EQ(r.entry, row.code_off + 8);
        EXPECT_EQ(r.sig_off + r.sig_size, f.size());
        EXPECT_EQ(r.sig.ident, "hello");
        // The hashes cover everything before the signature and stop there, since a signature can't
        // contain its own hash.
        EXPECT_EQ(r.sig.limit, r.sig_off);
        // The two bits mark an ad hoc signature (0x2) made by a linker (0x20000).
        EXPECT_EQ(r.sig.flags, 0x20002u);
        EXPECT_EQ(r.sig.exec_limit, 0x4000u);
        EXPECT_EQ(r.sig.exec_flags, 1u);
        EXPECT_TRUE(r.sig.hashes_check);

        // The adrp/add pair reaches global word 0, or import slot 1.
        uint64_t bss = data.sections[0].addr;
        // The import slots follow 72 global words of 8 bytes, so slot 1 is at 8 * 73 = 584 from
        // the start of the section.
        uint64_t want_addr = row.imports ? bss + 8 * (72 + 1) : bss;
        EXPECT_EQ(adrp_add(f, row.code_off + 8, obj::MACHO_BASE + row.code_off + 8), want_addr);
    }
}

TEST(Macho, SymbolsSortedByOffset) {
    Bytes f = build(sample(false), "p");
    Read r = read(f);
    ASSERT_EQ(r.nsyms, 2u);
    EXPECT_EQ(r.symoff, 0x4000u);
    // Two symbol entries of 16 bytes each lie between the two offsets.
    EXPECT_EQ(r.stroff, r.symoff + 32);
    EXPECT_EQ(r.strsize % 8, 0u);
    std::vector<std::pair<std::string, uint64_t>> got;
    for (uint64_t k = 0; k < r.nsyms; k++) {
        size_t e = r.symoff + 16 * k;
        // 0x0E marks a symbol defined in a section and not exported; the next byte is the
        // section's number, counted from 1, so 1 is __text.
        EXPECT_EQ(f[e + 4], 0x0E);
        EXPECT_EQ(f[e + 5], 1);
        got.emplace_back(std::string(reinterpret_cast<const char*>(&f[r.stroff + le(f, e, 4)])), le(f, e + 8, 8));
    }
    // The string table opens with a zero byte, so that name offset 0 means no name.
    EXPECT_EQ(f[r.stroff], 0);
    uint64_t code = obj::MACHO_BASE + 816;
    std::vector<std::pair<std::string, uint64_t>> want = {{"rt.init", code}, {"main", code + 8}};
    EXPECT_EQ(got, want);
}

TEST(Macho, BindOpcodes) {
    codegen::Image img = sample(true);
    Bytes bind = obj::bind_info(img, 0);
    // 0x11 picks library 1, 0x40 starts a symbol name, 0x51 sets the pointer type, 0x72 picks
    // segment 2 (__DATA, after __PAGEZERO and __TEXT) with an offset to follow, and 0x90 binds.
    // The offsets are ULEB128: C0 04 is 64 + 4 * 128 = 576, or word 72, and C8 04 is 584. The
    // final zero ends the list, whose 27 bytes are then padded to 32.
    Bytes want = {0x11, 0x40, '_', 'w', 'r', 'i', 't', 'e', 0, 0x51, 0x72, 0xC0, 0x04, 0x90,
                  0x40, '_', 'e', 'x', 'i', 't', 0, 0x51, 0x72, 0xC8, 0x04, 0x90, 0x00};
    while (want.size() % 8 != 0) want.push_back(0);
    EXPECT_EQ(bind, want);
    EXPECT_TRUE(obj::bind_info(sample(false), 0).empty());
    // An extra image moves the slots by its padded size.
    Bytes moved = obj::bind_info(img, 0x4000);
    // The offset starts at byte 11, after the library opcode, the name and the two setup opcodes.
    // It is now 16384 + 576 = 16960, which is 64 + 4 * 128 + 1 * 16384 and takes three bytes.
    EXPECT_EQ(Bytes(moved.begin() + 11, moved.begin() + 14), (Bytes{0xC0, 0x84, 0x01}));

    Bytes f = build(img, "p");
    Read r = read(f);
    ASSERT_EQ(r.bind_size, want.size());
    EXPECT_EQ(Bytes(f.begin() + long(r.bind_off), f.begin() + long(r.bind_off + r.bind_size)), want);
    EXPECT_EQ(r.bind_off, r.stroff + r.strsize);
    EXPECT_EQ(r.sig_off % 16, 0u);
}

TEST(Macho, Uleb) {
    struct Row {
        int64_t v;
        Bytes want;
    };
    // The rows sit on both sides of the length changes: 127 is the last value that fits in one
    // byte, 128 the first to need two, and 16384 the first to need three.
    for (const Row& row : {Row{0, {0}}, Row{127, {0x7F}}, Row{128, {0x80, 0x01}}, Row{576, {0xC0, 0x04}},
                           Row{16384, {0x80, 0x80, 0x01}}}) {
        Bytes out;
        obj::uleb(out, row.v);
        EXPECT_EQ(out, row.want) << row.v;
    }
}

TEST(Macho, ExtraImageEndsWhereTheGlobalsBegin) {
    {
        Read r = read(build(sample(false), "p"));
        const Segment& data = r.segs.at("__DATA");
        EXPECT_EQ(data.filesize, 0u);
        EXPECT_EQ(data.sections[0].addr, obj::MACHO_BASE + r.segs.at("__TEXT").size);
    }
    // Ten bytes fill a whole 0x4000 page in the file, with the padding in front: zeros from 0x4000
    // up to 0x7FF6, then the image up to 0x8000. Its last byte is thus directly followed in memory
    // by the globals.
    Bytes image = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Bytes f = build(sample(false), "p", image);
    Read r = read(f);
    const Segment& data = r.segs.at("__DATA");
    EXPECT_EQ(data.off, 0x4000u);
    EXPECT_EQ(data.filesize, 0x4000u);
    uint64_t link_off = r.segs.at("__LINKEDIT").off;
    EXPECT_EQ(link_off, 0x8000u);
    EXPECT_EQ(Bytes(f.begin() + long(link_off - 10), f.begin() + long(link_off)), image);
    for (uint64_t i = data.off; i < link_off - 10; i++) ASSERT_EQ(f[i], 0) << i;
    EXPECT_EQ(data.sections[0].addr, data.addr + data.filesize);
    EXPECT_TRUE(r.sig.hashes_check);
}

TEST(Macho, SignatureCoversEveryPage) {
    obj::Out out;
    // Two full pages and 16 bytes more, so the third hash must cover a short page.
    out.bytes.resize(8208);
    for (size_t i = 0; i < out.bytes.size(); i++) out.bytes[i] = uint8_t(i * 7);
    // Signing appends to the same buffer, so the expected hash is taken from a copy made
    // beforehand.
    Bytes before = out.bytes;
    obj::sign(out, "id", 3, 4096);
    ASSERT_FALSE(out.fault);
    size_t cd = 8208 + 20;
    EXPECT_EQ(be(out.bytes, cd + 28, 4), 3u);
    EXPECT_EQ(be(out.bytes, cd + 32, 4), 8208u);
    // The directory is 88 fixed bytes, the name with its terminator (3) and three hashes of 32
    // bytes: 187 in all. The hashes therefore start at 91, and the third lies 64 bytes further on.
    EXPECT_EQ(be(out.bytes, cd + 4, 4), 88u + 3 + 96);
    auto last = ref_sha256(before.data() + 8192, 16);
    EXPECT_EQ(std::memcmp(last.data(), &out.bytes[cd + 91 + 64], 32), 0);
    // Changing a byte the signature covers makes its page hash fail.
    Bytes f = build(sample(true), "prog");
    EXPECT_TRUE(read(f).sig.hashes_check);
    // With imports the constants start at 896, so byte 900 is the last of the five. Flipping it
    // leaves the headers readable, and the hash check is what notices.
    f[900] ^= 1;
    EXPECT_FALSE(read(f).sig.hashes_check);
}

TEST(Macho, Sha256OfTheEmptyRange) {
    Bytes b = {'a', 'b', 'c'};
    auto empty = ref_sha256(nullptr, 0);
    EXPECT_EQ(obj::sha256(b, 1, 1), Bytes(empty.begin(), empty.end()));
    // A literal byte of the known digest ties the reference itself down; otherwise two
    // implementations with the same mistake would agree.
    EXPECT_EQ(empty[0], 0xE3);
    auto abc = ref_sha256(b.data(), 3);
    EXPECT_EQ(obj::sha256(b, 0, 3), Bytes(abc.begin(), abc.end()));
    EXPECT_EQ(abc[0], 0xBA);
}

TEST(Macho, LlvmReadsIt) {
    if (system("command -v llvm-readobj >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-readobj isn't installed";
    Bytes f = build(sample(true), "prog");
    std::string tmpl = zyl::test_support::temp_base() + "/zyl-macho-XXXXXX";
    // mkstemp replaces the X characters in the string itself, so tmpl is the real path from here
    // on and has to stay writable.
    int fd = mkstemp(tmpl.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, f.data(), f.size()), ssize_t(f.size()));
    close(fd);
    // Error output is merged in, so a tool that fails shows its message in the expectation. The
    // captured path must exist during each call, which is why the file is removed after the last
    // of the three.
    auto output = [&](const std::string& cmd) {
        FILE* p = popen((cmd + " " + tmpl.data() + " 2>&1").c_str(), "r");
        std::string got;
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p)) got.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << cmd << "\n" << got;
        return got;
    };
    std::string headers = output("llvm-readobj --file-headers --macho-segment");
    std::string bind = output("llvm-objdump --macho --bind");
    std::string syms = output("llvm-objdump --syms");
    unlink(tmpl.data());
    for (const char* want : {"Magic: Magic64 (0xFEEDFACF)", "CpuType: Arm64", "FileType: Executable",
                             "NumOfLoadCommands: 12", "SizeOfLoadCommands: 832", "MH_PIE", "__LINKEDIT"})
        EXPECT_NE(headers.find(want), std::string::npos) << want << "\n" << headers;
    for (const char* want : {"__DATA", "__bss", "libSystem", "_write", "_exit"})
        EXPECT_NE(bind.find(want), std::string::npos) << want << "\n" << bind;
    for (const char* want : {"rt.init", "main"}) EXPECT_NE(syms.find(want), std::string::npos) << want << "\n" << syms;
}

// Real programs built for aarch64-macos, read back: the header and
// commands, the segments, the entry words, the first bind and the
// signature, named after the program, whose every page hash checks.
TEST(Macho, RealProgramsBuildForMacos) {
    for (const built::Source& c : built::PROGRAMS) {
        SCOPED_TRACE(c.name);
        Bytes f = built::program(c, "aarch64-macos");
        if (f.empty()) continue;
        Read r = read(f);
        EXPECT_EQ(r.magic, 0xFEEDFACFu);
        EXPECT_EQ(r.cputype, 0x100000Cu);
        EXPECT_EQ(r.filetype, 2u);
        EXPECT_EQ(r.flags, 0x200085u);
        // Every program imports from the system library.
        EXPECT_EQ(r.ncmds, 12u);
        EXPECT_EQ(r.sizeofcmds, 832u);
        EXPECT_EQ(r.segs.at("__PAGEZERO").size, 0x100000000u);
        const Segment& text = r.segs.at("__TEXT");
        EXPECT_EQ(text.addr, uint64_t(obj::MACHO_BASE));
        ASSERT_EQ(text.sections.size(), 2u);
        EXPECT_EQ(text.sections[0].name, "__text");
        EXPECT_EQ(text.sections[1].name, "__const");
        EXPECT_EQ(text.sections[0].offset, 864u);
        EXPECT_TRUE(r.segs.count("__DATA") && r.segs.count("__LINKEDIT"));
        for (uint64_t cmd : {0x80000028u, 0x32u})
            EXPECT_NE(std::find(r.cmds.begin(), r.cmds.end(), cmd), r.cmds.end()) << std::hex << cmd;
        EXPECT_EQ(r.dylinker, "/usr/lib/dyld");
        EXPECT_EQ(r.dylib, "/usr/lib/libSystem.B.dylib");
        EXPECT_EQ(r.entry, 864u);
        built::expect_words(f, 864, {built::MOV_X29_0, built::BL, built::BL, built::MOV_X0_0, built::BL,
                                     built::BRK_0});
        // Import 0 goes to the slot after the runtime's 84 global words:
        // offset 672.
        ASSERT_GT(r.bind_size, 2u);
        EXPECT_EQ(f[r.bind_off], 0x11);
        EXPECT_EQ(f[r.bind_off + 1], 0x40);
        // The name has no stored length, so its end is found by its zero byte; at() stops the
        // search with an exception if there is none.
        size_t end = r.bind_off + 2;
        while (f.at(end) != 0) end++;
        std::string first(f.begin() + long(r.bind_off + 2), f.begin() + long(end));
        EXPECT_EQ(first[0], '_') << first;
        // After the name come the pointer type, segment 2 and the slot offset: A0 05 is 32 + 5 *
        // 128 = 672.
        EXPECT_EQ(Bytes(f.begin() + long(end + 1), f.begin() + long(end + 5)), (Bytes{0x51, 0x72, 0xA0, 0x05}));
        EXPECT_EQ(r.sig.ident, c.name);
        EXPECT_TRUE(r.sig.hashes_check);
    }
}

// A program with a task, built for aarch64-macos: each worker is a thread of
// the system library's on its slot of the stack region, whose entry records
// its thread id and stack top and leaves for the worker loop; waits are the
// library's address waits; every depth check reads the calling thread's
// limit from its thread data, under the key in global word 53.
TEST(Macho, TaskWorkersArePthreadsOnTheirSlots) {
    if (system("command -v llvm-objdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-objdump isn't installed";
    Bytes f = built::program(built::TASKS, "aarch64-macos");
    ASSERT_FALSE(f.empty());
    // slot maps an import's name to the address dyld fills in, and sym maps a function's name to
    // where its code starts. The checks below match calls and address pairs against these two.
    std::map<std::string, uint64_t> slot, sym;
    std::istringstream bind(built::tool_output(f, "llvm-objdump --macho --bind"));
    for (std::string line; std::getline(bind, line);) {
        std::istringstream l(line);
        std::string seg, sect, addr, type, addend, dylib, name;
        // Titles and blank lines in the tool's table fail here, as they lack seven columns or have
        // no 0x address in the third.
        if (l >> seg >> sect >> addr >> type >> addend >> dylib >> name && addr.rfind("0x", 0) == 0)
            slot[name] = std::stoull(addr, nullptr, 16);
    }
    std::istringstream syms(built::tool_output(f, "llvm-objdump --syms"));
    for (std::string line; std::getline(syms, line);) {
        // The line starts with the address in hex and ends with the name, so stoull stops at the
        // first space and the name is what follows the last one.
        size_t name = line.rfind(' ');
        if (line.find(" F __TEXT,__text ") != std::string::npos) sym[line.substr(name + 1)] = std::stoull(line, nullptr, 16);
    }
    for (const char* name : {"_pthread_attr_init", "_pthread_attr_setstack", "_pthread_create", "_pthread_threadid_np",
                             "_pthread_key_create", "_pthread_setspecific", "_pthread_sigmask", "___ulock_wait",
                             "___ulock_wake", "_sysconf"})
        EXPECT_TRUE(slot.count(name)) << name;
    EXPECT_FALSE(slot.count("_dlsym"));
    auto code = [&](const std::string& fn) {
        return built::insns(
            built::tool_output(f, "llvm-objdump -d --no-show-raw-insn --mattr=+lse --disassemble-symbols=" + fn));
    };
    auto hex = [](uint64_t v) {
        char b[32];
        std::snprintf(b, sizeof b, "0x%llx", static_cast<unsigned long long>(v));
        return std::string(b);
    };
    auto calls = [&](const std::vector<built::Insn>& c, const char* name) {
        return built::calls_through(c, slot.at(name));
    };

    // The slot's 8 MiB go to the attributes; pthread_create gets them, the
    // entry and the index.
    auto start = code("rt.mac_thread_start");
    auto init = calls(start, "_pthread_attr_init"), stack = calls(start, "_pthread_attr_setstack"),
         create = calls(start, "_pthread_create");
    ASSERT_EQ(init.size(), 1u);
    ASSERT_EQ(stack.size(), 1u);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_TRUE(init[0] < stack[0] && stack[0] < create[0]);
    // x2 carries the third argument, the stack size. The index is exact: the constant must be set
    // four instructions before the call, so a change in how the call is set up moves it.
    EXPECT_EQ(start[stack[0] - 4].text, "mov x2, #8388608");
    // x2 is now the third argument of pthread_create, the start routine. The adrp/add pair that
    // forms it may lie anywhere in the nine instructions before the call.
    bool entry_passed = false;
    for (size_t k = create[0] - 9; k < create[0]; ++k)
        entry_passed |= built::pair_value(start, k, "x2") == sym.at("rt.worker_thread");
    EXPECT_TRUE(entry_passed) << "pthread_create isn't given rt.worker_thread";

    // The entry takes its thread id and stack top, then runs the worker loop
    // on a frame of its own.
    auto entry = code("rt.worker_thread");
    EXPECT_EQ(calls(entry, "_pthread_threadid_np").size(), 1u);
    size_t loop = 0;
    while (loop < entry.size() && entry[loop].text != "mov sp, x16") ++loop;
    EXPECT_TRUE(built::runs(entry, loop, {"mov sp, x16", "mov x29, #0", "bl " + hex(sym.at("rt.worker_main")), "brk #0"}));

    // The loop gives its thread the slot's limit.
    auto worker = code("rt.worker_main");
    EXPECT_TRUE(std::any_of(worker.begin(), worker.end(),
                            [&](const built::Insn& i) { return i.text == "bl " + hex(sym.at("rt.mac_depth_set")); }));
    EXPECT_EQ(calls(code("rt.mac_depth_set"), "_pthread_setspecific").size(), 1u);

    // The checks of the recursive call in the task. x18 is never written
    // but by the C call kernels, which put back what C found there.
    auto all = built::insns(built::tool_output(f, "llvm-objdump -d --no-show-raw-insn --mattr=+lse"));
    std::map<uint64_t, std::string> by_addr;
    for (const auto& [name, at] : sym) by_addr[at] = name;
    // Finds the last function that starts at or before the address: upper_bound gives the first
    // one after it, and the entry before that is the owner. An address below every function gives
    // an empty name.
    auto func_of = [&](uint64_t at) {
        auto it = by_addr.upper_bound(at);
        return it == by_addr.begin() ? std::string() : std::prev(it)->second;
    };
    // Literal pools hold data that the disassembler shows as instructions:
    // the words a literal load reads are skipped.
    std::set<uint64_t> pool;
    for (const auto& i : all) {
        size_t at = i.text.rfind(", 0x");
        if (i.text.rfind("ldr ", 0) != 0 || at == std::string::npos) continue;
        // A literal may be 8 bytes wide while the disassembler steps by 4, so both words are left
        // out.
        uint64_t word = std::stoull(i.text.substr(at + 2), nullptr, 16);
        pool.insert(word);
        pool.insert(word + 4);
    }
    int checks = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        if (func_of(all[k].at).rfind("rt.ffi_ccall", 0) == 0 || pool.count(all[k].at)) continue;
        // The offset 424 is global word 53 times 8. The low three bits of the thread register are
        // cleared to get the base of the thread data, which the key then indexes in steps of 8
        // bytes; a key of zero branches away before that.
        if (built::runs(all, k,
                        {"adrp x17, 0x", "ldr x17, [x17, #424]", "cbz x17, ", "mrs x16, TPIDRRO_EL0",
                         "and x16, x16, #0xfffffffffffffff8", "ldr x16, [x16, x17, lsl #3]", "cmp sp, x16", "b.lo "}))
            checks += 1;
        EXPECT_EQ(all[k].text.find(" x18,"), std::string::npos) << hex(all[k].at) << " " << all[k].text;
    }
    // Without this the test would pass on a program in which the pattern never matched.
    EXPECT_GT(checks, 0);
}
