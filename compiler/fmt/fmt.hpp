#pragma once
// The formatter: one canonical layout for a source text, proved to keep the
// text's tokens and comments. `format` is the only entry the tools use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ast/decl.hpp"
#include "ast/format_spec.hpp"
#include "ast/program.hpp"
#include "syntax/diag.hpp"
#include "syntax/lex/token.hpp"

namespace zyl::fmt {

// Spaces per block depth, and the widest line that fits.
constexpr int64_t UNIT = 4;
constexpr int64_t WIDTH = 100;

enum class Outcome : uint8_t { Ok = 0, HasErrors = 1, Unsafe = 2 };

struct Formatted {
    Outcome outcome = Outcome::Ok;
    std::string text;                 // Ok
    std::vector<syntax::Diag> diags;  // HasErrors
    std::string why;                  // Unsafe
};

Formatted format(const std::string& source);
// The three proofs on a layout of the lexed input: `Ok` with the output,
// or `Unsafe` with the first that fails.
Formatted prove(const syntax::Lexed& input, std::string output);

// Significant keys: what must stay the same for the layout to be safe.
std::vector<std::string> significant(const std::vector<syntax::Token>& toks);
std::vector<std::string> significant_raw(const std::vector<syntax::Token>& toks);
std::string tok_key(const syntax::Tok& t);
std::string part_key(const syntax::Part& p);
std::string spec_key(const ast::FormatSpec& s);
std::vector<std::string> attributes_canonical(const std::vector<std::string>& keys);
std::string group_name(const std::vector<std::string>& group);

// Kinds of a formatter token.
constexpr int WORD = 0, KW = 1, SYM = 2, LIT = 3;

struct Token {
    std::string text;  // exactly as written
    int32_t kind = WORD;
    // Lines in 32 bits, as the lexer keeps them: a large file's tokens are
    // most of the formatter's memory.
    int32_t line = 0;
    int32_t end_line = 0;
    bool space_after = false;
    bool param_tuple = false;

    bool sym(const char* s) const { return kind == SYM && text == s; }
    bool kw(const char* s) const { return kind == KW && text == s; }
    bool opens() const { return kind == SYM && (text == "(" || text == "[" || text == "{"); }
    bool closes() const { return kind == SYM && (text == ")" || text == "]" || text == "}"); }
    bool ends_operand() const;
};

struct Logical {
    int64_t depth = 0;
    std::vector<Token> toks;
    bool opens_block = false;
    int64_t start = 0;
    int64_t end = 0;
};

struct Formatter {
    std::vector<std::string> lines;
    std::vector<Logical> logicals;
    std::vector<syntax::Comment> comments;
    std::vector<std::string> out;
};

// A half-open range of token indices.
struct Span {
    int64_t from = 0;
    int64_t to = 0;
};

struct Group {
    int64_t open = 0;
    int64_t close = 0;
    int64_t len = 0;
};

using Toks = std::vector<Token>;
// The source lines for slicing: each line's text (no "\r"), its length in
// characters, and whether it is all ASCII (columns are then byte offsets).
struct Rows {
    const std::vector<std::string>* lines = nullptr;
    std::vector<int64_t> chars;
    std::vector<bool> ascii;
};

// Logical lines.
Formatter new_formatter(const std::string& text, const std::vector<syntax::Token>& toks,
                        const std::vector<syntax::Comment>& comments);
struct Sliced {
    std::string text;
    int64_t end_line = 0;
    bool trimmed = false;
};
Sliced slice(const Rows& rows, ast::Pos from, ast::Pos to, bool bounded);
size_t partition_point(const std::vector<ast::Pos>& starts, ast::Pos p);
void keyword_names(Toks& toks);
void mark_param_tuples(Toks& toks);
// The fields' and variants' tuple types of a line in the block `header` opens.
void mark_body_tuples(Toks& toks, const Toks& header);
int64_t attribute_end(const Toks& toks, int64_t i);
bool attributes_only(const Toks& toks);

// Flat lines and spacing.
bool list_bracket(const Toks& toks, int64_t i);
std::string indent(int64_t depth);
std::string flat(const Toks& toks);
std::string flat_range(const Toks& toks, int64_t from, int64_t to);
bool spaced(const Token* b, const Token& p, const Token& t);

// Expression layout, on the token range [from, to) of a line.
std::vector<std::string> layout(const Toks& toks, int64_t depth);
std::vector<int64_t> chain_dots(const Toks& toks);
std::vector<Group> groups(const Toks& toks, int64_t from, int64_t to);
std::vector<Span> elements(const Toks& toks, int64_t open, int64_t close);
bool comprehension(const Toks& toks, int64_t open, int64_t close);

// The layout engine.
std::string run(const Formatter& f);
std::vector<std::string> render(const Formatter& f, const Logical& l, const std::vector<syntax::Comment>& notes);
std::vector<std::string> render_as_broken(const Logical& l, const std::vector<syntax::Comment>& notes);
Toks with_trailing_commas(const Toks& toks);
std::vector<std::string> layout_item(const Toks& toks, int64_t depth);
std::string attr_name(const Toks& toks, Span g);

// Explicit self.
// The same over the text's program, already parsed.
Formatted explicit_self_parsed(const std::string& text, ast::Program prog);
struct Inserted {
    std::string text;
    int64_t left = 0;
};
Inserted insert_self(const std::string& text, const std::vector<ast::Pos>& sites,
                     const std::vector<ast::StructDecl>& structs);
std::optional<std::string> site_prefix(const std::vector<char32_t>& text, int64_t at,
                                       const std::vector<ast::StructDecl>& structs);
Formatted self_failed(const std::string& why);

}  // namespace zyl::fmt
