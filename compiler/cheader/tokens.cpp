// The header's token list: directives skipped to the end of their line
// except object-like defines, comments and literals dropped, every operator
// character a token of its own.
#include "cheader/cheader.hpp"
#include "host/text.hpp"

namespace zyl::cheader {

namespace {

// Works in code points, so every index into the result counts characters and must not be used on
// the UTF-8 text.
Chars chars_of(const std::string& text) {
    Chars out;
    size_t i = 0;
    while (i < text.size()) out.push_back(text::decode(text, i));
    return out;
}

// The range excludes `to`, and is cut short at the end of the list.
std::string utf8(const Chars& cs, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < cs.size(); i++) text::append_utf8(out, cs[i]);
    return out;
}

std::string one(char32_t c) {
    std::string out;
    text::append_utf8(out, c);
    return out;
}

// This includes the newline, so both lexers must test for `\n` before they ask here, or they would
// miss the end of a line.
bool white(char32_t c) {
    return c == ' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool letter(char32_t c) {
    if (c < 128) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return text::is_alpha(c);
}

bool digit(char32_t c) { return c >= '0' && c <= '9'; }

// Stops at a newline, so the search for a macro's name stays on the directive's line.
size_t skip_blanks(const Chars& cs, size_t i) {
    while (i < cs.size() && (cs[i] == ' ' || cs[i] == '\t')) i++;
    return i;
}

}  // namespace

// Words that take a parenthesised argument. clean drops the word and its group together.
const std::set<std::string>& GROUPS() {
    static const std::set<std::string> t = {"__attribute__", "__attribute", "__asm__", "__asm",
                                            "asm",           "__declspec",  "_Alignas"};
    return t;
}

// Words with no effect on the mapped type: without `const`, `const char *` and `char *` are the
// same tokens.
const std::set<std::string>& QUALIFIERS() {
    static const std::set<std::string> t = {"extern",     "static",     "inline",       "__inline",      "__inline__",
                                            "const",      "__const",    "volatile",     "__volatile__",  "restrict",
                                            "__restrict", "__restrict__", "__extension__", "register", "_Noreturn"};
    return t;
}

bool ident_start(char32_t c) { return letter(c) || c == '_'; }
bool ident_char(char32_t c) { return letter(c) || digit(c) || c == '_'; }

// An empty result means no identifier starts at `at`, which callers use as a test.
std::string ident_at(const Chars& cs, size_t at) {
    if (at >= cs.size() || !ident_start(cs[at])) return "";
    size_t end = at;
    while (end < cs.size() && ident_char(cs[end])) end++;
    return utf8(cs, at, end);
}

// define_name_end reports only where the macro's name ends, so the name is recovered by walking
// back from there.
std::string directive_word(const Chars& cs, size_t end) {
    size_t start = end;
    while (start > 0 && ident_char(cs[start - 1])) start--;
    return ident_at(cs, start);
}

// Gives the position just after the macro's name, or 0 when this isn't an object-like define. 0
// can't be a real position, since the `#` comes before the name. Blanks after the `#` are allowed.
size_t define_name_end(const Chars& cs, size_t at) {
    size_t i = skip_blanks(cs, at + 1);
    if (ident_at(cs, i) != "define") return 0;
    i = skip_blanks(cs, i + 6);
    std::string name = ident_at(cs, i);
    if (name.empty()) return 0;
    // The length is taken in characters; the byte length would overshoot for a name with non-ASCII
    // letters.
    i += Chars(chars_of(name)).size();
    // A name followed directly by "(" is a function-like macro.
    if (i < cs.size() && cs[i] == '(') return 0;
    return i;
}

// Unlike tokens, this keeps string and character literals, quotes included, because they may be
// the macro's value. It stops on the newline without consuming it, so tokens sees it and knows
// that a new line starts.
size_t lex_define(const Chars& cs, size_t start, Toks& out) {
    size_t i = start;
    while (i < cs.size()) {
        char32_t c = cs[i];
        if (c == '\n') return i;
        // A backslash before a line end, in either newline form, joins the next line to the body.
        if (c == '\\' && i + 1 < cs.size() && cs[i + 1] == '\n') {
            i += 2;
        } else if (c == '\\' && i + 2 < cs.size() && cs[i + 1] == '\r' && cs[i + 2] == '\n') {
            i += 3;
        } else if (white(c)) {
            i++;
        } else if (c == '/' && i + 1 < cs.size() && cs[i + 1] == '*') {
            // A block comment may span lines, and the body continues behind it. An unclosed one
            // runs to the end of the text.
            size_t e = i + 2;
            while (e + 1 < cs.size() && !(cs[e] == '*' && cs[e + 1] == '/')) e++;
            i = e + 1 < cs.size() ? e + 2 : cs.size();
        } else if (c == '/' && i + 1 < cs.size() && cs[i + 1] == '/') {
            while (i < cs.size() && cs[i] != '\n') i++;
        } else if (c == '"' || c == '\'') {
            std::string raw = one(c);
            i++;
            // Stopping at the newline keeps an unclosed quote from swallowing the following lines.
            // Escapes are copied as pairs, so `\"` doesn't close the string.
            while (i < cs.size() && cs[i] != c && cs[i] != '\n') {
                if (cs[i] == '\\' && i + 1 < cs.size() && cs[i + 1] != '\n') {
                    raw += one(cs[i]) + one(cs[i + 1]);
                    i += 2;
                    continue;
                }
                raw += one(cs[i]);
                i++;
            }
            if (i < cs.size() && cs[i] == c) {
                raw += one(c);
                i++;
            }
            out.push_back(raw);
        } else if (digit(c)) {
            std::string num;
            while (i < cs.size()) {
                char32_t d = cs[i];
                // A sign after an exponent belongs to the number, so `1e-5` is one token. In hex,
                // `e` is a digit, so `0xE-1` is split into `0xE`, `-` and `1`.
                bool sign = (d == '+' || d == '-') && !num.empty() && (num.back() == 'e' || num.back() == 'E') &&
                            !(num.size() >= 2 && num[0] == '0' && (num[1] == 'x' || num[1] == 'X'));
                if (!(ident_char(d) || d == '.' || sign)) break;
                num += one(d);
                i++;
            }
            out.push_back(num);
        } else if (ident_start(c)) {
            std::string w = ident_at(cs, i);
            out.push_back(w);
            i += chars_of(w).size();
        } else {
            out.push_back(one(c));
            i++;
        }
    }
    return i;
}

