// The token dump of `zyl tokens` and the diagnostic lines it ends with.
#include <charconv>

#include "host/json.hpp"
#include "host/num.hpp"
#include "host/text.hpp"
#include "syntax/dump.hpp"

namespace zyl::syntax {

std::string quote(const std::string& text) { return json_quote(text); }

namespace {

// The dump is written into one text: a line list of a large file costs a
// string per token.
struct Out {
    std::string& s;
    void num(int64_t v) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        s.append(buf, static_cast<size_t>(r.ptr - buf));
    }
    void pos(ast::Pos p) {
        // Most positions are small: write both numbers through one buffer.
        char buf[48];
        auto r = std::to_chars(buf, buf + 24, p.line);
        *r.ptr++ = ':';
        r = std::to_chars(r.ptr, buf + sizeof buf, p.col);
        s.append(buf, static_cast<size_t>(r.ptr - buf));
    }
    template <size_t N>
    void lit(const char (&t)[N]) {
        s.append(t, N - 1);
    }
};

std::string opt_text(const std::optional<std::string>& s) { return s ? quote(*s) : "null"; }
std::string opt_num(const std::optional<int64_t>& n) { return n ? std::to_string(*n) : "null"; }

std::string spec_json(const ast::FormatSpec& s) {
    return "{\"fill\":" + opt_text(s.fill) + ",\"align\":" + opt_text(s.align) + ",\"width\":" + opt_num(s.width) +
           ",\"precision\":" + opt_num(s.precision) + ",\"hex\":" + (s.hex ? "true" : "false") +
           ",\"flags\":" + quote(s.flags) + "}";
}

// Each line ends with "\n"; nesting is bounded by the lexer's limit on holes.
void write_token(Out& o, const Token& token) {
    const Tok& t = token.tok;
    o.pos(token.pos);
    std::string& s = o.s;
    switch (t.tag) {
        case TokTag::Ident: o.lit(" id "); s += t.text; break;
        case TokTag::Kw: o.lit(" kw "); s += t.text; break;
        case TokTag::Sym: o.lit(" sym "); s += t.text; break;
        case TokTag::Str: o.lit(" str "); s += quote(t.text); break;
        case TokTag::Bytes: o.lit(" bytes "); s += quote(t.text); break;
        case TokTag::Char: o.lit(" char "); s += quote(text::from_code(t.ch)); break;
        case TokTag::Int: o.lit(" int "); o.num(t.i); break;
        case TokTag::IntMin: o.lit(" intmin"); break;
        case TokTag::Float: o.lit(" float "); s += num::float_text(t.f); break;
        case TokTag::Newline: o.lit(" nl"); break;
        case TokTag::Indent: o.lit(" indent"); break;
        case TokTag::Dedent: o.lit(" dedent"); break;
        case TokTag::Eof: o.lit(" eof"); break;
        case TokTag::Interp:
            s += " interp\n";
            for (const Part& p : t.parts()) {
                if (p.tag == Part::Lit) {
                    s += "lit " + quote(p.text) + "\n";
                    continue;
                }
                s += p.tag == Part::Fmt ? "fmt " + spec_json(p.spec) + "\n" : "code\n";
                for (const Token& inner : p.tokens) write_token(o, inner);
            }
            o.lit("end");
            break;
    }
    s += '\n';
}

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
    std::string text;
    Out o{text};
    write_token(o, token);
    split_into(text, lines);
}

void diag_lines(const std::vector<Diag>& diags, std::vector<std::string>& lines) {
    for (const Diag& d : diags)
        lines.push_back(std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col) + " diag " + d.rule);
}

std::string tokens_text(const Lexed& lexed) {
    std::string text;
    text.reserve(lexed.tokens.size() * 18 + 64);
    Out o{text};
    for (const Token& t : lexed.tokens) write_token(o, t);
    for (const Comment& c : lexed.comments) {
        o.pos(c.pos);
        text += " comment ";
        text += quote(c.text);
        text += '\n';
    }
    for (const Diag& d : lexed.diags) {
        o.pos(d.pos);
        text += " diag ";
        text += d.rule;
        text += '\n';
    }
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace zyl::syntax
