// The line lexer: identifiers, keywords, symbols and the hand-over to the
// literal lexers, with the habits of other languages that show on one line.
#include <algorithm>
#include <array>
#include <cstring>

#include "host/text.hpp"
#include "syntax/lex/keywords.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/tables.hpp"

namespace zyl::syntax {

namespace {

// The symbol tables as lookups by character, made from the tables once.
struct SymbolIndex {
    std::array<bool, 128> one{};
    std::array<std::array<bool, 128>, 128> two{};
    SymbolIndex() {
        for (auto& s : ONE_CHAR_SYMBOLS().keys()) one[static_cast<unsigned char>(s[0])] = true;
        for (auto& s : TWO_CHAR_SYMBOLS().keys())
            two[static_cast<unsigned char>(s[0])][static_cast<unsigned char>(s[1])] = true;
    }
};

// The interned texts of the one- and two-character symbols, so that most
// symbols skip the hashing of the text table.
struct SymbolTexts {
    std::array<TokText, 128> one{};
    std::array<std::array<TokText, 128>, 128> two{};
    SymbolTexts() {
        for (auto& s : ONE_CHAR_SYMBOLS().keys()) one[static_cast<unsigned char>(s[0])] = TokText(s);
        for (auto& s : TWO_CHAR_SYMBOLS().keys())
            two[static_cast<unsigned char>(s[0])][static_cast<unsigned char>(s[1])] = TokText(s);
    }
    // The text of s, interned here or by the table.
    TokText of(std::string_view s) const {
        unsigned char a = static_cast<unsigned char>(s[0]);
        if (s.size() == 1 && a < 128 && !one[a].empty()) return one[a];
        if (s.size() == 2 && a < 128) {
            unsigned char b = static_cast<unsigned char>(s[1]);
            if (b < 128 && !two[a][b].empty()) return two[a][b];
        }
        return TokText(s);
    }
};

// The keyword set by first letter and length, so that most names are told
// apart from keywords by one compare; each with its interned text.
struct KeywordIndex {
    static constexpr size_t LONGEST = 16;
    std::array<std::array<std::vector<std::pair<std::string, TokText>>, LONGEST + 1>, 26> by_first;
    KeywordIndex() {
        for (auto& k : KEYWORDS().keys())
            by_first[static_cast<size_t>(k[0] - 'a')][k.size()].emplace_back(k, TokText(k));
    }
    // The keyword's text; empty for a word that isn't one.
    TokText find(std::string_view w) const {
        if (w.empty() || w[0] < 'a' || w[0] > 'z' || w.size() > LONGEST) return TokText();
        for (auto& k : by_first[static_cast<size_t>(w[0] - 'a')][w.size()])
            if (std::memcmp(k.first.data(), w.data(), w.size()) == 0) return k.second;
        return TokText();
    }
};

// What a character starts, for the ASCII ones: the line lexer's first test.
enum CharClass : uint8_t { OTHER = 0, SPACE, NAME, NAME_RB, DIGIT, SPECIAL };
struct CharClasses {
    std::array<CharClass, 128> of{};
    // The characters inside a name.
    std::array<bool, 128> in_name{};
    CharClasses() {
        for (int c = 0; c < 128; ++c) {
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            bool digit = c >= '0' && c <= '9';
            in_name[c] = letter || digit || c == '_';
            of[c] = c == ' ' || c == '\t' ? SPACE
                    : c == 'r' || c == 'b' ? NAME_RB
                    : letter || c == '_'   ? NAME
                    : digit                ? DIGIT
                    : c == '#' || c == '"' || c == '\'' || c == ';' || c == '/' || c == '\\' ? SPECIAL
                                           : OTHER;
        }
    }
};

const CharClasses& char_classes() {
    static const CharClasses t;
    return t;
}

const SymbolTexts& symbol_texts() {
    static const SymbolTexts idx;
    return idx;
}

const KeywordIndex& keyword_index() {
    static const KeywordIndex idx;
    return idx;
}

const SymbolIndex& symbols() {
    static const SymbolIndex idx;
    return idx;
}

}  // namespace

bool blank_before(Line line, int64_t k) {
    for (int64_t j = 0; j < k; ++j)
        if (!text::is_space(line[j])) return false;
    return true;
}

bool rest_is_space(Line line, int64_t k) {
    for (int64_t j = k; j < static_cast<int64_t>(line.size()); ++j)
        if (!text::is_space(line[j])) return false;
    return true;
}

namespace {

// The length of the symbol at i, 0 for none; symbols are ASCII.
[[gnu::always_inline]] inline int64_t symbol_len(const SymbolIndex& idx, Line line, int64_t i) {
    char32_t a = at(line, i);
    char32_t b = at(line, i + 1);
    if (i + 1 < static_cast<int64_t>(line.size())) {
        if (a == '.' && b == '.') return at(line, i + 2) == '=' ? 3 : 2;
        if ((a == '<' || a == '>') && a == b && at(line, i + 2) == '=') return 3;
        if (a < 128 && b < 128 && idx.two[a][b]) return 2;
    }
    if (a < 128 && a != 0 && idx.one[a]) return 1;
    return 0;
}

}  // namespace

std::string symbol_at(Line line, int64_t i) { return text_of(line, i, i + symbol_len(symbols(), line, i)); }

void Lexer::symbol(std::string_view s, ast::Pos pos) {
    if (s.size() == 1) {
        char c = s[0];
        if (c == '(' || c == '[' || c == '{')
            open.push_back(Open{static_cast<char32_t>(c), pos});
        else if (c == ')' || c == ']' || c == '}')
            close_bracket(static_cast<char32_t>(c));
    }
    push_text(TokTag::Sym, symbol_texts().of(s), pos);
}

// The first word of a line, after its indentation.
static std::string first_word(Line line) {
    size_t k = 0;
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
    std::string w;
    while (k < line.size() && ((line[k] >= 'a' && line[k] <= 'z') || line[k] == '_')) w += char(line[k++]);
    return w;
}

static bool slashes_at(Line line, int64_t k) {
    return k + 1 < static_cast<int64_t>(line.size()) && line[k] == '/' && line[k + 1] == '/';
}

// C's `x = 1; // note`: the `;` fix makes the note a comment as well, since
// only one report of a line is fixed at a time and without the `;` a `//`
// could be Python's floor division.
static std::vector<fix::Edit> semicolon_edits(Line line, int64_t i, ast::Pos pos, const std::string& lead) {
    std::vector<fix::Edit> edits{semicolon_edit(line, i, pos, lead)};
    int64_t k = i + 1;
    while (k < static_cast<int64_t>(line.size()) && (line[k] == ' ' || line[k] == '\t')) ++k;
    if (slashes_at(line, k)) edits.push_back(fix::span({pos.line, k + 1}, {pos.line, k + 3}, "#"));
    return edits;
}

// The next statement keeps the indentation of the line its statement began
// on, tabs included, not that of a line a bracket or a string carried on.
fix::Edit semicolon_edit(Line line, int64_t i, ast::Pos pos, const std::string& lead) {
    int64_t k = i + 1;
    int64_t len = static_cast<int64_t>(line.size());
    while (k < len && (line[k] == ' ' || line[k] == '\t')) ++k;
    if (k >= len || line[k] == '#' || slashes_at(line, k)) return fix::trim_before(pos);
    return fix::span(pos, {pos.line, k + 1}, "\n" + lead);
}

namespace {

// The tables of the line lexer, fetched once a line.
struct LineTables {
    const CharClasses& classes = char_classes();
    const KeywordIndex& keywords = keyword_index();
    const SymbolIndex& symbols = zyl::syntax::symbols();
    const SymbolTexts& texts = symbol_texts();
};

// The edits that drop the prefix of another language's string at the
// quote q (`f"..."`, `$"..."`, `u"..."`, the prefix at p) and keep what it
// prints: an interpolating prefix's `{{` and `}}` are one brace of text
// (`\{` and `}` here), and every brace of a `u` string is text. A string
// whose end or holes can't be read on the line just loses the prefix.
[[gnu::cold, gnu::noinline]] std::vector<fix::Edit> drop_prefix(Line line, int64_t p, int64_t q, int64_t line_no,
                                                                bool holes) {
    std::vector<fix::Edit> plain{fix::delete_({line_no, p + 1}, {line_no, q + 1})};
    int64_t len = static_cast<int64_t>(line.size());
    std::string out = "\"";
    bool changed = false;
    int64_t depth = 0;
    for (int64_t k = q + 1; k < len; ++k) {
        char32_t c = line[k];
        char32_t next = k + 1 < len ? line[k + 1] : 0;
        if (depth > 0) {
            if (c == '"' || c == '\'' || c == '\\') return plain;
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            out += text::from_code(c);
        } else if (c == '\\') {
            if (next == 0) return plain;
            out += text::from_code(c);
            out += text::from_code(next);
            ++k;
        } else if (c == '"') {
            if (!changed) return plain;
            return {fix::span({line_no, p + 1}, {line_no, k + 2}, out + "\"")};
        } else if (c == '{' && (!holes || next == '{')) {
            out += "\\{";
            changed = true;
            k += holes ? 1 : 0;
        } else if (c == '}' && holes && next == '}') {
            out += "}";
            changed = true;
            ++k;
        } else {
            depth += c == '{' ? 1 : 0;
            out += text::from_code(c);
        }
    }
    return plain;
}

// Whether an f-string from q on has a hole with Python's conversion
// (`{a!r}`, `{a!s:>5}`), which a hole here doesn't read: `!r` quotes a text.
bool has_conversion(Line line, int64_t q) {
    int64_t len = static_cast<int64_t>(line.size()), depth = 0;
    for (int64_t k = q + 1; k < len && line[k] != '"'; ++k) {
        char32_t c = line[k];
        if (c == '\\') {
            ++k;
            continue;
        }
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (depth == 1 && c == '!' && k + 2 < len && (line[k + 1] == 'r' || line[k + 1] == 's' || line[k + 1] == 'a') &&
            (line[k + 2] == '}' || line[k + 2] == ':'))
            return true;
    }
    return false;
}

// The word at i, a name or a keyword, with the habits that show on one;
// answers the index after it.
// Whether C++'s standard name at `from` is one that the C++ habits know
// without its `std::` (Rust's `std::collections` is a path of its own).
bool cpp_std_name(Line line, int64_t from) {
    static const char* names[] = {"cout", "endl", "vector", "string", "map", "set", "unordered_map", "unordered_set"};
    for (const char* w : names) {
        int64_t k = from;
        const char* p = w;
        while (*p && at(line, k) == static_cast<char32_t>(*p)) ++p, ++k;
        if (!*p && !(text::is_alpha(at(line, k)) || at(line, k) == '_' || (at(line, k) >= '0' && at(line, k) <= '9')))
            return true;
    }
    return false;
}

// Kotlin's `mutableMapOf<String, Int>()` and its kin, empty: the typed
// constructor, `Map[String, Int]()` (the element types' own names are the
// checker's to mend). Any other name before `<` is the name alone.
[[gnu::cold, gnu::noinline]] int64_t generic_builder(Lexer& lx, Line line, std::string_view word, int64_t i, int64_t end,
                                                     int64_t line_no) {
    ast::Pos pos{line_no, i + 1};
    static const std::pair<const char*, const char*> kinds[] = {
        {"mutableMapOf", "Map"}, {"hashMapOf", "Map"},      {"mapOf", "Map"},        {"mutableListOf", "List"},
        {"arrayListOf", "List"}, {"listOf", "List"},        {"mutableSetOf", "Set"}, {"hashSetOf", "Set"},
        {"setOf", "Set"},        {"emptyList", "List"},     {"emptyMap", "Map"},     {"emptySet", "Set"}};
    const char* kind = nullptr;
    for (auto [w, k] : kinds)
        if (word == w) kind = k;
    int64_t len = static_cast<int64_t>(line.size());
    int64_t k = end + 1, depth = 1;
    std::string args;
    while (kind && k < len && depth > 0) {
        char32_t c = line[k];
        if (c == '<') ++depth, args += '[';
        else if (c == '>') {
            if (--depth > 0) args += ']';
        } else if (c == ',') args += ", ";
        else if (c < 128 && (text::is_alpha(c) || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '?')) args += char(c);
        else if (c != ' ') break;
        ++k;
    }
    if (!kind || depth != 0 || args.empty() || at(line, k) != '(' || at(line, k + 1) != ')') {
        lx.push_text(TokTag::Ident, TokText(std::string(word)), pos);
        return end;
    }
    std::string written = std::string(kind) + "[" + args + "]";
    lx.fixable(rules::code(Rule::gram_foreign_1), pos, "ZYL builds an empty collection with its typed constructor",
               "write `" + written + "()`", "write `" + written + "()`");
    lx.attach({fix::span(pos, {line_no, k + 1}, written)});
    lx.push_text(TokTag::Ident, TokText(kind), pos);
    return k;
}

int64_t lex_word(Lexer& lx, const LineTables& tables, Line line, int64_t i, int64_t line_no) {
    const CharClasses& cc = tables.classes;
    int64_t len = static_cast<int64_t>(line.size());
    ast::Pos pos{line_no, i + 1};
    // Names are short and nearly always ASCII: gather them on the stack as
    // they are scanned.
    char buf[64];
    int64_t end = i;
    bool ascii = true;
    while (end < len) {
        char32_t d = line[end];
        if (d < 128) {
            if (!cc.in_name[d]) break;
            if (end - i < 64) buf[end - i] = static_cast<char>(d);
        } else if (name_char_wide(d)) {
            ascii = false;
        } else {
            break;
        }
        ++end;
    }
    std::string wide;
    std::string_view word;
    if (ascii && end - i <= 64) {
        word = std::string_view(buf, static_cast<size_t>(end - i));
    } else {
        wide = text_of(line, i, end);
        word = wide;
    }
    if (word == "uhwhatnow") {
        lx.push(Tok::with_text(TokTag::Kw, "uhwhatnow?"), pos);
        if (at(line, end) == '?') return end + 1;
        if (names_something(line, end)) {
            lx.fixable(rules::code(Rule::lex_kw_1), pos, "`uhwhatnow` is reserved and can't be used as a name",
                       "choose a different name, such as `what_next`", "rename `uhwhatnow` to `what_next` here");
            lx.attach({fix::span(pos, {line_no, end + 1}, "what_next")});
        } else {
            lx.fixable(rules::code(Rule::lex_kw_1), pos, "`uhwhatnow` is written with its `?`",
                       "`uhwhatnow?` is the hole that asks what fits here (expr.hole.3); the word alone is reserved",
                       "write `uhwhatnow?`");
            lx.attach({fix::insert({line_no, end + 1}, "?")});
        }
    } else if (TokText kw = tables.keywords.find(word); !kw.empty()) {
        lx.push_text(TokTag::Kw, kw, pos);
    } else if ((word == "f" || word == "u") && at(line, end) == '"') {
        lx.fixable(rules::code(Rule::gram_foreign_1), pos,
                   "`" + std::string(word) + "\"...\"` isn't a string prefix in ZYL",
                   "every string interpolates `{expression}`; write the string without the prefix",
                   "remove the `" + std::string(word) + "`" +
                       (word == "f" && has_conversion(line, end) ? " and mend the rest by hand" : ""));
        lx.attach(drop_prefix(line, i, end, line_no, word == "f"));
    } else if (word == "std" && at(line, end) == ':' && at(line, end + 1) == ':' && cpp_std_name(line, end + 2)) {
        // C++'s `std::cout`, `std::vector<int>`: the names stand alone here.
        lx.fixable(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `std::` before a name",
                   "the built-in names are there by themselves", "remove the `std::`");
        lx.attach({fix::span(pos, {line_no, end + 3}, "")});
        return end + 2;
    } else if (at(line, end) == '<') {
        return generic_builder(lx, line, word, i, end, line_no);
    } else {
        lx.push_text(TokTag::Ident, TokText(word), pos);
    }
    return end;
}

// A character that starts no symbol; apart, so that the symbols' path
// keeps a small frame.
[[gnu::cold, gnu::noinline]] void not_a_symbol(Lexer& lx, char32_t c, ast::Pos pos) {
    // A control character is named by its code: written raw, it would
    // move the terminal's cursor.
    if (c == '\r') {
        lx.error(rules::code(Rule::bootstrap_unsupported), pos,
                 "a carriage return (U+000D) stands alone here: ZYL lines end with a line feed",
                 "the file's lines seem to end with a lone carriage return, as old Mac files do; save it with LF or "
                 "CRLF line ends (`tr '\\r' '\\n' < OLD > NEW` turns each into a line feed)");
        return;
    }
    std::string shown = c < 0x20 || c == 0x7f ? "U+00" + std::string(1, "0123456789ABCDEF"[c >> 4]) +
                                                    std::string(1, "0123456789ABCDEF"[c & 15])
                                              : "`" + text::from_code(c) + "`";
    lx.error(rules::code(Rule::bootstrap_unsupported), pos, "the character " + shown + " isn't part of ZYL",
             "remove it; source uses ASCII symbols, with UTF-8 text only in strings, chars and comments "
             "(lex.*)");
}

// JavaScript's template string `` `n is ${n}` `` on one line: the string
// with `{n}` holes. Braces of the text are escaped, quotes too; a hole's
// strings are double-quoted; a template with a backslash or without its
// closing backtick gets the help alone.
// Answers the index after it.
[[gnu::cold, gnu::noinline]] int64_t template_string(Lexer& lx, Line line, int64_t i, int64_t line_no) {
    ast::Pos pos{line_no, i + 1};
    int64_t len = static_cast<int64_t>(line.size());
    std::string out = "\"", raw;
    int64_t k = i + 1, depth = 0;
    // Inside a hole's 'text', which is written "text", or its "text".
    bool plain = true, single = false, dbl = false;
    for (; k < len && !(line[k] == '`' && depth == 0); ++k) {
        char32_t c = line[k];
        raw += text::from_code(c);
        if (c == '\\' || c == '`' || (single && c == '"') || (dbl && c == '{')) plain = false;
        if (depth > 0 && c == '"') dbl = !dbl;
        if (depth > 0 && c == '\'' && !dbl) {
            single = !single;
            out += "\"";
            continue;
        }
        // `${'each'}`: a hole of one plain string is its text.
        if (depth == 0 && c == '$' && k + 3 < len && line[k + 1] == '{' && (line[k + 2] == '\'' || line[k + 2] == '"')) {
            int64_t e = k + 3;
            while (e < len && line[e] != line[k + 2] && line[e] != '\\' && line[e] != '{' && line[e] != '}' &&
                   line[e] != '`')
                ++e;
            if (e + 1 < len && line[e] == line[k + 2] && line[e + 1] == '}') {
                for (int64_t q = k + 3; q < e; ++q) out += line[q] == '"' ? std::string("\\\"") : text::from_code(line[q]);
                for (int64_t q = k + 1; q <= e + 1; ++q) raw += text::from_code(line[q]);
                k = e + 1;
                continue;
            }
        }
        if (depth == 0 && c == '$' && k + 1 < len && line[k + 1] == '{') {
            out += "{";
            ++depth;
            ++k;
            raw += "{";
        } else if (depth == 0 && c == '"') {
            out += "\\\"";
        } else if (depth == 0 && c == '{') {
            out += "\\{";
        } else {
            if (depth > 0 && c == '{') ++depth;
            if (depth > 0 && c == '}') --depth;
            out += text::from_code(c);
        }
    }
    std::string help = "a string is written in double quotes and interpolates `{expression}`: `\"n is {n}\"`";
    if (k >= len || !plain) {
        lx.error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no template strings in backticks", help);
        return k >= len ? len : k + 1;
    }
    out += "\"";
    lx.fixable(rules::code(Rule::gram_foreign_1), pos, "ZYL has no template strings in backticks", help,
               "write `" + out + "`");
    lx.attach({fix::span(pos, {line_no, k + 2}, out)});
    lx.push(Tok::with_text(TokTag::Str, raw), pos);
    return k + 1;
}

// The symbol at i, or the report of a character that starts none; answers
// the index after it. Inline in the line lexer: a third of the tokens.
[[gnu::always_inline]] inline int64_t lex_symbol(Lexer& lx, const LineTables& tables, Line line, int64_t i,
                                                 int64_t line_no) {
    ast::Pos pos{line_no, i + 1};
    int64_t n = symbol_len(tables.symbols, line, i);
    if (n == 0) [[unlikely]] {
        if (!lx.foreign_shown(pos)) return i + 1;
        if (line[i] == '`') return template_string(lx, line, i, line_no);
        // C#'s `$"n is {n}"`: every string here interpolates its holes.
        if (line[i] == '$' && i + 1 < static_cast<int64_t>(line.size()) && line[i + 1] == '"') {
            lx.fixable(rules::code(Rule::gram_foreign_1), pos, "`$\"...\"` isn't a string prefix in ZYL",
                       "every string interpolates `{expression}`; write the string without the `$`", "remove the `$`");
            lx.attach(drop_prefix(line, i, i + 1, line_no, true));
            return i + 1;
        }
        // Swift's `$0` in a closure: the literal's one parameter, `it` in
        // the literal a closure's fix writes (`{ $0.name }` is `(|it| it.name)`).
        if (line[i] == '$' && at(line, i + 1) == '0' && !(at(line, i + 2) >= '0' && at(line, i + 2) <= '9')) {
            lx.fixable(rules::code(Rule::gram_foreign_1), pos, "ZYL names a function literal's parameter: `|it| it.name`",
                       "write the parameter between bars before the body and use its name", "write `it`");
            lx.attach({fix::span(pos, {line_no, i + 3}, "it")});
            lx.push_text(TokTag::Ident, TokText("it"), pos);
            return i + 2;
        }
        not_a_symbol(lx, line[i], pos);
        return i + 1;
    }
    const SymbolTexts& texts = tables.texts;
    auto a = static_cast<unsigned char>(line[i]);
    TokText t;
    if (n == 1) {
        t = texts.one[a];
        if (a == '(' || a == '[' || a == '{')
            lx.open.push_back(Open{static_cast<char32_t>(a), pos});
        else if (a == ')' || a == ']' || a == '}')
            lx.close_bracket(static_cast<char32_t>(a));
    } else {
        char sym[3];
        for (int64_t k = 0; k < n; ++k) sym[k] = static_cast<char>(line[i + k]);
        t = texts.of(std::string_view(sym, static_cast<size_t>(n)));
    }
    lx.push_text(TokTag::Sym, t, pos);
    return i + n;
}

}  // namespace

void Lexer::drop_rest(Line line, int64_t line_no) {
    dropped_line = line_no;
    size_t e = line.size();
    while (e > 0 && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
    dropped_comma = e > 0 && line[e - 1] == ',';
}

std::optional<TripleStart> Lexer::lex_line(Line line, int64_t from, int64_t line_no) {
    const LineTables tables;
    const CharClasses& classes = tables.classes;
    int64_t len = static_cast<int64_t>(line.size());
    int64_t i = from;
    while (i < len) {
        char32_t c = line[i];
        // Most characters are told by their class alone.
        CharClass cls = c < 128 ? classes.of[c] : text::is_alpha(c) ? NAME : OTHER;
        if (cls == SPACE) {
            ++i;
            continue;
        }
        char32_t next = at(line, i + 1);
        if (cls == NAME || (cls == NAME_RB && next != '"')) {
            i = lex_word(*this, tables, line, i, line_no);
            continue;
        }
        if (cls == OTHER) {
            i = lex_symbol(*this, tables, line, i, line_no);
            continue;
        }
        ast::Pos pos{line_no, i + 1};
        if (c == '#') {
            if (in_interp > 0) {
                if (in_interp != doubled_hole)
                    error(rules::code(Rule::lex_str_2), pos, "a comment can't appear inside `{...}` in a string", "");
                ++i;
            } else {
                comment(line, i, line_no);
                return std::nullopt;
            }
        } else if (c == '"') {
            if (starts_triple(line, i)) {
                if (in_interp > 0) {
                    error(rules::code(Rule::lex_str_3), pos,
                          "a multi-line string can't appear inside `{...}` in a string", "");
                    return std::nullopt;
                }
                return TripleStart{i, false};
            }
            i = string(line, i, line_no);
        } else if (c == 'r' && next == '"') {
            if (starts_triple(line, i + 1) && in_interp == 0) return TripleStart{i, true};
            i = raw_string(line, i, line_no);
        } else if (c == 'b' && next == '"') {
            i = bytes_literal(line, i, line_no);
        } else if (c == '\'') {
            int64_t k = lifetime(line, i, line_no);
            i = k >= 0 ? k : char_literal(line, i, line_no);
        } else if (c == ';' && !open.empty() && open.back().c == '[') {
            // `[x; n]` of other languages: splitting the line there breaks it.
            report(rules::code(Rule::lex_stmt_3), pos, rules::message(Rule::lex_stmt_3),
                   "a list of `n` copies of a value is `[x for _ in 0..n]`", false, "");
            ++i;
        } else if (c == ';' && open.empty() && in_interp == 0 &&
                   (first_word(line) == "if" || first_word(line) == "switch" || first_word(line) == "match")) {
            // Go's `if y := f(); y > 3`: splitting the header there would
            // leave the `if` without its condition; the statement goes above.
            std::string w = first_word(line);
            fixable(rules::code(Rule::lex_stmt_3), pos, rules::message(Rule::lex_stmt_3),
                    "a statement before the condition goes on its own line above: `y := f()`, then `" + w + " y > 3`",
                    "move the statement above the `" + w + "`");
            attach({fix::header_init_fix(pos)});
            push_tag(TokTag::Newline, pos);
            ++i;
        } else if (c == ';' && open.empty() && in_interp == 0 &&
                   (first_word(line) == "elif" || first_word(line) == "while" || first_word(line) == "for")) {
            // A header split at its `;` loses its condition.
            report(rules::code(Rule::lex_stmt_3), pos, rules::message(Rule::lex_stmt_3),
                   "a block header is one line: put the statement before it on its own line", false, "");
            push_tag(TokTag::Newline, pos);
            ++i;
        } else if (c == ';' && (in_interp > 0 || std::any_of(open.begin(), open.end(),
                                                             [](const Open& o) { return o.c == '('; }))) {
            // Inside parentheses or a string's hole a new line doesn't end a
            // statement: C's `for (i = 0; i < n; i++)` split there is nonsense.
            report(rules::code(Rule::lex_stmt_3), pos, rules::message(Rule::lex_stmt_3),
                   "`;` doesn't separate anything inside parentheses; write one statement a line", false, "");
            ++i;
        } else if (c == ';' && std::any_of(open.begin(), open.end(), [](const Open& o) { return o.c == '{'; })) {
            // Inside another language's braces the statement's own line and
            // indentation are unknown: a split there lands at the brace's.
            report(rules::code(Rule::lex_stmt_3), pos, rules::message(Rule::lex_stmt_3),
                   "remove the `;` and put the next statement on its own line", false, "");
            ++i;
        } else if (c == ';') {
            fixable(rules::code(Rule::lex_stmt_3), pos, rules::message(Rule::lex_stmt_3),
                    "remove the `;` and put the next statement on its own line",
                    "end the statement here, without the `;`");
            attach(semicolon_edits(line, i, pos, stmt_lead));
            if (open.empty() && in_interp == 0) push_tag(TokTag::Newline, pos);
            ++i;
        } else if (c == '/' && next == '/') {
            if (blank_before(line, i) && at(line, i + 2) == '/' && at(line, i + 3) != '/') {
                // `///` documents what follows, as `##` does here; `#/` would keep a stray slash.
                fixable(rules::code(Rule::gram_foreign_1), pos, "`//` isn't a comment or an operator in ZYL",
                        "comments start with `#`, doc comments with `##`", "write `##`");
                attach({fix::span(pos, {line_no, i + 4}, "##")});
            } else if (blank_before(line, i)) {
                fixable(rules::code(Rule::gram_foreign_1), pos, "`//` isn't a comment or an operator in ZYL",
                        "comments start with `#`", "write `#`");
                attach({fix::span(pos, {line_no, i + 3}, "#")});
            } else {
                fixable(rules::code(Rule::gram_foreign_1), pos, "`//` isn't a comment or an operator in ZYL",
                        "write `#` for a comment; `/` is integer division and rounds toward zero", "");
                drop_rest(line, line_no);
            }
            return std::nullopt;
        } else if (c == '/' && next == '*') {
            fixable(rules::code(Rule::gram_foreign_1), pos, "`/*` doesn't start a comment in ZYL",
                    "comments start with `#` and run to the end of the line", "");
            drop_rest(line, line_no);
            return std::nullopt;
        } else if (c == '\\' && rest_is_space(line, i + 1)) {
            fixable(rules::code(Rule::gram_foreign_1), pos, "ZYL doesn't use `\\` to continue a line",
                    "end the line with an operator or a comma, or wrap the expression in parentheses",
                    "remove the `\\`");
            attach({fix::trim_before(pos)});
            ++i;
        } else if (c >= '0' && c <= '9') {
            i = number(line, i, line_no);
        } else {
            i = lex_symbol(*this, tables, line, i, line_no);
        }
    }
    return std::nullopt;
}

}  // namespace zyl::syntax
