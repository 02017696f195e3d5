#pragma once
// Tokens of the lexer: layout is explicit (Newline, Indent, Dedent, Eof) and
// an interpolated string carries the already-lexed tokens of its holes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ast/format_spec.hpp"
#include "ast/pos.hpp"
#include "syntax/diag.hpp"

namespace zyl::syntax {

// Tag numbers are fixed: layout rules and the parser compare them.
enum class TokTag : uint8_t {
    Ident = 0,
    Kw = 1,
    Sym = 2,
    Str = 3,
    Bytes = 4,
    Interp = 5,
    Char = 6,
    Int = 7,
    IntMin = 8,
    Float = 9,
    Newline = 10,
    Indent = 11,
    Dedent = 12,
    Eof = 13,
};

struct Token;

// One piece of an interpolated string.
struct Part {
    enum Tag : uint8_t { Lit = 0, Code = 1, Fmt = 2 };
    Tag tag = Lit;
    std::string text;           // Lit
    std::vector<Token> tokens;  // Code, Fmt: the hole's tokens, ending in Eof
    ast::FormatSpec spec;       // Fmt
};

struct Tok {
    TokTag tag = TokTag::Eof;
    union {
        char32_t ch;  // Char
        int64_t i = 0;  // Int
        double f;     // Float
    };
    std::string text;  // Ident, Kw, Sym, Str, Bytes (hex pairs)

    // The parts of an Interp token; kept behind a pointer, since most tokens
    // have none and a large file holds millions of tokens.
    const std::vector<Part>& parts() const;

    Tok() = default;
    Tok(const Tok& o);
    Tok(Tok&& o) noexcept = default;
    Tok& operator=(const Tok& o);
    Tok& operator=(Tok&& o) noexcept = default;
    ~Tok();

    static Tok of(TokTag t) {
        Tok k;
        k.tag = t;
        return k;
    }
    static Tok with_text(TokTag t, std::string s) {
        Tok k;
        k.tag = t;
        k.text = std::move(s);
        return k;
    }
    static Tok interp(std::vector<Part> ps);
    static Tok character(char32_t c) {
        Tok k;
        k.tag = TokTag::Char;
        k.ch = c;
        return k;
    }
    static Tok integer(int64_t v) {
        Tok k;
        k.tag = TokTag::Int;
        k.i = v;
        return k;
    }
    static Tok floating(double v) {
        Tok k;
        k.tag = TokTag::Float;
        k.f = v;
        return k;
    }

private:
    std::unique_ptr<std::vector<Part>> parts_;
};

struct Token {
    Tok tok;
    ast::Pos pos;
};

struct Comment {
    ast::Pos pos;
    std::string text;  // from the "#", trailing white space removed
};

struct Lexed {
    std::vector<Token> tokens;
    std::vector<Diag> diags;
    std::vector<Comment> comments;
};

bool is_newline(TokTag t);
bool is_layout(TokTag t);

// Lexes a whole source text; a file indented in steps of 2 or 3 is lexed a
// second time with that scale.
Lexed lex(const std::string& source);

struct ScaledLex {
    Lexed lexed;
    int64_t unit = 0;
};
ScaledLex lex_scaled(const std::string& source, int64_t scale);

}  // namespace zyl::syntax
