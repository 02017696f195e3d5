#pragma once
#include <cstdint>

namespace zyl::ast {

// A source position: line and column from 1; the column counts characters.
struct Pos {
    int64_t line = 0;
    int64_t col = 0;
    bool operator==(const Pos&) const = default;
};

}  // namespace zyl::ast
