#pragma once
// The Mach-O writer: an arm64 macOS executable loaded at MACHO_BASE after a
// 4 GiB zero page, with a symbol table of the code symbols, dyld binding of
// one slot per imported system function, and an ad-hoc code signature. The
// extra bytes of `macho_with` (a start-up image) end where the global words
// begin.
#include <cstdint>
#include <string>
#include <vector>

#include "codegen/fault.hpp"
#include "codegen/image.hpp"
#include "host/result.hpp"
#include "obj/link.hpp"

namespace zyl::obj {

inline constexpr int64_t MACHO_BASE = 0x100000000LL;
inline constexpr int64_t MACHO_PAGE = 0x4000;
// The page size of the signature's hashes.
inline constexpr int64_t SIGN_PAGE = 4096;

Result<codegen::Bytes, codegen::Fault> macho(const codegen::Image& img, const std::string& name);
Result<codegen::Bytes, codegen::Fault> macho_with(const codegen::Image& img, const std::string& name,
                                                  const codegen::Bytes& image);

// The dyld bind opcodes of the import slots; empty without imports.
codegen::Bytes bind_info(const codegen::Image& img, int64_t image_size);
void uleb(codegen::Bytes& out, int64_t v);

// The 18 values the load commands are built from, in this order.
struct MachoLayout {
    int64_t text_size = 0, bss_size = 0, link_off = 0, link_size = 0, entry = 0, sig_off = 0, sig_size = 0;
    int64_t code_off = 0, code_size = 0, const_off = 0, const_size = 0, bind_off = 0, bind_size = 0;
    int64_t nsyms = 0, symoff = 0, stroff = 0, strsize = 0, image_size = 0;
};
Out load_commands(const MachoLayout& v);
// Number of load commands: 12 with bind information, else 11.
int64_t command_count(const MachoLayout& v);

// Appends the ad-hoc signature over every byte of out (its length is the
// code limit), identified by name; text_size is the executable segment's
// limit.
void sign(Out& out, const std::string& name, int64_t slots, int64_t text_size);
// The 32-byte SHA-256 digest of bytes[from, to).
codegen::Bytes sha256(const codegen::Bytes& bytes, int64_t from, int64_t to);
// Appends the n low bytes of v, most significant first.
void put_be(Out& out, int64_t v, int n);

}  // namespace zyl::obj
