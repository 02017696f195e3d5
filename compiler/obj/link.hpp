#pragma once
// The linker: resolves an image's relocations once a writer has chosen the
// load addresses, and the byte helpers every writer shares.
#include <cstdint>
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
void put(Bytes& out, int64_t v, int n);  // n <= 8 low bytes, least significant first
Result<Bytes, Fault> bytes_of(const std::vector<int64_t>& xs);
// Lower-case hexadecimal, 64 bytes per line, no line feed after the last.
std::string hex(const Bytes& bytes);

}  // namespace zyl::obj
