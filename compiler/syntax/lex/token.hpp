#pragma once
// Tokens of the lexer: layout is explicit (Newline, Indent, Dedent, Eof) and
// an interpolated string carries the already-lexed tokens of its holes.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ast/format_spec.hpp"
#include "ast/opt_box.hpp"
#include "ast/pos.hpp"
#include "syntax/diag.hpp"
#include "host/members.hpp"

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
    // Code, Fmt: the column of the hole's own `{`, 0 when not known; tells a
    // doubled `{{` from a brace expression such as `{ {a} }`.
    int64_t open_col = 0;
};

// The text of a token: the number of the one copy of that text in a table
// shared by all tokens, so a token stays small and equal texts compare by
// number. It reads as a `const std::string&`. A token without text keeps
// its value's number in the same word, marked by the top bit; such a word
// reads as the empty text.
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

    operator const std::string&() const { return *texts_[number()]; }
    const std::string& str() const { return *texts_[number()]; }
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

    // The text's length (up to 255) and first seven bytes in one word, the
    // whole text for one of seven bytes or fewer: a test against a literal
    // symbol or keyword is then one load and one compare.
    uint64_t word() const { return words_[number()]; }
    // Inlined, so that a literal's word is a constant where it is compared.
    [[gnu::always_inline]] static constexpr uint64_t word_of(const char* s, size_t n) {
        uint64_t w = n < 255 ? n : 255;
        for (size_t k = 0; k < n && k < 7; ++k) w |= uint64_t(static_cast<unsigned char>(s[k])) << (8 * (k + 1));
        return w;
    }

    friend bool operator==(const TokText& a, const TokText& b) { return a.number() == b.number(); }
    friend bool operator==(const TokText& a, const std::string& b) { return a.str() == b; }
    // The words settle a literal of up to seven bytes, and most others
    // differ there: inlined, the literal's word is a constant (the parser
    // asks this of every token it looks at; out of line the word was made
    // at each call and cost more than the compare of the texts).
    [[gnu::always_inline]] friend bool operator==(const TokText& a, const char* b) {
        size_t n = std::char_traits<char>::length(b);
        if (a.word() != word_of(b, n)) return false;
        return n < 8 || std::string_view(a.str()) == std::string_view(b, n);
    }
    friend bool operator==(const TokText& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend std::string operator+(const TokText& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const char* a, const TokText& b) { return a + b.str(); }
    friend std::string operator+(const TokText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const TokText& b) { return a + b.str(); }
    friend std::string operator+(std::string&& a, const TokText& b) { return std::move(a) + b.str(); }
    friend std::string operator+(const TokText& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const TokText& b) { return a + b.str(); }

private:
    friend struct Tok;
    static constexpr uint32_t VALUE = uint32_t(1) << 31;
    uint32_t n_ = 0;  // 0 is the empty text
    // The text's number; 0 for a word that holds a value.
    uint32_t number() const { return n_ & ~static_cast<uint32_t>(static_cast<int32_t>(n_) >> 31); }
    // The texts by number; grows, and its elements never move.
    static const std::string* const* texts_;
    // The word() of each text, by number.
    static const uint64_t* words_;
    static uint32_t intern(std::string_view s);
};

// A token is a tag and one 32-bit word: the text's number, or for the other
// kinds a value (a character, a small integer) or the number of an entry in
// a side table (a large integer or a float, the parts of an interpolated
// string), so that a token with its position takes 16 bytes.
struct Tok {
    TokTag tag = TokTag::Eof;
    TokText text;  // Ident, Kw, Sym, Str, Bytes (hex pairs)

    char32_t ch() const { return static_cast<char32_t>(small_or_big()); }  // Char
    int64_t i() const { return small_or_big(); }                           // Int
    double f() const;                                                      // Float
    // The parts of an Interp token; none once moved from.
    const std::vector<Part>& parts() const;
    std::vector<Part>* parts_mut();

    Tok() = default;
    Tok(const Tok& o) : tag(o.tag), text(o.text) {
        if (tag == TokTag::Interp) copy_parts();
    }
    Tok(Tok&& o) noexcept : tag(o.tag), text(o.text) {
        if (tag == TokTag::Interp) o.text.n_ = TokText::VALUE;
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
            if (tag == TokTag::Interp) o.text.n_ = TokText::VALUE;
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
    static Tok character(char32_t c) { return valued(TokTag::Char, static_cast<int64_t>(c)); }
    static Tok integer(int64_t v) { return valued(TokTag::Int, v); }
    static Tok floating(double v);

private:
    // Values below 2^30 sit in the word; bit 30 marks the number of a
    // 64-bit entry in the table of values.
    static constexpr uint32_t BIG = uint32_t(1) << 30;
    static Tok valued(TokTag t, int64_t v) {
        Tok k;
        k.tag = t;
        k.text.n_ = TokText::VALUE | (v >= 0 && v < int64_t(BIG) ? static_cast<uint32_t>(v) : BIG | add_value(v));
        return k;
    }
    int64_t small_or_big() const {
        uint32_t w = text.n_;
        if (!(w & TokText::VALUE)) return 0;
        return w & BIG ? value_at(w & (BIG - 1)) : int64_t(w & (BIG - 1));
    }
    static uint32_t add_value(int64_t v);
    static int64_t value_at(uint32_t n);
    uint32_t parts_number() const;
    void copy_parts();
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
static_assert(sizeof(Token) == 16);

struct Comment {
    ast::Pos pos;
    std::string text;  // from the "#", trailing white space removed
};

struct Lexed {
    std::vector<Token> tokens;
    std::vector<Diag> diags;
    std::vector<Comment> comments;

    ZYL_COPY_MEMBERS(Lexed)
};

// While one lives, the tables of token texts and values that every token
// shares take a lock: parses may then run on several threads at once.
struct SharedTokenTables {
    SharedTokenTables();
    ~SharedTokenTables();
    SharedTokenTables(const SharedTokenTables&) = delete;
    SharedTokenTables& operator=(const SharedTokenTables&) = delete;
};

bool is_newline(TokTag t);
bool is_layout(TokTag t);

// Lexes a whole source text; a file indented in steps of 2 or 3 is lexed a
// second time with that scale.
Lexed lex(const std::string& source);
// How many texts lex has taken in this process: a debug count, which the
// build's tests read to see that each file is lexed once.
int64_t lex_count();

struct ScaledLex {
    Lexed lexed;
    int64_t unit = 0;
};
using TokenSink = std::function<void(std::span<const Token>)>;
// With `each`, and where no line's indentation could ask for a second pass,
// the tokens go to `each` a stretch at a time as they are settled, and the
// result holds only those not handed over.
ScaledLex lex_scaled(const std::string& source, int64_t scale, const TokenSink* each = nullptr);

// Lexes as lex() does, handing every token to `each` in order; the result
// holds the diagnostics and comments, and no tokens. A large file's token
// list then never exists whole.
Lexed lex_each(const std::string& source, const TokenSink& each);

}  // namespace zyl::syntax
