#pragma once
// The lexer's state and the operations its files share. Lines are spans of
// code points; every index and column counts characters.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fix/edit.hpp"
#include "syntax/lex/token.hpp"

namespace zyl::syntax {

using Line = std::span<const char32_t>;
using Chars = std::vector<char32_t>;

constexpr int64_t UNIT = 4;
// Holes inside strings inside holes, and the brace scanners, stop here.
constexpr int64_t NEST_LIMIT = 200;
// What the brace scanners answer past the nesting limit.
constexpr int64_t TOO_DEEP = -2;

struct Open {
    char32_t c = 0;
    ast::Pos pos;
    // A closer of another kind ended a bracket inside it (`[(int]`): where
    // it was meant to close is no longer known.
    bool crossed = false;
};

struct Indentation {
    int64_t line = 0;
    int64_t chars = 0;
    int64_t width = 0;
};

struct TripleStart {
    int64_t start = 0;
    bool raw = false;
};

struct Resume {
    int64_t line = 0;
    int64_t col = 0;
};

struct Lead {
    int64_t line = 0;
    int64_t chars = 0;
    int64_t width = 0;
};

struct Escaped {
    std::optional<char32_t> ch;
    int64_t next = 0;
};

struct IntParse {
    enum Tag : uint8_t { Value = 0, MinMagnitude = 1, Overflow = 2, Invalid = 3 };
    Tag tag = Invalid;
    int64_t value = 0;
};

struct TrailingArgs {
    std::vector<std::string> texts;
    int64_t close = -1;
};

// The lines of a source text, decoded to code points one at a time as the
// lexer reaches them: a whole file as code points would take four times its
// size. A line's span stays valid until the next release().
class SourceLines {
public:
    explicit SourceLines(const std::string& source);
    int64_t size() const { return static_cast<int64_t>(starts_.size()); }
    Line operator[](int64_t k) const;
    // The main loop's lines so far are done with: their room is reused.
    void release() const;
    // Whether some line that holds code is led by two or three spaces:
    // only then can the file ask for a second pass.
    bool may_rescale() const { return may_rescale_; }

private:
    struct Block {
        std::unique_ptr<char32_t[]> data;
        size_t cap = 0;
        size_t fill = 0;
    };
    const std::string& src_;
    // Offsets in 32 bits: a source is read only up to 256 MiB, and a large
    // file's line table is then half the size.
    std::vector<uint32_t> starts_;  // byte offset of each line
    std::vector<uint32_t> stops_;   // the offset of its line feed, or the end
    std::vector<uint8_t> wide_;   // holds a byte past ASCII
    bool may_rescale_ = false;
    // Decoded lines since the last release, in blocks that never move.
    mutable std::vector<Block> blocks_;
    mutable size_t used_ = 0;    // blocks_ in use
    mutable int64_t last_ = -1;  // the line decoded last, and its span
    mutable Line last_line_;
    Line place(int64_t k) const;
};

struct Lexer {
    std::vector<Token> tokens;
    std::vector<Diag> diags;
    std::vector<Open> open;
    void close_bracket(char32_t c);
    int64_t in_interp = 0;
    // The hole depth of a `{{...}}` hole, whose text is a template's, not
    // code: its `#` is text (`{{#each}}`), and the parser reports the `{{`.
    int64_t doubled_hole = -1;
    std::vector<Comment> comments;
    int64_t scale = 1;
    // Every indented line, kept only when re-lexing at a scale (for the
    // re-indenting edits); the first pass keeps just what file_unit() asks.
    std::vector<Indentation> widths;
    int64_t width_gcd = 0;
    int64_t width_smallest = -1;
    bool width_odd = false;
    std::vector<Indentation> tabs;
    // How far the run of tab lines under a header moves in.
    int64_t tab_shift = 0;
    std::vector<ast::Pos> holes;
    // The last line whose rest a `//` or `/*` after code dropped: a bracket
    // it left open is that error's, not one of its own.
    int64_t dropped_line = 0;
    // Whether that line ended in `,`: in a list that goes on below, the
    // separator stays.
    bool dropped_comma = false;
    // The indentation of the line the current statement began on: a line
    // that a bracket or a multi-line string carries on has its own.
    std::string stmt_lead;
    // Characters that start no token: the first few are reported one by
    // one, the rest in one line at the first of them, so that a file of
    // them costs no more than its size.
    int64_t foreign = 0;
    ast::Pos foreign_more;
    bool foreign_shown(ast::Pos pos);
    void foreign_summary();

    // Diagnostics and tokens.
    void push(Tok tok, ast::Pos pos);
    // The same for the tokens that carry a text, built in place.
    void push_text(TokTag tag, TokText text, ast::Pos pos) {
        Token& t = tokens.emplace_back();
        t.tok.tag = tag;
        t.tok.text = text;
        t.pos = pos;
    }
    // A token of its tag alone: layout and line ends.
    void push_tag(TokTag tag, ast::Pos pos) {
        Token& t = tokens.emplace_back();
        t.tok.tag = tag;
        t.pos = pos;
    }
    void push_zero(ast::Pos pos);
    size_t hand_over(const TokenSink& each, size_t stretch);
    void error(const std::string& rule, ast::Pos pos, std::string message, std::string help);
    void fixable(const std::string& rule, ast::Pos pos, std::string message, std::string help, std::string fix);
    void report(const std::string& rule, ast::Pos pos, std::string message, std::string help, bool fixed,
                std::string fix);
    void attach(std::vector<fix::Edit> edits);
    // Another language's type letter at the end of a hole's format spec
    // (`{x:.2f}`, `{n:5d}`): the fix of the lex.str.7 just reported.
    void type_letter_fix(Line spec, ast::Pos close);
    void dotnet_spec_fix(Line spec, ast::Pos from, ast::Pos close);
    void comment(Line line, int64_t start, int64_t line_no);
    void too_deep(ast::Pos pos);

