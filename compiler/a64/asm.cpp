// The buffer, labels, fix-ups and the patcher.
#include "a64/asm.hpp"

namespace zyl::a64 {

// Opposite conditions differ only in the lowest bit: EQ 0 and NE 1, GE 10 and LT 11.
int invert(int cond) { return cond ^ 1; }

// Adding equals or-ing while registers are 0 to 31 and base has those fields clear. d = 1, n = 2,
// m = 3 adds 196608 + 64 + 1.
uint32_t rrr(uint32_t base, int d, int n, int m) {
    return base + uint32_t(m) * 65536u + uint32_t(n) * 32u + uint32_t(d);
}

Asm new_asm() { return Asm{}; }

// Emission carries on after a fault, so encoders need no error path of their own.
void Asm::fail(const std::string& message) {
    if (!fault) fault = Fault{message};
}

// Low byte first, and bits above 32 are dropped: 0x14000000 becomes 00 00 00 14.
void Asm::word(uint64_t w) {
    for (int i = 0; i < 4; i++) code.push_back(uint8_t((w >> (8 * i)) & 255));
}

int64_t Asm::new_label() {
    labels.push_back(-1);
    return int64_t(labels.size()) - 1;
}

void Asm::bind(int64_t l) {
    if (l < 0 || l >= int64_t(labels.size())) {
        fail("label " + std::to_string(l) + " does not exist");
        return;
    }
    labels[size_t(l)] = len();
    // Code may be entered here by a jump, so a store just before this point cannot be relied on by
    // a load after it.
    bound_at = len();
}

namespace {

uint32_t read_word(const std::vector<uint8_t>& code, int64_t at) {
    uint32_t w = 0;
    for (int i = 0; i < 4; i++) w |= uint32_t(code[size_t(at + i)]) << (8 * i);
    return w;
}

void write_word(std::vector<uint8_t>& code, int64_t at, uint32_t w) {
    for (int i = 0; i < 4; i++) code[size_t(at + i)] = uint8_t((w >> (8 * i)) & 255);
}

// The reach of each label field, as the least and greatest byte displacement.
bool reaches(const std::string& kind, int64_t d, std::string& field) {
    // Branch fields count words, so 26 signed bits reach 2^27 bytes either way and 19 bits reach
    // 2^20. The displacement must be a multiple of 4.
    if (kind == "b26") {
        field = "26-bit branch";
        return d % 4 == 0 && d >= -(int64_t(1) << 27) && d < (int64_t(1) << 27);
    }
    if (kind == "b19") {
        field = "19-bit branch";
        return d % 4 == 0 && d >= -(int64_t(1) << 20) && d < (int64_t(1) << 20);
    }
    // adr counts bytes, so any alignment will do.
    if (kind == "adr") {
        field = "adr";
        return d >= -(int64_t(1) << 20) && d < (int64_t(1) << 20);
    }
    // Only "w32" gets here, because patch has already refused unknown kinds.
    field = "32-bit table entry";
    return d >= -(int64_t(1) << 31) && d < (int64_t(1) << 31);
}

}  // namespace

Result<Unit, Fault> patch(std::vector<uint8_t>& code, const Fixup& f, int64_t pc, int64_t to) {
    if (f.at < 0 || f.at + 4 > int64_t(code.size())) return err(Fault{"a64: fix-up at " + std::to_string(f.at) + " is outside the code"});
    if (f.kind != "b26" && f.kind != "b19" && f.kind != "adr" && f.kind != "w32")
        return err(Fault{"a64: `" + f.kind + "` is not a label fix-up"});
    int64_t d = to - pc;
    std::string field;
    if (!reaches(f.kind, d, field))
        return err(Fault{"a64: label " + std::to_string(f.label) + " is " + std::to_string(d) +
                         " bytes away, out of reach of its " + field + " field"});
    // Instruction fields are or-ed in, which relies on the encoder having left them zero; a table
    // entry is replaced whole.
    uint32_t w = read_word(code, f.at);
    // Unsigned, so that masking keeps the two's complement bits: -8 in a "b26" field is -2 words,
    // stored as 0x3FFFFFE.
    uint64_t ud = uint64_t(d);
    if (f.kind == "b26") {
        w |= uint32_t((ud >> 2) & 0x3FFFFFF);
    } else if (f.kind == "b19") {
        w |= uint32_t(((ud >> 2) & 0x7FFFF) << 5);
    } else if (f.kind == "adr") {
        // The low two bits go to bit 29 and the other 19 to bit 5: for d = 6 those parts are 2 and
        // 1.
        w |= uint32_t((ud & 3) << 29) | uint32_t(((ud >> 2) & 0x7FFFF) << 5);
    } else {
        w = uint32_t(ud & 0xFFFFFFFF);
    }
    write_word(code, f.at, w);
    return Unit{};
}

Result<Unit, Fault> Asm::resolve_labels() {
    if (fault) return err(*fault);
    std::vector<Fixup> kept;
    // The list is replaced only after every label has been patched; an early return leaves it
    // whole, though some words may already be completed.
    for (const Fixup& f : fixups) {
        if (f.label < 0) {
            kept.push_back(f);
            continue;
        }
        if (f.label >= int64_t(labels.size())) return err(Fault{"label " + std::to_string(f.label) + " does not exist"});
        int64_t to = labels[size_t(f.label)];
        if (to < 0) return err(Fault{"label " + std::to_string(f.label) + " was never placed"});
        // The displacement counts from the word itself, for table entries too.
        auto r = patch(code, f, f.at, to);
        if (!r) return r;
    }
    fixups = std::move(kept);
    return Unit{};
}

// A fix-up is recorded before its word, so `at` is the word's offset.
void Asm::b(int64_t l) {
    fixups.push_back({len(), "b26", l, ""});
    word(0x14000000);
}

void Asm::b_cond(int cond, int64_t l) {
    fixups.push_back({len(), "b19", l, ""});
    word(0x54000000u + uint32_t(cond));
}

void Asm::cbz(int n, int64_t l) {
    fixups.push_back({len(), "b19", l, ""});
    word(0xB4000000u + uint32_t(n));
}

void Asm::cbnz(int n, int64_t l) {
    fixups.push_back({len(), "b19", l, ""});
    word(0xB5000000u + uint32_t(n));
}

void Asm::ldr_lit(int d, int64_t l) {
    fixups.push_back({len(), "b19", l, ""});
    word(0x58000000u + uint32_t(d));
}

void Asm::adr_label(int d, int64_t l) {
    fixups.push_back({len(), "adr", l, ""});
    word(0x10000000u + uint32_t(d));
}

// Ends up as the signed distance from this entry to the label, so the table does not depend on its
// load address.
void Asm::table_entry(int64_t l) {
    fixups.push_back({len(), "w32", l, ""});
    word(0);
}

void Asm::bl(const std::string& sym) {
    // Label -1 is what makes resolve_labels keep this for the image builder.
    fixups.push_back({len(), "b26", -1, sym});
    word(0x94000000u);
}

// The writers place the globals area on a 4096-byte boundary, so its page
// address is exact and the code reaches each word by an offset.
void Asm::adr_sym(int d, const std::string& sym) {
    fixups.push_back({len(), "adrp", -1, sym});
    word(0x90000000u + uint32_t(d));
    if (sym == "globals") return;
    // Recorded after the first word, so it refers to the add that follows. That add puts the
    // offset within the page on top of the page address, with d as both source and destination.
    fixups.push_back({len(), "add12", -1, sym});
    word(0x91000000u + uint32_t(d) * 32u + uint32_t(d));
}

// Low half first, so the eight bytes read back as one little-endian 64-bit value.
void Asm::pool_entry(int64_t v) {
    uint64_t u = uint64_t(v);
    word(u & 0xFFFFFFFF);
    word((u >> 32) & 0xFFFFFFFF);
}

}  // namespace zyl::a64
