#pragma once
#include <cstdint>
#include <string>

#include "ast/json_api.hpp"

namespace zyl::ast {

// A source position: line and column from 1; the column counts characters.
// Two 32-bit halves: a source is at most 256 MiB and program-wide line
// bases stay below 2^31, so every position fits.
struct Pos {
    int32_t line = 0;
    int32_t col = 0;
    constexpr Pos() = default;
    constexpr Pos(int64_t l, int64_t c) : line(int32_t(l)), col(int32_t(c)) {}
    bool operator==(const Pos&) const = default;
    ZYL_AST_JSON(Pos)
};

// A place as reports, keys and trap texts write it: "LINE:COL", and
// "PATH:LINE:COL" with its file.
inline std::string pos_text(Pos p) { return std::to_string(p.line) + ":" + std::to_string(p.col); }
inline std::string place_text(const std::string& path, Pos p) { return path + ":" + pos_text(p); }

// A name with the position of its first token; a dotted name is one text.
struct Ident {
    std::string name;
    Pos pos;
    bool operator==(const Ident&) const = default;
    ZYL_AST_JSON(Ident)
};

}  // namespace zyl::ast
