// The token dump of `zyl tokens` and the diagnostic lines it ends with.
#include <bit>
#include <charconv>
#include <cstring>

#include "host/json.hpp"
#include "host/memory.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "syntax/lex/dump.hpp"

namespace zyl::syntax {

std::string quote(const std::string& text) { return json_quote(text); }

namespace {

// The dump is written into one text through a cursor: a line list of a large
// file costs a string per token, and appends one by one cost a call each.
class Out {
public:
    explicit Out(size_t hint) {
        s_.reserve(hint + 256);
        mem::prefer_large_pages(s_.data(), s_.capacity());
        s_.resize(hint + 256);
    }
    std::string take() {
        s_.resize(n_);
        return std::move(s_);
    }
    size_t size() const { return n_; }
    // Hands the text so far to `put` and starts again.
    void drain(void (*put)(const char*, size_t)) {
        if (n_ == 0) return;
        put(s_.data(), n_);
        n_ = 0;
    }
    // Room for n more bytes.
    char* room(size_t n) {
        if (n_ + n > s_.size()) [[unlikely]]
            widen(n_ + n);
        return s_.data() + n_;
    }
    [[gnu::noinline]] void widen(size_t need) { s_.resize(need * 2); }
    void bytes(const char* t, size_t n) {
        std::memcpy(room(n), t, n);
        n_ += n;
    }
    void text(const std::string& t) { bytes(t.data(), t.size()); }
    // A short literal, the text and the line end, with one check for room.
    template <size_t N>
    void line_of(const char (&head)[N], const std::string& t) {
        char* p = room(N + t.size());
        std::memcpy(p, head, N - 1);
        copy(p + N - 1, t.data(), t.size());
        p[N - 1 + t.size()] = '\n';
        n_ += N + t.size();
    }
    // The same for a token's text: one of seven bytes or fewer is written
    // from its word, without the loads through the table of texts.
    template <size_t N>
    void line_of(const char (&head)[N], const TokText& t) {
        uint64_t w = t.word();
        size_t n = w & 0xff;
        if (std::endian::native != std::endian::little || n > 7) {
            line_of(head, t.str());
            return;
        }
        char* p = room(N + 8);
        std::memcpy(p, head, N - 1);
        uint64_t text = w >> 8;
        std::memcpy(p + N - 1, &text, 8);
        p[N - 1 + n] = '\n';
        n_ += N + n;
    }
    // Most token texts are a few bytes: two overlapping fixed-size moves
    // instead of a call to memcpy.
    static void copy(char* d, const char* s, size_t n) {
        if (n >= 8 && n <= 16) {
            std::memcpy(d, s, 8);
            std::memcpy(d + n - 8, s + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(d, s, 4);
            std::memcpy(d + n - 4, s + n - 4, 4);
        } else if (n < 4) {
            if (n > 0) d[0] = s[0];
            if (n > 1) d[1] = s[1];
            if (n > 2) d[2] = s[2];
        } else {
            std::memcpy(d, s, n);
        }
    }
    // The text as a JSON string.
    void quoted(const std::string& t) {
        char* p = room(t.size() * 6 + 2);
        char* q = p;
        *q++ = '"';
        for (char ch : t) {
            unsigned char c = static_cast<unsigned char>(ch);
            if (c >= 0x20 && c != '"' && c != '\\') {
                *q++ = ch;
                continue;
            }
            n_ += static_cast<size_t>(q - p);
            std::string e = json_quote(std::string(1, ch));
            bytes(e.data() + 1, e.size() - 2);
            p = q = room(t.size() * 6 + 2);
        }
        *q++ = '"';
        n_ += static_cast<size_t>(q - p);
    }
    template <size_t N>
    void lit(const char (&t)[N]) {
        bytes(t, N - 1);
    }
    void nl() { *room(1) = '\n', ++n_; }
    void num(int64_t v) {
        char* p = room(24);
        n_ += static_cast<size_t>(digits(p, v) - p);
    }
    [[gnu::always_inline]] void pos(ast::Pos at) {
        // Tokens of one line share the line's number: keep its text.
        if (at.line != line_) [[unlikely]]
            set_line(at.line);
        char* p = room(48);
        // A fixed-size copy is a few moves; the line's text is at most 21 bytes.
        std::memcpy(p, line_text_, sizeof line_text_);
        char* e = p + line_len_;
        if (at.col >= 0 && at.col < 100) {
            // Two digits written as one pair, the first dropped below 10.
            static constexpr char PAIRS[] =
                "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                "4041424344454647484950515253545556575859606162636465666768697071727374757677787980"
                "81828384858687888990919293949596979899";
            std::memcpy(e, PAIRS + 2 * at.col, 2);
            size_t one = at.col < 10;
            if (one) e[0] = e[1];
            e += 2 - one;
        } else {
            e = digits(e, at.col);
        }
        n_ += static_cast<size_t>(e - p);
    }

private:
    // The text of the next line's number is the last one's plus one.
    [[gnu::noinline]] void set_line(int64_t line) {
        if (line == line_ + 1 && line_ > 0) {
            char* last = line_text_ + line_len_ - 2;  // before the ':'
            char* d = last;
            while (d >= line_text_ && *d == '9') *d-- = '0';
            if (d >= line_text_) {
                ++*d;
            } else {
                std::memmove(line_text_ + 1, line_text_, line_len_);
                line_text_[0] = '1';
                ++line_len_;
            }
        } else {
            char* e = digits(line_text_, line);
            *e++ = ':';
            line_len_ = static_cast<size_t>(e - line_text_);
        }
        line_ = line;
    }
    static char* digits(char* p, int64_t v) {
        if (v < 0 || v >= 1000000) return std::to_chars(p, p + 24, v).ptr;
        char tmp[8];
        int n = 0;
        do {
            tmp[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (n > 0) *p++ = tmp[--n];
        return p;
    }
    std::string s_;
    size_t n_ = 0;
    int64_t line_ = -1;
    char line_text_[24] = {};
    size_t line_len_ = 0;
};

std::string opt_text(const std::optional<std::string>& s) { return s ? quote(*s) : "null"; }
std::string opt_num(const std::optional<int64_t>& n) { return n ? std::to_string(*n) : "null"; }

std::string spec_json(const ast::FormatSpec& s) {
    return "{\"fill\":" + opt_text(s.fill) + ",\"align\":" + opt_text(s.align) + ",\"width\":" + opt_num(s.width) +
           ",\"precision\":" + opt_num(s.precision) + ",\"hex\":" + (s.hex ? "true" : "false") +
           ",\"flags\":" + quote(s.flags) + "}";
}

void write_token(Out& o, const Token& token);

// The tokens other than names, keywords, symbols and layout, apart: the
// common ones then write without their stack frame.
[[gnu::noinline]] void write_literal(Out& o, const Tok& t) {
    switch (t.tag) {
        case TokTag::Str: o.lit(" str "); o.quoted(t.text); break;
        case TokTag::Bytes: o.lit(" bytes "); o.quoted(t.text); break;
        case TokTag::Char: o.lit(" char "); o.text(quote(text::from_code(t.ch()))); break;
        case TokTag::Int: o.lit(" int "); o.num(t.i()); break;
        case TokTag::IntMin: o.lit(" intmin"); break;
        case TokTag::Float: o.lit(" float "); o.text(num::float_text(t.f())); break;
        case TokTag::Interp:
            o.lit(" interp\n");
            for (const Part& p : t.parts()) {
                if (p.tag == Part::Lit) {
                    o.lit("lit ");
                    o.quoted(p.text);
                    o.nl();
                    continue;
                }
                if (p.tag == Part::Fmt) {
                    o.lit("fmt ");
                    o.text(spec_json(*p.spec));
                    o.nl();
                } else {
                    o.lit("code\n");
                }
                for (const Token& inner : p.tokens) write_token(o, inner);
            }
            o.lit("end");
            break;
        case TokTag::Ident:
        case TokTag::Kw:
        case TokTag::Sym:
        case TokTag::Newline:
        case TokTag::Indent:
        case TokTag::Dedent:
        case TokTag::Eof: break;
    }
    o.nl();
}

// Each line ends with "\n"; nesting is bounded by the lexer's limit on holes.
// Inline in the loops over a file's tokens, without a frame of its own.
[[gnu::always_inline]] inline void write_plain(Out& o, const Token& token) {
    const Tok& t = token.tok;
    o.pos(token.pos);
    switch (t.tag) {
        case TokTag::Ident: o.line_of(" id ", t.text); return;
        case TokTag::Kw: o.line_of(" kw ", t.text); return;
        case TokTag::Sym: o.line_of(" sym ", t.text); return;
        case TokTag::Newline: o.lit(" nl\n"); return;
        case TokTag::Indent: o.lit(" indent\n"); return;
        case TokTag::Dedent: o.lit(" dedent\n"); return;
        case TokTag::Eof: o.lit(" eof\n"); return;
        case TokTag::Str:
        case TokTag::Bytes:
        case TokTag::Interp:
        case TokTag::Char:
        case TokTag::Int:
        case TokTag::IntMin:
        case TokTag::Float: write_literal(o, t); return;
    }
}

// The tokens of a hole.
void write_token(Out& o, const Token& token) { write_plain(o, token); }

void split_into(const std::string& text, std::vector<std::string>& lines) {
    size_t start = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\n') {
            lines.push_back(text.substr(start, k - start));
            start = k + 1;
        }
    }
}

}  // namespace

void token_lines(const Token& token, std::vector<std::string>& lines) {
    Out o(64);
    write_token(o, token);
    split_into(o.take(), lines);
}

void diag_lines(const std::vector<Diag>& diags, std::vector<std::string>& lines) {
    for (const Diag& d : diags)
        lines.push_back(ast::pos_text(d.pos) + " diag " + d.rule);
}

namespace {

void write_tail(Out& o, const Lexed& lexed) {
    for (const Comment& c : lexed.comments) {
        o.pos(c.pos);
        o.lit(" comment ");
        o.quoted(c.text);
        o.nl();
    }
    for (const Diag& d : lexed.diags) {
        o.pos(d.pos);
        o.lit(" diag ");
        o.text(d.rule);
        o.nl();
    }
}

}  // namespace

namespace {

// The dump to standard output in pieces of about CHUNK bytes.
class Printer {
public:
    void tokens(std::span<const Token> ts) {
        for (const Token& t : ts) {
            write_plain(o_, t);
            if (o_.size() >= CHUNK) {
                o_.drain(io::out);
                any_ = true;
            }
        }
    }
    void finish(const Lexed& lexed) {
        write_tail(o_, lexed);
        any_ = any_ || o_.size() > 0;
        o_.drain(io::out);
        // Every line of the dump ends with a line end; an empty dump is one.
        if (!any_) io::out("\n");
    }

private:
    static constexpr size_t CHUNK = size_t(1) << 16;
    Out o_{CHUNK * 2};
    bool any_ = false;
};

}  // namespace

void print_tokens(const Lexed& lexed) {
    Printer p;
    p.tokens(lexed.tokens);
    p.finish(lexed);
}

void print_tokens_of(const std::string& source) {
    Printer p;
    Lexed rest = lex_each(source, [&](std::span<const Token> ts) { p.tokens(ts); });
    p.finish(rest);
}

std::string tokens_text(const Lexed& lexed) {
    Out o(lexed.tokens.size() * 24);
    for (const Token& t : lexed.tokens) write_plain(o, t);
    write_tail(o, lexed);
    std::string text = o.take();
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace zyl::syntax
