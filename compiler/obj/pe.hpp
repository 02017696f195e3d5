#pragma once
// The PE32+ writer: a Windows console executable for x86-64 (machine
// 0x8664) or Arm64 (0xAA64), loaded at the fixed base PE_BASE, with its
// imports grouped by the system DLL that exports them. No base relocations,
// resources, debug data or symbols; an x86-64 image has the unwind data of
// its frames, which Windows walks to find a handler of an exception.
#include <cstdint>
#include <string>
#include <vector>

#include "codegen/fault.hpp"
#include "codegen/image.hpp"
#include "host/omap.hpp"
#include "host/result.hpp"
#include "obj/link.hpp"

namespace zyl::obj {

inline constexpr int64_t PE_BASE = 0x140000000;
inline constexpr int64_t PE_SECTION_ALIGN = 0x1000;
inline constexpr int64_t PE_FILE_ALIGN = 0x200;
inline constexpr int64_t PE_HEADERS = 0x400;
inline constexpr int64_t PE_CODE_RVA = 0x1000;
inline constexpr int PE_AMD64 = 0x8664;
inline constexpr int PE_ARM64 = 0xAA64;

struct PeDll {
    std::string name;                // the DLL file name
    std::vector<std::string> funcs;  // imported functions, first use first
};

struct PeImports {
    Bytes bytes;           // the .idata section
    int64_t iat = 0;       // RVA of the first import address table; 0 without DLLs
    int64_t iat_size = 0;  // all import address tables together
    int64_t dir_size = 0;  // 20 * (DLL count + 1)
    OrderedMap<std::string, int64_t> slots;  // "imp:NAME" -> RVA of its address table entry
};

// The system DLLs, in the order their import tables are written.
const std::vector<std::string>& PE_DLLS();
// The DLL that exports a function; KERNEL32.dll for any name no rule names.
std::string pe_dll_of(const std::string& func);

Result<Bytes, Fault> pe_image(const codegen::Image& img);
Result<Bytes, Fault> pe_image_for(const codegen::Image& img, int machine);
Result<Bytes, Fault> pe(const codegen::Image& img, const std::vector<PeDll>& dlls, int machine);
// The .idata contents for the DLLs when the section lies at RVA base.
PeImports pe_imports(const std::vector<PeDll>& dlls, int64_t base);
void pe_section(Out& out, const std::string& name, int64_t vsize, int64_t rva, int64_t raw_size, int64_t raw_off,
                int64_t characteristics);
// The exception directory of an x86-64 image's frame rows: a function
// table entry per row, and the unwind data of each for RVA info_rva.
struct PeUnwind {
    Bytes table;
    Bytes info;
};
PeUnwind pe_unwind(const codegen::Image& img, int64_t code_rva, int64_t info_rva);
// The code with every relocation applied against RVAs.
Result<Bytes, Fault> pe_resolve(const codegen::Image& img, const OrderedMap<std::string, int64_t>& slots,
                                int64_t code_rva, int64_t rdata_rva, int64_t bss_rva);
// A fixed executable that prints "hello from ZYL on Windows" and exits with 0.
Result<Bytes, Fault> pe_sample();

}  // namespace zyl::obj
