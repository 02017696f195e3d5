/*
 * Gives symbols their load addresses and writes these into a copy of the code. For each
 * relocation, link asks address for the target and hands it to link_reloc, which checks that it
 * fits and rewrites one 4-byte field; the first failure ends the run. The other helpers build
 * little-endian output in an Out, whose fault outlasts later writes.
 */
#include "obj/link.hpp"

namespace zyl::obj {

static bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

Result<int64_t, Fault> address(const codegen::Image& img, const std::string& sym, int64_t code, int64_t data,
                               int64_t bss) {
    if (sym == "globals") return bss;
    // Import names are stored without their prefix, whereas data_syms is searched with the "d:"
    // still on.
    if (starts(sym, "imp:")) {
        std::string name = sym.substr(4);
        for (size_t k = 0; k < img.imports.size(); k++)
            if (img.imports[k] == name) return bss + 8 * (img.globals + int64_t(k));
        return err(Fault{"no import " + sym});
    }
    if (starts(sym, "d:")) {
        const int64_t* off = img.data_syms.find(sym);
        if (!off) return err(Fault{"no data " + sym});
        return data + *off;
    }
    const int64_t* off = img.funcs.find(sym);
    if (!off) return err(Fault{"no function " + sym});
    return code + *off;
}

// Does no bounds check of its own; link_reloc makes sure all four bytes exist before calling.
int64_t read32(const Bytes& bytes, int64_t at) {
    int64_t w = 0;
    for (int i = 0; i < 4; i++) w |= int64_t(bytes[size_t(at + i)]) << (8 * i);
    return w;
}

// Reads bit 31 as the sign: 0xFFFFFFFC becomes -4.
int64_t signed32(int64_t w) { return w >= 0x80000000LL ? w - 0x100000000LL : w; }

// Expects n >= 0 and a > 0. Multiples stay put, others move up: 13 with 8 gives 16.
int64_t align_up(int64_t n, int64_t a) { return (n + a - 1) / a * a; }

void Out::fail(const std::string& message) {
    if (!fault) fault = Fault{message};
}

void put(Out& out, int64_t v, int n) {
    if (n < 0 || n > 8) return out.fail("field of " + std::to_string(n) + " bytes: a field holds 0 to 8 bytes");
    for (int i = 0; i < n; i++) out.bytes.push_back(uint8_t((uint64_t(v) >> (8 * i)) & 255));
}

Result<Bytes, Fault> bytes_of(const std::vector<int64_t>& xs) {
    Bytes out;
    for (int64_t x : xs) {
        if (x < 0 || x > 255) return err(Fault{"byte value " + std::to_string(x) + " is outside 0..255"});
        out.push_back(uint8_t(x));
    }
    return out;
}

// Bytes are stored only after the range checks, so a failed relocation changes nothing.
Result<Unit, Fault> link_reloc(Bytes& out, const codegen::Reloc& r, int64_t to, int64_t pc) {
    if (r.at < 0 || r.at + 4 > int64_t(out.size()))
        return err(Fault{"relocation at " + std::to_string(r.at) + " lies outside the code"});
    int64_t w = read32(out, r.at);
    if (r.kind == "rel32") {
        // The field's old content is a signed addend, and distance counts from r.tail bytes past
        // the field. Target 0x401000 from pc 0x400100 with no addend or tail stores 0xEFC.
        w = to + signed32(w) - (pc + 4 + r.tail);
        // A displacement that does not fit would point somewhere else.
        if (w < -2147483648LL || w > 2147483647LL)
            return err(Fault{"rel32 to " + r.sym + " is out of reach (" + std::to_string(w) + ")"});
    } else if (r.kind == "b26") {
        int64_t words = (to - pc) >> 2;
        if ((to - pc) % 4 != 0 || words < -(int64_t(1) << 25) || words >= (int64_t(1) << 25))
            return err(Fault{"b26 to " + r.sym + " is out of reach (" + std::to_string(to - pc) + ")"});
        // The or needs these bits to be zero in the emitted instruction; the same holds for the
        // two kinds below.
        w = w | (words & 0x3FFFFFF);
    } else if (r.kind == "adrp") {
        // Counts 4 KiB pages, not bytes: 0x410010 seen from 0x400120 is 16 pages on. The low two
        // bits go to bit 29, the rest to bit 5.
        int64_t d = (to >> 12) - (pc >> 12);
        if (d < -(int64_t(1) << 20) || d >= (int64_t(1) << 20))
            return err(Fault{"adrp to " + r.sym + " is out of reach (" + std::to_string(d) + " pages)"});
        w = w | ((d & 3) << 29) | (((d >> 2) & 0x7FFFF) << 5);
    } else if (r.kind == "add12") {
        // The offset within the page always fits, so no range check is needed.
        w = w | ((to & 0xFFF) << 10);
    } else {
        return err(Fault{"unknown relocation " + r.kind});
    }
    for (int i = 0; i < 4; i++) out[size_t(r.at + i)] = uint8_t((uint64_t(w) >> (8 * i)) & 255);
    return Unit{};
}

Result<Bytes, Fault> link(const codegen::Image& img, int64_t code, int64_t data, int64_t bss) {
    Bytes out = img.code;
    for (const codegen::Reloc& r : img.relocs) {
        auto to = address(img, r.sym, code, data, bss);
        if (!to.ok()) return err(to.error());
        // r.at indexes the copy, while code + r.at is where the field lies at run time.
        auto done = link_reloc(out, r, *to, code + r.at);
        if (!done.ok()) return err(done.error());
    }
    return out;
}

std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (i > 0 && i % 64 == 0) out += '\n';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace zyl::obj
