#pragma once
// The linker: resolves an image's relocations once a writer has chosen the
// load addresses, and the byte helpers every writer shares.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codegen/fault.hpp"
#include "codegen/image.hpp"
#include "host/result.hpp"

namespace zyl::obj {

using codegen::Bytes;
using codegen::Fault;

// A copy of img.code with every relocation applied in list order; code, data
// and bss are the load addresses of code offset 0, data offset 0 and global
// word 0.
Result<Bytes, Fault> link(const codegen::Image& img, int64_t code, int64_t data, int64_t bss);
// "globals" -> bss; "imp:NAME" -> the slot after the global words; "d:..." ->
// data; anything else a code symbol.
Result<int64_t, Fault> address(const codegen::Image& img, const std::string& sym, int64_t code, int64_t data,
                               int64_t bss);
// Patches the 4-byte field at r.at for target `to`, the field lying at `pc`.
Result<Unit, Fault> link_reloc(Bytes& out, const codegen::Reloc& r, int64_t to, int64_t pc);

int64_t read32(const Bytes& bytes, int64_t at);  // unsigned little-endian
int64_t signed32(int64_t w);
int64_t align_up(int64_t n, int64_t a);

// A file being written. A broken invariant of the writing (a field wider
// than a word, a patch outside the bytes) is kept as the first fault: the
// writer hands it back instead of the bytes, as the assembler does.
struct Out {
    Bytes bytes;
    std::optional<Fault> fault;

    void fail(const std::string& message);
    int64_t size() const { return int64_t(bytes.size()); }
};

// Appends the n low bytes of v, least significant first. n must lie in
// 0..8: any other count is a fault and appends nothing.
void put(Out& out, int64_t v, int n);
Result<Bytes, Fault> bytes_of(const std::vector<int64_t>& xs);
// Lower-case hexadecimal, 64 bytes per line, no line feed after the last.
std::string hex(const Bytes& bytes);

}  // namespace zyl::obj
