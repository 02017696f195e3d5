#pragma once
// Program-wide line numbers: each file of a program owns a range of lines,
// so a position alone tells the file; reports subtract the base again.
#include <cstdint>

#include "ast/pos.hpp"

namespace zyl::ast {

// File k of a program has the line base k * FILE_LINES.
constexpr int64_t FILE_LINES = 1048576;  // 0x100000
// The prelude's base, above every file a program may have; the standard
// types follow one file range later.
constexpr int64_t PRELUDE_BASE = 1073741824;  // 0x40000000

inline bool in_prelude(Pos p) { return p.line >= PRELUDE_BASE; }

// Orders positions by line, then column, as one number. A source line may
// be far longer than any real one (a generated line of megabytes), so the
// column takes 32 bits: with fewer, a position past them sorted after the
// next line's.
inline int64_t pos_key(Pos p) { return int64_t(p.line) * (int64_t(1) << 32) + p.col; }

}  // namespace zyl::ast
