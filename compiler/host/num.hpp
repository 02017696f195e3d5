#pragma once
// The language's number texts: shortest float text and number parsing.
#include <cstdint>
#include <optional>
#include <string>

namespace zyl::num {

// Shortest text that reads back as the same float, in the language's form.
std::string float_text(double v);
std::string int_text(int64_t v);
// Parses a float literal text as the language does; none when refused.
std::optional<double> parse_float(const std::string& s);
// Parses an integer text; none when refused or out of range.
std::optional<int64_t> parse_int(const std::string& s);

}  // namespace zyl::num
