#pragma once
// The executable image a back end fills and a writer turns into a file:
// machine code with open references, read-only data, the size of the global
// area, imported system functions and the call rows of stack traces.
#include <cstdint>
#include <string>
#include <vector>

#include "host/omap.hpp"
#include "host/members.hpp"

namespace zyl::codegen {

using Bytes = std::vector<uint8_t>;

// An open 4-byte reference in the code, resolved by the linker.
struct Reloc {
    int64_t at = 0;    // code offset of the field (AArch64: the instruction word)
    std::string kind;  // "rel32", "b26", "adrp" or "add12"
    std::string sym;   // target symbol
    int64_t tail = 0;  // "rel32": instruction bytes after the field
};

// One row of the stack-trace table.
struct CallRow {
    int64_t off = 0;   // code offset just after the call
    int64_t pos = 0;   // file << 44 | line << 20 | column
    std::string func;  // function in whose source the call stands
};

// The frame of one function of a Windows x86-64 image, for the unwind
// data the system walks the stack with: a frame kept in rbp (push rbp;
// mov rbp, rsp), or a frame of fixed size below pushed registers.
struct FrameRow {
    int64_t start = 0;  // code offset of the function
    int64_t end = 0;    // code offset just past it
    bool rbp = true;    // push rbp; mov rbp, rsp opens it
    // Otherwise: the registers (x86-64 numbers) pushed at the start, one
    // byte each, then a sub rsp of `alloc` bytes. `prolog`: the opening's
    // bytes in all, and `pushed` the end of an rbp opening's push (either
    // instruction may carry padding prefixes).
    std::vector<int> pushes;
    int64_t alloc = 0;
    int64_t prolog = 4;
    int64_t pushed = 1;
};

struct Image {
    Bytes code;
    OrderedMap<std::string, int64_t> funcs;  // code symbol -> code offset
    std::vector<Reloc> relocs;
    Bytes data;
    OrderedMap<std::string, int64_t> data_syms;  // "d:..." -> data offset
    int64_t globals = 72;                         // 8-byte writable words
    int64_t entry = 0;                            // code offset of the entry routine
    std::vector<CallRow> calls;
    std::vector<std::string> imports;  // index k owns import slot k
    std::vector<FrameRow> frames;      // Windows x86-64 only, in code order
    // Whether each function takes source parameters, as trap frames name
    // it; filled on first use, so a trap site costs no walk of the module.
    OrderedMap<std::string, char> frame_params;

    ZYL_COPY_MEMBERS(Image)
};

}  // namespace zyl::codegen
