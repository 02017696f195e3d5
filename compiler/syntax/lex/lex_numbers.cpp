// Number literals: integers in four radixes, floats, and tuple indexes.
#include <cmath>
#include <cstdlib>

#include "fix/fix.hpp"
#include "host/text.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::syntax {

// Reads a number literal at a given index, pushes a token for it and returns the index where
// lexing goes on. Lexer::number tries short plain decimals, then tuple indexes after a dot, then
// floats, then integers in four radixes. The order matters: a tuple index must be claimed before
// float_end could take `0.1` out of `t.0.1`. parse_int sorts a digit run into a value, 2^63, too
// large or malformed; same_bits_help and number_suffix word the help for the last two. After a
// report a token is still pushed, so the literal keeps its place in the stream.
static bool digit_lex_numbers(char32_t c) { return c >= '0' && c <= '9'; }

// Letters count on from 10 in either case, so `f` and `F` are both 15. A digit too big for the
// radix gives -1, as `9` does in radix 8. So does `_`, which is why callers strip underscores
// first.
static int to_digit(char32_t c, int64_t radix) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = static_cast<int>(c - '0');
    else if (c >= 'a' && c <= 'z')
        v = static_cast<int>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'Z')
        v = static_cast<int>(c - 'A' + 10);
    return v >= 0 && v < radix ? v : -1;
}

// Underscores count wherever they stand, so `1__0_` is one run of five characters. With no digit
// or `_` at i, the result is i itself.
int64_t digits_end(Line line, int64_t i) {
    while (digit_lex_numbers(at(line, i)) || at(line, i) == '_') ++i;
    return i;
}

// Gives the index just past a float literal, or -1 when the text at start isn't one and should be
// read as an integer.
int64_t float_end(Line line, int64_t start) {
    char32_t n1 = at(line, start + 1);
    if (at(line, start) == '0' && (n1 == 'x' || n1 == 'b' || n1 == 'o')) return -1;
    int64_t end = digits_end(line, start);
    bool is_float = false;
    // The dot belongs to the number only when a digit follows. `1..5` and `1.to_f32()` therefore
    // keep `1` as an integer and leave the dot for the next token.
    if (at(line, end) == '.' && digit_lex_numbers(at(line, end + 1))) {
        end = digits_end(line, end + 1);
        is_float = true;
    }
    if (at(line, end) == 'e' || at(line, end) == 'E') {
        int64_t sign = at(line, end + 1) == '+' || at(line, end + 1) == '-' ? 1 : 0;
        // An exponent needs a digit after `e` and its optional sign. `1_0.5e-3` ends at index 8,
        // while `2.5e` ends at 3 with the `e` left over, and `2e` is no float at all.
        if (digit_lex_numbers(at(line, end + 1 + sign))) {
            end = digits_end(line, end + 1 + sign);
            is_float = true;
        }
    }
    return is_float ? end : -1;
}

// Takes bare digits: no prefix, sign or underscore. The number in the result means something only
// with the tag Value; the other tags carry 0.
IntParse parse_int(Line digits, int64_t radix) {
    if (digits.empty()) return {IntParse::Invalid, 0};
    const __int128 max = INT64_MAX;
    const __int128 min = INT64_MIN;
    // v counts up and n counts down over the same digits, because int64 reaches one further below
    // zero than above. For 9223372036854775808, v passes max while n lands exactly on min, and
    // that pair is what MinMagnitude reports.
    __int128 v = 0, n = 0;
    bool over = false, nover = false;
    for (char32_t c : digits) {
        int d = to_digit(c, radix);
        // A bad digit found after the value has already overflowed is still reported as Overflow.
        if (d < 0) return {over ? IntParse::Overflow : IntParse::Invalid, 0};
        // An accumulator stops growing once it leaves the 64-bit range, so a step starts from a
        // value within it and the product with the radix stays inside __int128.
        if (!over) {
            v = v * radix + d;
            if (v > max) over = true;
        }
        if (!nover) {
            n = n * radix - d;
            if (n < min) nover = true;
        }
    }
    if (over) return {!nover && n == min ? IntParse::MinMagnitude : IntParse::Overflow, 0};
    return {IntParse::Value, static_cast<int64_t>(v)};
}

