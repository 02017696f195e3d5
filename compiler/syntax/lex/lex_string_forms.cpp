// The other string forms: bytes literals, raw strings and multi-line
// strings between three double quotes.
#include <cstdio>

#include "host/text.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::syntax {

// Lexes bytes literals, raw strings and strings between triple quotes. bytes_literal turns its
// text into hex digits, while raw_string copies up to the first quote and hands over to raw_quote
// when a `\"` seems meant as a quote. Both work within one line and return the index to go on
// from, which is the line's length if the literal isn't closed. multiline may end on a later line,
// so it returns a Resume with line and column; it finds the closing quotes first, then the shared
// indentation, then collects the text. Reported columns are indexes plus one.
static bool hex_digit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character that hex_digit accepts; whatever isn't a decimal or lowercase digit is
// computed as an uppercase one.
static int hex_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return static_cast<int>(c - 'A' + 10);
}

static void hex_byte(std::string& out, unsigned v) {
    static const char* digits = "0123456789abcdef";
    out += digits[(v >> 4) & 15];
    out += digits[v & 15];
}

// Writes a character as the escapes a bytes literal accepts, one per UTF-8 byte: U+00E9 becomes
// `\xc3\xa9`.
std::string utf8_escapes(char32_t c) {
    std::string bytes;
    text::append_utf8(bytes, c);
    std::string out;
    for (unsigned char b : bytes) {
        out += "\\x";
        hex_byte(out, b);
    }
    return out;
}

bool bytes_unicode(Line line, int64_t i) {
    if (at(line, i + 1) != 'u' || at(line, i + 2) != '{') return false;
    int64_t k = i + 3;
    while (hex_digit(at(line, k))) ++k;
    int64_t n = k - (i + 3);
    if (n < 1 || n > 6 || at(line, k) != '}') return false;
    return hex_char(line, i + 3, k).has_value();
}

// The token's text is two hex digits per byte, not the bytes themselves: `b"A\n"` gives `410a`. A
// bad escape or character is reported and adds no byte, and scanning goes on, so one literal can
// yield several reports and still its token.
int64_t Lexer::bytes_literal(Line line, int64_t start, int64_t line_no) {
    ast::Pos pos{line_no, start + 1};
    int64_t len = static_cast<int64_t>(line.size());
    std::string hex;
    int64_t i = start + 2;
    while (i < len) {
        char32_t c = line[i];
        if (c == '"') {
            push(Tok::with_text(TokTag::Bytes, std::move(hex)), pos);
            return i + 1;
        }
        if (c == '\\') {
            // Escapes are handled before the scan moves on, so the quote in `\"` is consumed here
            // and never seen as the closing one.
            char32_t e = at(line, i + 1);
            int byte = e == 'n' ? 0x0a : e == 't' ? 0x09 : e == 'r' ? 0x0d : e == '0' ? 0 : e == '\\' ? 0x5c
                     : e == '"' ? 0x22 : -1;
            if (byte >= 0) {
                hex_byte(hex, static_cast<unsigned>(byte));
                i += 2;
                continue;
            }
            if (e == 'x' && hex_digit(at(line, i + 2)) && hex_digit(at(line, i + 3))) {
                hex_byte(hex, static_cast<unsigned>(hex_value(line[i + 2]) * 16 + hex_value(line[i + 3])));
                i += 4;
                continue;
            }
            bool fixable_u = bytes_unicode(line, i);
            report(rules::code(Rule::lex_bytes_1), {line_no, i + 1}, "invalid escape in a `bytes` literal",
                   "valid escapes: \\n \\t \\r \\0 \\\\ \\\" \\xHH", fixable_u, "write its UTF-8 bytes");
            if (fixable_u) {
                int64_t close = index_of(line, len, i + 3, '}');
                attach({fix::span({line_no, i + 1}, {line_no, close + 2},
                                  utf8_escapes(*hex_char(line, i + 3, close)))});
            }
            i += 2;
            continue;
        }
        if (c < 128) {
            hex_byte(hex, static_cast<unsigned>(c));
        } else {
            error(rules::code(Rule::lex_bytes_1), {line_no, i + 1},
                  "`" + text::from_code(c) + "` is not ASCII, so it can't be in a `bytes` literal",
                  "write its UTF-8 bytes as `\\xHH` escapes, or use `\"...\".to_bytes()`");
        }
        ++i;
    }
    error(rules::code(Rule::lex_bytes_1), pos, "unterminated `bytes` literal", "close the literal with `\"`");
    // The unclosed literal swallowed the rest of the line, including any closing brackets, so
    // brackets opened on this line are forgotten. No token is pushed.
    forget_line_brackets(line_no);
    return len;
}

