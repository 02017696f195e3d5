#pragma once
// The format specification of an interpolation hole, `{n:>8}`.
#include <cstdint>
#include <optional>
#include <string>

namespace zyl::ast {

struct FormatSpec {
    std::optional<std::string> fill;   // one character
    std::optional<std::string> align;  // "<", ">" or "^"
    std::optional<int64_t> width;
    std::optional<int64_t> precision;
    bool hex = false;
    std::string flags;  // "+", "0", "," in that order, then "b" or "e"
    bool operator==(const FormatSpec&) const = default;
};

}  // namespace zyl::ast
