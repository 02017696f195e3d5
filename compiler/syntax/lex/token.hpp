#pragma once
// Tokens of the lexer: layout is explicit (Newline, Indent, Dedent, Eof) and
// an interpolated string carries the already-lexed tokens of its holes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ast/format_spec.hpp"
#include "ast/opt_box.hpp"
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
    ast::OptBox<ast::FormatSpec> spec;  // Fmt; out of line, as most parts have none
};

// The text of a token: the number of the one copy of that text in a table
// shared by all tokens, so a token stays small and equal texts compare by
// number. It reads as a `const std::string&`.
class TokText {
public:
    TokText() = default;
    TokText(const std::string& s) : n_(intern(s)) {}
    TokText(const char* s) : n_(intern(s)) {}
    explicit TokText(std::string_view s) : n_(intern(s)) {}
    TokText& operator=(const std::string& s) {
        n_ = intern(s);
        return *this;
    }
    TokText& operator=(const char* s) {
        n_ = intern(s);
        return *this;
    }

    operator const std::string&() const { return *texts_[n_]; }
    const std::string& str() const { return *texts_[n_]; }
    size_t size() const { return str().size(); }
    size_t length() const { return str().size(); }
    bool empty() const { return str().empty(); }
    char operator[](size_t k) const { return (str())[k]; }
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    const char* data() const { return str().data(); }
    const char* c_str() const { return str().c_str(); }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    std::string substr(size_t from, size_t n = std::string::npos) const { return str().substr(from, n); }
    size_t find(const std::string& s, size_t from = 0) const { return str().find(s, from); }
    size_t find(char c, size_t from = 0) const { return str().find(c, from); }
    size_t rfind(char c, size_t from = std::string::npos) const { return str().rfind(c, from); }
    bool starts_with(const char* s) const { return str().starts_with(s); }
    bool ends_with(const char* s) const { return str().ends_with(s); }

    friend bool operator==(const TokText& a, const TokText& b) { return a.n_ == b.n_; }
    friend bool operator==(const TokText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TokText& a, const char* b) { return a.str() == b; }
    friend bool operator==(const TokText& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend std::string operator+(const TokText& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const char* a, const TokText& b) { return a + b.str(); }
    friend std::string operator+(const TokText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const TokText& b) { return a + b.str(); }
    friend std::string operator+(std::string&& a, const TokText& b) { return std::move(a) + b.str(); }
    friend std::string operator+(const TokText& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const TokText& b) { return a + b.str(); }

private:
    uint32_t n_ = 0;  // 0 is the empty text
    // The texts by number; grows, and its elements never move.
    static const std::string* const* texts_;
    static uint32_t intern(std::string_view s);
};

struct Tok {
    TokTag tag = TokTag::Eof;
    TokText text;  // Ident, Kw, Sym, Str, Bytes (hex pairs)
    union {
        char32_t ch;  // Char
        int64_t i = 0;  // Int
        double f;     // Float
        std::vector<Part>* parts_;  // Interp; owned, or null once moved from
    };

    // The parts of an Interp token.
    const std::vector<Part>& parts() const;

    // Inline, with the parts of an Interp token out of line: lists of
    // tokens are copied, moved and dropped whole.
    Tok() = default;
    Tok(const Tok& o) : tag(o.tag), text(o.text) {
        if (tag == TokTag::Interp) copy_parts(o);
        else std::memcpy(static_cast<void*>(&i), static_cast<const void*>(&o.i), sizeof i);
    }
    Tok(Tok&& o) noexcept : tag(o.tag), text(o.text) {
        std::memcpy(static_cast<void*>(&i), static_cast<const void*>(&o.i), sizeof i);
        if (tag == TokTag::Interp) o.parts_ = nullptr;
    }
    Tok& operator=(const Tok& o) {
        if (this != &o) {
            Tok copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    Tok& operator=(Tok&& o) noexcept {
        if (this != &o) {
            if (tag == TokTag::Interp) drop_parts();
            tag = o.tag;
            text = o.text;
            std::memcpy(static_cast<void*>(&i), static_cast<const void*>(&o.i), sizeof i);
            if (tag == TokTag::Interp) o.parts_ = nullptr;
        }
        return *this;
    }
    ~Tok() {
        if (tag == TokTag::Interp) drop_parts();
    }

    static Tok of(TokTag t) {
        Tok k;
        k.tag = t;
        return k;
    }
    static Tok with_text(TokTag t, const std::string& s) {
        Tok k;
        k.tag = t;
        k.text = s;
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
    void copy_parts(const Tok& o);
    void drop_parts();
};

// A token's place in 32-bit halves: a source file is at most 256 MiB and a
// loaded program's line bases stay below 2^31, and a third less per token
// is a third less memory for a large file's token list.
struct TokPos {
    int32_t line = 0;
    int32_t col = 0;
    TokPos() = default;
    TokPos(int64_t l, int64_t c) : line(static_cast<int32_t>(l)), col(static_cast<int32_t>(c)) {}
    TokPos(ast::Pos p) : TokPos(p.line, p.col) {}
    operator ast::Pos() const { return ast::Pos{line, col}; }
    friend bool operator==(const TokPos& a, const TokPos& b) { return a.line == b.line && a.col == b.col; }
    friend bool operator==(const TokPos& a, const ast::Pos& b) { return a.line == b.line && a.col == b.col; }
};

struct Token {
    Tok tok;
    TokPos pos;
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