// After a raw string that closed on `\"`: does the line go on as if that
// quote were meant to stay in the text? Text, a backslash, a quote or a `(`
// can't follow a string, but `in`, `if`, `and`... can (`r"C:\dir\" if x else y`).
static bool quote_meant(Line line, int64_t j) {
    while (at(line, j) == ' ') ++j;
    // Looks at the first character after the quote that isn't a space. A character that is neither
    // listed nor part of a name lets the quote close the string.
    char32_t c = at(line, j);
    if (c == '"' || c == '\\' || c == '(') return true;
    if (!name_char(c)) return false;
    for (const char* w : {"and", "or", "not", "in", "is", "as", "if", "else", "for"})
        if (word_at(line, j, w)) return false;
    return true;
}

// A raw string written with `\"` for its quotes: one report at the first
// `\"`, and the whole literal read up to its last quote so the rest of the
// line reads as the user meant it.
int64_t Lexer::raw_quote(Line line, int64_t start, int64_t k, int64_t line_no) {
    int64_t len = static_cast<int64_t>(line.size());
    Chars value;
    // Without the `r`, another backslash would start an escape and a brace could start a hole, so
    // the fix is offered only when neither occurs.
    bool plain = true;  // no other backslash or brace: dropping the `r` keeps the text
    int64_t end = -1;
    for (int64_t i = start + 2; i < len; ++i) {
        char32_t c = line[i];
        // The pair adds a bare quote to the value and is stepped over whole, so that quote can't
        // end the literal.
        if (c == '\\' && at(line, i + 1) == '"') {
            value.push_back('"');
            ++i;
            continue;
        }
        if (c == '"') {
            end = i;
            break;
        }
        if (c == '\\' || c == '{' || c == '}') plain = false;
        value.push_back(c);
    }
    // k is the index of the quote, which as a column is the backslash before it.
    report(rules::code(Rule::lex_str_1), {line_no, k},
           "a raw string ends at its first `\"`, so `\\\"` can't put a quote in it",
           "drop the `r` to write the quote as the escape `\\\"`, or put the text between `r\"\"\"` and `\"\"\"`",
           plain && end >= 0, "drop the `r`");
    if (plain && end >= 0) attach({fix::delete_({line_no, start + 1}, {line_no, start + 2})});
    if (end < 0) {
        forget_line_brackets(line_no);
        return len;
    }
    push(Tok::with_text(TokTag::Str, text_of(value)), {line_no, start + 1});
    return end + 1;
}

int64_t Lexer::raw_string(Line line, int64_t start, int64_t line_no) {
    ast::Pos pos{line_no, start + 1};
    int64_t len = static_cast<int64_t>(line.size());
    int64_t k = index_of(line, len, start + 2, '"');
    // The bound on k also covers -1, when the line has no further quote, so line[k - 1] is read
    // only inside the string's text.
    if (k > start + 2 && line[k - 1] == '\\' && quote_meant(line, k + 1)) return raw_quote(line, start, k, line_no);
    if (k >= 0) {
        push(Tok::with_text(TokTag::Str, text_of(line, start + 2, k)), pos);
        return k + 1;
    }
    unterminated(line, start, line_no);
    return len;
}

bool starts_triple(Line line, int64_t i) {
    return i + 2 < static_cast<int64_t>(line.size()) && line[i] == '"' && line[i + 1] == '"' && line[i + 2] == '"';
}

// Returns the index of the closing triple quote, or -1 if this line has none. Unless raw, escapes
// and whole holes are stepped over, so quotes inside them don't close the string; a hole without
// an end uses up the line.
int64_t find_triple(Line line, int64_t i, bool raw) {
    int64_t len = static_cast<int64_t>(line.size());
    while (i < len) {
        char32_t c = line[i];
        if (!raw && c == '\\') {
            i += 2;
        } else if (!raw && c == '{') {
            int64_t close = find_close(line, len, i);
            i = close < 0 ? len : close + 1;
        } else if (starts_triple(line, i)) {
            while (at(line, i + 3) == '"') ++i;
            return i;
        } else {
            ++i;
        }
    }
    return -1;
}

static bool blank_spaces(Line line, int64_t to) {
    for (int64_t k = 0; k < to; ++k)
        if (line[k] != ' ') return false;
    return true;
}

// Counts leading spaces only; a tab ends the count.
static int64_t spaces_lex_string_forms(Line line, int64_t to) {
    int64_t k = 0;
    while (k < to && line[k] == ' ') ++k;
    return k;
}

static bool has_tab(Line line, int64_t to) {
    for (int64_t k = 0; k < to; ++k)
        if (line[k] == '\t') return true;
    return false;
}