    // One line.
    std::optional<TripleStart> lex_line(Line line, int64_t from, int64_t line_no);
    // After a `//` or `/*` that dropped the rest of the line.
    void drop_rest(Line line, int64_t line_no);
    void symbol(std::string_view s, ast::Pos pos);

    // Layout.
    int64_t indent_width(Line line, int64_t lead, int64_t line_no);
    int64_t indent_diags();
    int64_t file_unit();
    void unclosed(const SourceLines& lines);
    std::string closers() const;
    void rust_attribute(Line line, int64_t lead, int64_t line_no);
    // C#'s and Java's `{` alone on the line below its header (`prev`).
    void allman_brace(Line line, int64_t lead, Line prev, int64_t line_no);
    // Steps of the main loop around the line lexer.
    void declaration_break(const SourceLines& lines, int64_t li);
    bool continuation(Line line, int64_t lead, bool continues);
    void indentation(Line line, int64_t lead, int64_t line_no, std::vector<int64_t>& indents);
    bool opens_block() const;
    void end_line(Line line, int64_t line_no, size_t count, bool joined, bool& continues);
    void end_file(const SourceLines& lines, std::vector<int64_t>& indents);

    // Strings.
    int64_t string(Line line, int64_t start, int64_t line_no);
    void unterminated(Line line, int64_t start, int64_t line_no);
    std::optional<int64_t> content(Line line, int64_t i, int64_t to, int64_t line_no, bool quoted, Chars& value,
                                   std::vector<Part>& parts);
    std::vector<Token> sub_lex(Line line, int64_t start, int64_t end, int64_t line_no);
    void forget_line_brackets(int64_t line_no);
    int64_t bytes_literal(Line line, int64_t start, int64_t line_no);
    int64_t raw_string(Line line, int64_t start, int64_t line_no);
    int64_t raw_quote(Line line, int64_t start, int64_t k, int64_t line_no);
    Resume multiline(const SourceLines& lines, int64_t first, int64_t col, bool raw);
    bool quote_escape_report(Line line, int64_t to, int64_t lb, int64_t line_no);
    void placeholders(Line line, int64_t q, int64_t close, int64_t line_no, const std::vector<ast::Pos>& found);

    // Escapes, characters, lifetimes and numbers.
    // in_char: inside a character literal, which can't keep a backslash beside the character.
    Escaped escape(Line line, int64_t i, int64_t line_no, bool in_char = false);
    int64_t char_literal(Line line, int64_t start, int64_t line_no);
    int64_t lifetime(Line line, int64_t start, int64_t line_no);
    int64_t number(Line line, int64_t start, int64_t line_no);
};

// Line helpers.
inline char32_t at(Line line, int64_t i) {
    return i >= 0 && i < static_cast<int64_t>(line.size()) ? line[static_cast<size_t>(i)] : U'\0';
}
std::string text_of(Line line, int64_t from, int64_t to);
std::string text_of(const Chars& cs);
bool name_char_wide(char32_t c);
inline bool name_char(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return name_char_wide(c);
}
bool ascii_alnum(char32_t c);
bool is_upper(char32_t c);
bool blank(Line line, int64_t from, int64_t to);
bool word_at(Line line, int64_t start, const char* word);
bool names_something(Line line, int64_t k);
bool blank_before(Line line, int64_t k);
bool rest_is_space(Line line, int64_t k);
std::string symbol_at(Line line, int64_t i);
fix::Edit semicolon_edit(Line line, int64_t i, ast::Pos pos, const std::string& lead);

// Layout helpers.
int64_t gcd(int64_t a, int64_t b);
bool starts_declaration(Line line);
bool leading_operator(Line line, int64_t start);
int64_t bracket_close_at(Line line, int64_t k);

// Strings.
Tok string_token(const Chars& value, std::vector<Part> parts);
int64_t string_end(Line line, int64_t start);
std::string utf8_escapes(char32_t c);
bool bytes_unicode(Line line, int64_t i);
bool starts_triple(Line line, int64_t i);
int64_t find_triple(Line line, int64_t i, bool raw);

// Format specifications.
int64_t spec_colon(Line line, int64_t n, int64_t i);
std::optional<ast::FormatSpec> parse_spec(Line c);
std::string spec_why(Line c);
bool is_align(char32_t c);
std::optional<int64_t> spec_number(Line c, int64_t from, int64_t to);
std::string spec_conflict(const ast::FormatSpec& s);

// Escapes and numbers.
std::optional<char32_t> hex_char(Line line, int64_t from, int64_t to);
bool needs_escaping(Line body);
int64_t float_end(Line line, int64_t start);
int64_t digits_end(Line line, int64_t i);
IntParse parse_int(Line digits, int64_t radix);

// Brace scanning; depth counts nested strings and braces.
int64_t find_close(Line line, int64_t n, int64_t i, int64_t depth = 0);
int64_t skip_string(Line line, int64_t n, int64_t start, int64_t depth = 0);
int64_t index_of(Line line, int64_t to, int64_t from, char32_t c);
bool brace_is_text(Line line, int64_t to, int64_t i, int64_t close, bool quoted);
bool lone_string_inside(Line line, int64_t to, int64_t i, int64_t close);
bool looks_foreign(Line line, int64_t from, int64_t to);
std::string outside_strings(const std::string& text);
std::vector<int64_t> quote_escapes(Line line, int64_t k, int64_t to);
TrailingArgs trailing_args(Line line, int64_t k);
bool holes_are_text(Line line, int64_t k);

}  // namespace zyl::syntax