// A hexadecimal or binary literal of 64 bits whose top bit is set: a mask
// such as 0x8080808080808080. The int holding those bits is negative; its
// literal is offered.
static std::string same_bits_help(Line digits, int64_t radix) {
    // number() calls this only after parse_int said Overflow, so a v that survives the loop lies
    // between 2^63 + 1 and 2^64 - 1, and its negative fits in an `int`.
    if (radix != 16 && radix != 2) return "";
    unsigned __int128 v = 0;
    for (char32_t c : digits) {
        int d = to_digit(c, radix);
        if (d < 0) return "";
        v = v * unsigned(radix) + unsigned(d);
        if (v >> 64) return "";
    }
    unsigned __int128 neg = (unsigned __int128)1 << 64;
    // Two's complement: the same bits read as signed are v - 2^64. For 0x8080808080808080 the
    // magnitude is 0x7F7F7F7F7F7F7F80, offered with a minus sign.
    neg -= v;
    std::string text;
    // The remainders come lowest digit first, hence the insertion at the front.
    for (; neg > 0; neg /= unsigned(radix)) text.insert(text.begin(), "0123456789ABCDEF"[int(neg % unsigned(radix))]);
    std::string lit = std::string("-0") + (radix == 16 ? "x" : "b") + text;
    return "an `int` holds these 64 bits as a negative number: write `" + lit + "`, or build the pattern from smaller parts";
}

namespace {

// Rust's `127i8` and `5_u8`, C's and Java's `10L`, `2u` and `7f`: a
// literal has no type suffix. The suffix's reading: the help, the literal
// written without it, and whether that means the same number.
struct Suffix {
    std::string help;
    std::string write;
    // Makes number() push a float token for an integer-looking literal such as `7f`.
    bool is_float = false;
    // Chooses between SUFFIX_SURE and SUFFIX_UNSURE in the integer report.
    bool sure = false;
};

std::optional<Suffix> number_suffix(const std::string& t, bool fractional) {
    // After a prefix, letters can be digits, as the `f` in `0x1f`, so no suffix is looked for.
    if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'b' || t[1] == 'o')) return std::nullopt;
    size_t k = 0;
    // With fractional set, the exponent and its sign belong to the number: `1e3d` splits into
    // `1e3` and `d`. Without it, `5_u8` splits into `5_` and `u8`, and the underscore is dropped
    // below.
    while (k < t.size() && ((t[k] >= '0' && t[k] <= '9') || t[k] == '_' ||
                            (fractional && (t[k] == '.' || t[k] == 'e' || t[k] == 'E' || t[k] == '+' || t[k] == '-'))))
        ++k;
    std::string digits, suffix = t.substr(k);
    for (size_t j = 0; j < k; ++j)
        if (t[j] != '_') digits += t[j];
    if (digits.empty() || suffix.empty()) return std::nullopt;
    // These become a conversion call, so `127i8` is written `127.to_i8()`. A fractional literal
    // accepts only `f32` from this list.
    for (const char* w : {"i8", "i16", "i32", "u8", "u16", "u32", "u64", "f32"})
        if (suffix == w && (!fractional || suffix == "f32"))
            return Suffix{"a number takes no type suffix: convert it, `" + digits + ".to_" + suffix + "()`",
                          digits + ".to_" + suffix + "()", false, false};
    for (const char* w : {"i64", "isize", "usize", "L", "l", "u", "U", "UL", "ul", "LL", "n"})
        if (suffix == w && !fractional)
            return Suffix{"a number takes no type suffix: write `" + digits + "`, an `int`", digits, false, true};
    for (const char* w : {"f64", "f", "F", "d", "D"}) {
        if (suffix != w) continue;
        // An integer gets `.0` so that the rewritten literal reads as a float: `7f` becomes `7.0`.
        std::string f = fractional ? digits : digits + ".0";
        return Suffix{"a number takes no type suffix: write `" + f + "`, a `float`", f, true, true};
    }
    return std::nullopt;
}

}  // namespace