Resume Lexer::multiline(const SourceLines& lines, int64_t first, int64_t col, bool raw) {
    ast::Pos pos{first + 1, col + 1};
    // Skips the three quotes, and the `r` before them in a raw string.
    int64_t open_end = raw ? col + 4 : col + 3;
    Line opening = lines[first];
    int64_t olen = static_cast<int64_t>(opening.size());
    Chars value;
    std::vector<Part> parts;
    // A string closed on its opening line keeps its text as it stands, with no indentation
    // removed.
    int64_t one = find_triple(opening, open_end, raw);
    if (one >= 0) {
        if (raw)
            for (int64_t k = open_end; k < one; ++k) value.push_back(opening[k]);
        else
            content(opening, open_end, one, first + 1, false, value, parts);
        push(string_token(value, std::move(parts)), pos);
        return Resume{first, one + 3};
    }
    // Spaces may follow the opening quotes. Other text there is reported once and left out of the
    // value, which starts on the next line.
    for (int64_t k = open_end; k < olen; ++k) {
        if (opening[k] != ' ') {
            error(rules::code(Rule::lex_str_3), {first + 1, open_end + 1}, "text after the opening `\"\"\"`",
                  "start the string's text on the next line, or close it on this line");
            break;
        }
    }
    int64_t n = static_cast<int64_t>(lines.size());
    int64_t last = first + 1;
    int64_t close = -1;
    for (; last < n; ++last) {
        close = find_triple(lines[last], 0, raw);
        if (close >= 0) break;
    }
    if (close < 0) {
        error(rules::code(Rule::lex_str_3), pos, "unterminated multi-line string", "close it with `\"\"\"`");
        // An empty string stands in for the unclosed one, and lexing resumes at the end of the
        // last line.
        push(Tok::with_text(TokTag::Str, ""), pos);
        return Resume{n - 1, static_cast<int64_t>(lines[n - 1].size())};
    }
    Line closing = lines[last];
    // With only spaces before it, the closing quote sets an upper limit on the indentation and its
    // line adds no text. Otherwise that line is text too.
    bool closing_blank = blank_spaces(closing, close);
    for (int64_t k = first + 1; k <= last; ++k) {
        Line l = lines[k];
        int64_t upto = k == last ? close : static_cast<int64_t>(l.size());
        int64_t lead = 0;
        while (lead < upto && (l[lead] == ' ' || l[lead] == '\t')) ++lead;
        // Blank lines may hold tabs, but the closing line is checked even when blank, because its
        // indentation counts.
        if ((k == last || !blank(l, 0, upto)) && has_tab(l, lead))
            error(rules::code(Rule::lex_str_3), {k + 1, 1}, "tab in a multi-line string's indentation",
                  "indent with spaces; write `\\t` for a tab in the text");
    }
    // The smallest indentation wins. With text at 4 and 6 spaces and the closing quotes at 4, four
    // are removed and the second line keeps two; with the quotes at 2, the lines keep two and
    // four.
    int64_t common = closing_blank ? close : spaces_lex_string_forms(closing, close);
    for (int64_t k = first + 1; k < last; ++k) {
        Line l = lines[k];
        int64_t len = static_cast<int64_t>(l.size());
        // Blank lines don't count, or an empty one would bring the shared indentation down to 0.
        if (!blank(l, 0, len)) common = std::min(common, spaces_lex_string_forms(l, len));
    }
    std::vector<Lead> texts;
    for (int64_t k = first + 1; k < last; ++k) {
        int64_t len = static_cast<int64_t>(lines[k].size());
        // A blank line may be shorter than the shared indentation, so its start is capped at its
        // length.
        texts.push_back(Lead{k, std::min(common, len), len});
    }
    if (!closing_blank) texts.push_back(Lead{last, std::min(common, close), close});
    for (size_t t = 0; t < texts.size(); ++t) {
        // Newlines go between lines, not after the last: a body of just `a` gives `a`, and a blank
        // line after it gives `a` plus a newline.
        if (t > 0) value.push_back('\n');
        const Lead& ld = texts[t];
        Line l = lines[ld.line];
        // Spaces left on a blank line are dropped, so it adds only its newline.
        if (blank(l, ld.chars, ld.width) && ld.line != last) continue;
        if (raw)
            for (int64_t k = ld.chars; k < ld.width; ++k) value.push_back(l[k]);
        else
            content(l, ld.chars, ld.width, ld.line + 1, false, value, parts);
    }
    push(string_token(value, std::move(parts)), pos);
    return Resume{last, close + 3};
}

}  // namespace zyl::syntax
