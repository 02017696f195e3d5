#pragma once
// The ELF writer: a Linux executable for x86-64 (machine 62) or AArch64
// (machine 183), loaded at BASE, static or asking the dynamic loader to fill
// one slot per import from the C library.
#include <cstdint>

#include "codegen/fault.hpp"
#include "codegen/image.hpp"
#include "host/result.hpp"
#include "obj/link.hpp"

namespace zyl::obj {

inline constexpr int64_t BASE = 0x400000;

// The file's bytes; an image with imports takes the dynamic form.
Result<codegen::Bytes, codegen::Fault> elf(const codegen::Image& img, int machine);
Result<codegen::Bytes, codegen::Fault> elf_dynamic(const codegen::Image& img, int machine);

// The pieces append to an Out; a broken invariant becomes its fault.
// Appends the symbol table of every code symbol and the section headers, and
// patches the ELF header to point at them.
void symbols(Out& out, const codegen::Image& img, int64_t code_addr, int64_t code_off);
void header(Out& out, int machine, int64_t entry);  // 2 program headers
void header_n(Out& out, int machine, int64_t entry, int phnum);
void program_header(Out& out, int64_t type, int64_t flags, int64_t offset, int64_t addr, int64_t filesz,
                    int64_t memsz, int64_t align);
void segment(Out& out, int64_t flags, int64_t offset, int64_t addr, int64_t filesz, int64_t memsz);
// Overwrites the n (0..8) low bytes of v at `at`, which must lie inside the
// bytes written so far.
void patch(Out& out, int64_t at, int64_t v, int n);

}  // namespace zyl::obj
