#pragma once
// The language's number texts: shortest float text and number parsing.
#include <cstdint>
#include <optional>
#include <string>

namespace zyl::num {

// Shortest text that reads back as the same float, in the language's form:
// "1.0", "0.0001", "1e-05", "1e+16", "-0.0", "nan", "inf".
std::string float_text(double v);
// The same for a single-precision value held exactly in the double.
std::string float32_text(double v);
// Exactly `decimals` digits after the point, rounded half to even on the
// exact value; "-" whenever the sign bit is set ("-0.00").
std::string float_fixed(double v, int decimals);
std::string int_text(int64_t v);

// Parses a float text as the language does: optional "-", digits, optional
// "." and digits, optional exponent; also "inf", "-inf" and "nan". Correctly
// rounded; overflow gives an infinity and underflow a zero. None when
// refused.
std::optional<double> parse_float(const std::string& s);
// The lexer's and JSON reader's form: a refused text gives the NaN with bits
// 0x7FF8000000000001, while "nan" gives 0x7FF8000000000000.
double parse_float_or_nan(const std::string& s);
// Parses a decimal 64-bit integer: optional "-", then digits only. None when
// refused or out of range.
std::optional<int64_t> parse_int(const std::string& s);

}  // namespace zyl::num