int64_t Lexer::number(Line line, int64_t start, int64_t line_no) {
    ast::Pos pos{line_no, start + 1};
    {
        // Nearly every literal is a few decimal digits followed by no
        // letter, `_` or `.`: its value, as the roads below would find it.
        int64_t len = static_cast<int64_t>(line.size());
        int64_t end = start;
        int64_t v = 0;
        while (end < len && end - start < 19 && digit_lex_numbers(line[end])) v = v * 10 + (line[end++] - '0');
        char32_t next = at(line, end);
        // At most 18 digits means a value below 10^18, which fits in int64. A dot sends even
        // `1..5` down the slower road, where float_end decides whose dot it is.
        if (end > start && end - start <= 18 && !ascii_alnum(next) && next != '_' && next != '.') {
            push(Tok::integer(v), pos);
            return end;
        }
    }
    auto too_big = [&](int64_t end, std::string help = "") {
        error(rules::code(Rule::lex_num_3), pos,
              "integer literal `" + text_of(line, start, end) + "` doesn't fit in `int` (64-bit signed)",
              std::move(help));
        push_zero(pos);
    };
    // One dot before the digits marks a tuple index; two mark a range, so the `5` in `0..5` is an
    // ordinary number. Only plain digits are read here, which splits `t.0.1` into the indexes 0
    // and 1.
    if (start > 0 && line[start - 1] == '.' && (start < 2 || line[start - 2] != '.')) {
        int64_t end = start;
        while (digit_lex_numbers(at(line, end))) ++end;
        IntParse p = parse_int(line.subspan(static_cast<size_t>(start), static_cast<size_t>(end - start)), 10);
        if (p.tag == IntParse::Value)
            push(Tok::integer(p.value), pos);
        else
            too_big(end);
        return end;
    }
    int64_t fe = float_end(line, start);
    if (fe >= 0) {
        std::string t;
        for (int64_t k = start; k < fe; ++k)
            if (line[k] != '_') t += static_cast<char>(line[k]);
        // Overflow gives an infinity; underflow a tiny or zero value.
        char* stop = nullptr;
        double v = std::strtod(t.c_str(), &stop);
        // strtod must consume the whole text; if it stops early, the infinity steers the literal
        // into the error below.
        if (stop != t.c_str() + t.size()) v = INFINITY;
        // `2.5f`, `1e3d`: the suffix goes with the literal.
        int64_t se = fe;
        while (ascii_alnum(at(line, se)) || at(line, se) == '_') ++se;
        // An unknown suffix falls through: `2.5abc` pushes 2.5 and returns fe, leaving `abc` to be
        // lexed next.
        if (se > fe && std::isfinite(v)) {
            std::string whole = text_of(line, start, se);
            if (auto sx = number_suffix(whole, true)) {
                report(rules::code(Rule::lex_num_1), pos, "invalid floating-point literal `" + whole + "`", sx->help, true,
                       fix::SUFFIX_SURE);
                attach({fix::span(pos, {line_no, se + 1}, sx->write)});
                push(Tok::floating(v), pos);
                return se;
            }
        }
        if (std::isfinite(v)) {
            push(Tok::floating(v), pos);
        } else {
            error(rules::code(Rule::lex_num_3), pos,
                  "floating-point literal `" + text_of(line, start, fe) + "` doesn't fit in `float`", "");
            push_zero(pos);
        }
        return fe;
    }
    int64_t radix = 10;
    int64_t from = start;
    char32_t n1 = at(line, start + 1);
    if (line[start] == '0' && (n1 == 'x' || n1 == 'b' || n1 == 'o')) {
        radix = n1 == 'x' ? 16 : n1 == 'b' ? 2 : 8;
        from = start + 2;
    }
    // The whole run of letters and digits is taken, so `12abc` is one bad literal and not a number
    // followed by a name. A lone `0x` leaves the run empty, which parse_int calls Invalid.
    int64_t end = from;
    while (ascii_alnum(at(line, end)) || at(line, end) == '_') ++end;
    Line run = line.subspan(static_cast<size_t>(from), static_cast<size_t>(end - from));
    // Filled only if the run has a `_`. It is declared outside the loop because run then views it,
    // and both parse_int and same_bits_help read run later.
    Chars ds;
    for (char32_t c : run)
        if (c == '_') {
            for (char32_t d : run)
                if (d != '_') ds.push_back(d);
            run = Line(ds);
            break;
        }
    IntParse p = parse_int(run, radix);
    switch (p.tag) {
        case IntParse::Value: push(Tok::integer(p.value), pos); break;
        // The magnitude 2^63 is an `int` only with a minus sign, so it gets a token kind of its
        // own instead of a value.
        case IntParse::MinMagnitude: push(Tok::of(TokTag::IntMin), pos); break;
        case IntParse::Overflow: too_big(end, same_bits_help(run, radix)); break;
        case IntParse::Invalid: {
            std::string t = text_of(line, start, end);
            auto sx = number_suffix(t, false);
            report(rules::code(Rule::lex_num_1), pos, "invalid integer literal `" + t + "`", sx ? sx->help : "",
                   sx.has_value(), sx ? std::string(sx->sure ? fix::SUFFIX_SURE : fix::SUFFIX_UNSURE) : "");
            if (!sx) {
                push_zero(pos);
                break;
            }
            attach({fix::span(pos, {line_no, end + 1}, sx->write)});
            // `7f` is the float it means, so what follows it reads on as it would.
            if (sx->is_float)
                push(Tok::floating(std::strtod(sx->write.c_str(), nullptr)), pos);
            else if (auto v = parse_int(text::chars(sx->write.substr(0, sx->write.find('.'))), 10); v.tag == IntParse::Value)
                push(Tok::integer(v.value), pos);
            else
                push_zero(pos);
            break;
        }
    }
    return end;
}

}  // namespace zyl::syntax
