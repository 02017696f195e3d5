#pragma once
// Reading back the fields of a PE32+ file the writer made.
#include <cstdint>
#include <string>

#include "codegen/image.hpp"

namespace zyl::pe_read {

// The little-endian number of n bytes at `at`.
inline int64_t u(const codegen::Bytes& b, int64_t at, int n) {
    int64_t v = 0;
    for (int i = 0; i < n; i++) v |= int64_t(b[size_t(at + i)]) << (8 * i);
    return v;
}

// Offsets in the file of the optional header and of section k's header.
constexpr int64_t OPT = 0x98;
inline int64_t sec(int k) { return OPT + 0xF0 + 40 * k; }

inline std::string sec_name(const codegen::Bytes& f, int k) {
    std::string s;
    for (int i = 0; i < 8 && f[size_t(sec(k) + i)] != 0; ++i) s += char(f[size_t(sec(k) + i)]);
    return s;
}

}  // namespace zyl::pe_read
