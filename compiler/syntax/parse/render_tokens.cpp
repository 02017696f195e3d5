// Rendering tokens back to source text.
#include <cstdint>

#include "host/num.hpp"
#include "host/text.hpp"
#include "syntax/parse/render.hpp"

namespace zyl::syntax {

namespace {

bool one_of(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (s == w) return true;
    }
    return false;
}

// A non-hex character counts as 0 instead of raising an error, so callers always get a value from
// 0 to 15.
int hex_value_render_tokens(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return 0;
}

std::string render_depth(const std::vector<Token>& tokens, int64_t depth);

// Spells one token without surrounding blanks. An interpolated string recurses through
// render_depth for each hole, passing depth + 1. From depth 200 on, a hole comes out as an empty
// "{}". Layout tokens fall to the default and give "".
std::string word_depth(const Tok& tok, int64_t depth) {
    switch (tok.tag) {
    case TokTag::Ident:
    case TokTag::Kw:
    case TokTag::Sym:
        return tok.text;
    case TokTag::Str:
        return "\"" + escape_text(tok.text) + "\"";
    case TokTag::Bytes:
        return "b\"" + bytes_source(tok.text) + "\"";
    case TokTag::Interp: {
        std::string out = "\"";
        for (const Part& p : tok.parts()) {
            if (p.tag == Part::Lit) {
                out += escape_text(p.text);
            } else {
                // The lexer bounds hole nesting; this bound only keeps hand-built
                // token lists from running away.
                out += "{" + (depth < 200 ? render_depth(p.tokens, depth + 1) : std::string()) + "}";
            }
        }
        return out + "\"";
    }
    case TokTag::Char:
        return "'" + escape_text(text::from_code(tok.ch())) + "'";
    case TokTag::Int:
        return std::to_string(tok.i());
    case TokTag::IntMin:
        // This is one more than the largest int64_t, so std::to_string on a signed value could not
        // produce it.
        return "9223372036854775808";
    case TokTag::Float:
        return debug_float(tok.f());
    default:
        return "";
    }
}

// Joins the tokens with at most one blank between neighbours, chosen from the current token and
// the two printed before it.
std::string render_depth(const std::vector<Token>& tokens, int64_t depth) {
    std::string out;
    const Token* prev = nullptr;
    const Token* prev2 = nullptr;
    for (const Token& cur : tokens) {
        TokTag t = cur.tok.tag;
        // Skipped before prev is updated, so a line break or indent never affects the spacing:
        // tokens spread over several lines render like the same tokens on one line.
        if (t == TokTag::Newline || t == TokTag::Indent || t == TokTag::Dedent || t == TokTag::Eof) continue;
        if (prev) {
            // Both are "" for non-symbols, so a string literal whose text is "," is not mistaken
            // for a comma.
            std::string cs = sym_text(cur);
            std::string ps = sym_text(*prev);
            bool blank;
            // The first matching rule wins, so closers and separators stay tight whatever precedes
            // them.
            if (one_of(cs, {",", ")", "]", "}", ".", "?", ":", "..", "..="})) {
                blank = false;
            } else if (one_of(ps, {"(", "[", "{", ".", "..", "..="})) {
                // A "-" or "!" with no operand before it is a prefix and hugs what follows. "x = -
                // 1" gives "x = -1", while in "a - 1" the "a" ends a value and the blank stays.
                blank = false;
            } else if ((ps == "-" || ps == "!") && (!prev2 || !ends_value(*prev2))) {
                // Calls and indexing stay tight, as in "f(x)"; after a keyword such as "if", which
                // ends no value, the blank remains.
                blank = false;
            } else if ((cs == "(" || cs == "[") && ends_value(*prev)) {
                blank = false;
            } else {
                blank = true;
            }
            if (blank) out += " ";
        }
        out += word_depth(cur.tok, depth);
        prev2 = prev;
        prev = &cur;
    }
    return out;
}

}  // namespace

std::string sym_text(const Token& token) { return token.tok.tag == TokTag::Sym ? token.tok.text.str() : std::string(); }

// Keywords and symbols qualify only if listed; identifiers, literals and all other kinds count as
// operands.
bool ends_value(const Token& token) {
    const Tok& t = token.tok;
    if (t.tag == TokTag::Kw) return one_of(t.text, {"self", "true", "false", "none", "todo"});
    if (t.tag == TokTag::Sym) return one_of(t.text, {")", "]", "}", "?"});
    return true;
}

std::string render(const std::vector<Token>& tokens) { return render_depth(tokens, 0); }

std::string render_word(const Tok& tok) { return word_depth(tok, 0); }

// Normalises the exponent by dropping "+" and leading zeros but keeping at least one digit:
// "1e+07" becomes "1e7" and "1e-05" becomes "1e-5". Text without an "e" passes through unchanged.
std::string debug_float(double f) {
    std::string s = num::float_text(f);
    size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    std::string sign;
    if (!exp.empty() && exp[0] == '+') {
        exp.erase(0, 1);
    } else if (!exp.empty() && exp[0] == '-') {
        exp.erase(0, 1);
        sign = "-";
    }
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    return mantissa + "e" + sign + exp;
}

// Works byte by byte. Multi-byte UTF-8 passes through intact because its bytes never equal these
// ASCII characters.
std::string escape_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        // Without the backslash, a literal brace would look like the start of an interpolation
        // hole.
        case '{': out += "\\{"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// Takes two hex digits per byte; a leftover odd digit is dropped. "4122ff" gives A, then \" and
// then \xff.
std::string bytes_source(const std::string& hex) {
    std::string out;
    std::vector<char32_t> cs = text::chars(hex);
    for (size_t k = 0; k + 1 < cs.size(); k += 2) {
        int n = 16 * hex_value_render_tokens(cs[k]) + hex_value_render_tokens(cs[k + 1]);
        // 34 is the double quote and 92 the backslash, which must be tested before the printable
        // range that contains them.
        if (n == 34 || n == 92) {
            out += '\\';
            out += char(n);
        } else if (n >= 32 && n <= 126) {
            out += char(n);
        } else {
            out += "\\x";
            // The original digits are copied, so their letter case is kept.
            text::append_utf8(out, cs[k]);
            text::append_utf8(out, cs[k + 1]);
        }
    }
    return out;
}

}  // namespace zyl::syntax