// `line_start` stays true across blanks, so an indented `#` still opens a directive, while a `#`
// after other tokens is an ordinary character.
Toks tokens(const std::string& text) {
    Chars cs = chars_of(text);
    Toks out;
    bool line_start = true;
    size_t i = 0;
    while (i < cs.size()) {
        char32_t c = cs[i];
        if (c == '\n') {
            i++;
            line_start = true;
        } else if (white(c)) {
            i++;
        } else if (c == '#' && line_start) {
            size_t end = define_name_end(cs, i);
            if (end > 0) {
                // `#define N 4` becomes `#define`, `N`, `4`, `#end`. Elsewhere `#` is a token by
                // itself, so neither mark can be confused with the header's own text.
                out.push_back("#define");
                out.push_back(directive_word(cs, end));
                i = lex_define(cs, end, out);
                out.push_back("#end");
                continue;
            }
            // Any other directive, continuation lines included.
            while (i < cs.size() && cs[i] != '\n') i += cs[i] == '\\' && i + 1 < cs.size() ? 2 : 1;
        } else if (c == '/' && i + 1 < cs.size() && cs[i + 1] == '*') {
            size_t e = i + 2;
            while (e + 1 < cs.size() && !(cs[e] == '*' && cs[e + 1] == '/')) e++;
            i = e + 1 < cs.size() ? e + 2 : cs.size();
            line_start = false;
        } else if (c == '/' && i + 1 < cs.size() && cs[i + 1] == '/') {
            while (i < cs.size() && cs[i] != '\n') i++;
        } else if (c == '"' || c == '\'') {
            i++;
            while (i < cs.size() && cs[i] != c) i += cs[i] == '\\' ? 2 : 1;
            // Skipping an escape as two characters can step past the end, so the index is brought
            // back.
            i = i < cs.size() ? i + 1 : cs.size();
            line_start = false;
        } else if (ident_char(c)) {
            // A point joins only a token that starts with a digit: `1.5` is one token, `a.b` is
            // three.
            bool number = digit(c);
            size_t e = i;
            while (e < cs.size() && (ident_char(cs[e]) || (number && cs[e] == '.'))) e++;
            out.push_back(utf8(cs, i, e));
            i = e;
            line_start = false;
        } else {
            out.push_back(one(c));
            i++;
            line_start = false;
        }
    }
    return out;
}

// Gives the index of the `#end` mark, or the list's size if there is none, so callers compare
// before stepping over it.
size_t directive_end(const Toks& toks, size_t at) {
    for (size_t i = at; i < toks.size(); i++)
        if (toks[i] == "#end") return i;
    return toks.size();
}

// `start` is the opening bracket, and the result is one past its partner: `( a ( b ) )` from 0
// gives 6. The three bracket kinds share one depth and aren't matched against each other. An
// unclosed group gives the list's size, so a caller that wants the closing token must check it.
size_t after_group(const Toks& toks, size_t start) {
    int64_t depth = 0;
    for (size_t i = start; i < toks.size(); i++) {
        const std::string& t = toks[i];
        if (t == "(" || t == "[" || t == "{") {
            depth++;
        } else if (t == ")" || t == "]" || t == "}") {
            depth--;
            if (depth == 0) return i + 1;
        }
    }
    return toks.size();
}

Toks clean(const Toks& toks) {
    Toks out;
    size_t i = 0;
    while (i < toks.size()) {
        const std::string& t = toks[i];
        // Without a parenthesis after it, such a word is kept as an ordinary token.
        if (GROUPS().count(t) && i + 1 < toks.size() && toks[i + 1] == "(") {
            i = after_group(toks, i + 1);
            continue;
        }
        if (!QUALIFIERS().count(t)) out.push_back(t);
        i++;
    }
    return out;
}

}  // namespace zyl::cheader
