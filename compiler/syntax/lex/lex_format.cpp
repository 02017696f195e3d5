// Format specifications after the colon of a hole:
// [[fill]align][+][0][width][,][.decimals][x|b|e]
#include "host/text.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::syntax {

// Finds, parses and explains the format specification in a hole. spec_colon locates the colon that
// ends the expression, parse_spec turns the text into a FormatSpec or nullopt, and spec_why words
// the reason for a refusal. parse_spec and spec_why walk the same grammar in the same order, so a
// change to one needs the same change in the other. This limit bounds both the width and the
// decimal places.
static constexpr int64_t SPEC_MAX = 1000;

bool is_align(char32_t c) { return c == '<' || c == '>' || c == '^'; }

static bool digit(char32_t c) { return c >= '0' && c <= '9'; }

// Returns the index of the first `:` outside brackets, strings and character literals, or -1. In
// `f(a:1):>8` scanned from 0, the colon at 3 has depth 1, so the answer is 6.
int64_t spec_colon(Line line, int64_t n, int64_t i) {
    int64_t depth = 0;
    int64_t k = i;
    while (k < n) {
        char32_t c = line[k];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
            ++k;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
            ++k;
        } else if (c == '"') {
            k = skip_string(line, n, k);
            if (k < 0) return -1;
        } else if (c == '\'' && k + 1 < n && line[k + 1] == '\\') {
            // Starting at k + 3 passes the escaped character, so in `'\''` the middle quote isn't
            // taken for the closing one.
            int64_t q = index_of(line, n, k + 3, '\'');
            k = q >= 0 ? q + 1 : k + 1;
        } else if (c == '\'' && k + 2 < n && line[k + 2] == '\'') {
            // Stepping over the whole literal keeps the colon in `':'` from being found.
            k += 3;
        } else if (c == ':' && depth == 0 && !(k + 1 < n && line[k + 1] == '=')) {
            return k;
        } else {
            ++k;
        }
    }
    return -1;
}

// Gives nullopt for a non-digit or a value above SPEC_MAX, stopping before v can overflow. An
// empty range gives 0, so callers check for digits first.
std::optional<int64_t> spec_number(Line c, int64_t from, int64_t to) {
    int64_t v = 0;
    for (int64_t k = from; k < to; ++k) {
        if (!digit(c[k])) return std::nullopt;
        v = v * 10 + static_cast<int64_t>(c[k] - '0');
        if (v > SPEC_MAX) return std::nullopt;
    }
    return v;
}

// An empty result means no conflict. `e` may have decimals, but not `,`.
std::string spec_conflict(const ast::FormatSpec& s) {
    bool has_b = s.flags.find('b') != std::string::npos;
    bool has_e = s.flags.find('e') != std::string::npos;
    if ((s.hex || has_b) && s.precision) return "`x` and `b` take no `.N`";
    if ((s.hex || has_b || has_e) && s.flags.find(',') != std::string::npos)
        return "`,` goes with a decimal number, not `x`, `b` or `e`";
    return "";
}

std::optional<ast::FormatSpec> parse_spec(Line c) {
    ast::FormatSpec s;
    int64_t n = static_cast<int64_t>(c.size());
    int64_t k = 0;
    // Looking at the second character first lets an alignment sign be the fill: `>>8` fills with
    // `>` and aligns with `>`.
    if (n >= 2 && is_align(c[1])) {
        s.fill = text::from_code(c[0]);
        s.align = text::from_code(c[1]);
        k = 2;
    } else if (n >= 1 && is_align(c[0])) {
        s.align = text::from_code(c[0]);
        k = 1;
    }
    if (at(c, k) == '+') {
        s.flags += '+';
        ++k;
    }
    // A zero is a flag only before another digit: `08` is zero padding with width 8, while `0`
    // alone is a width of 0.
    if (at(c, k) == '0' && digit(at(c, k + 1))) {
        if (s.align) return std::nullopt;
        s.flags += '0';
        ++k;
    }
    int64_t start = k;
    while (k < n && digit(c[k])) ++k;
    if (k > start) {
        s.width = spec_number(c, start, k);
        if (!s.width) return std::nullopt;
    }
    if (at(c, k) == ',') {
        s.flags += ',';
        ++k;
    }
    if (at(c, k) == '.') {
        ++k;
        start = k;
        while (k < n && digit(c[k])) ++k;
        if (k == start) return std::nullopt;
        s.precision = spec_number(c, start, k);
        if (!s.precision) return std::nullopt;
    }
    char32_t t = at(c, k);
    if (t == 'x') {
        s.hex = true;
        ++k;
    } else if (t == 'b' || t == 'e') {
        s.flags += static_cast<char>(t);
        ++k;
    }
    // Parts out of order or unknown letters are left over here, as the `d` in `8d`.
    if (k != n) return std::nullopt;
    if (!spec_conflict(s).empty()) return std::nullopt;
    return s;
}

// Expects a specification that parse_spec refuses: the last return names the `,` conflict without
// testing for it, as every other cause has been ruled out by then.
std::string spec_why(Line c) {
    int64_t n = static_cast<int64_t>(c.size());
    int64_t k = 0;
    bool aligned = false;
    if (n >= 2 && is_align(c[1])) {
        aligned = true;
        k = 2;
    } else if (n >= 1 && is_align(c[0])) {
        aligned = true;
        k = 1;
    }
    if (at(c, k) == '+') ++k;
    if (at(c, k) == '0' && digit(at(c, k + 1))) {
        if (aligned) return "`0` pads with zeros by itself; drop the alignment, or write the fill as `0>8`";
        ++k;
    }
    int64_t start = k;
    while (k < n && digit(c[k])) ++k;
    if (k - start > 19) return "`" + text_of(c, start, k) + "` is too large";
    int64_t width = 0;
    // SPEC_MAX + 1 marks a number that is too big, so `5000` is reported below as a width over the
    // limit.
    if (k > start) width = spec_number(c, start, k).value_or(SPEC_MAX + 1);
    if (at(c, k) == ',') ++k;
    // -1 means no decimals were given, which keeps `.0` distinct when `x` and `b` are checked.
    int64_t precision = -1;
    if (at(c, k) == '.') {
        ++k;
        start = k;
        while (k < n && digit(c[k])) ++k;
        if (k == start) return "`.` needs the number of decimal places";
        if (k - start > 19) return "`" + text_of(c, start, k) + "` is too large";
        precision = spec_number(c, start, k).value_or(SPEC_MAX + 1);
    }
    char32_t type = 0;
    char32_t t = at(c, k);
    if (t == 'x' || t == 'b' || t == 'e') {
        type = t;
        ++k;
    }
    // Leftover text is reported ahead of the range errors.
    if (k < n) return "unexpected `" + text_of(c, k, n) + "`";
    if (width > SPEC_MAX) return "a width is at most " + std::to_string(SPEC_MAX);
    if (precision > SPEC_MAX) return "decimal places are at most " + std::to_string(SPEC_MAX);
    if ((type == 'x' || type == 'b') && precision >= 0) return "`x` and `b` take no `.N`";
    return "`,` goes with a decimal number, not `x`, `b` or `e`";
}

}  // namespace zyl::syntax
