// One line from a run of tokens: the space between each pair is decided by
// the spacing table, never by the source's own spacing.
#include "fmt/fmt.hpp"
#include "host/text.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::fmt {

bool Token::ends_operand() const {
    switch (kind) {
        case WORD: return text != "then";
        case LIT: return true;
        case KW: return text == "self" || text == "true" || text == "false" || text == "none";
        default: return text == ")" || text == "]" || text == "}" || text == "?";
    }
}

bool list_bracket(const Toks& toks, int64_t i) {
    const Token& t = toks[size_t(i)];
    bool after_operand = i > 0 && toks[size_t(i - 1)].ends_operand();
    if (t.sym("(")) return after_operand;
    if (t.sym("[")) return !after_operand;
    return t.sym("{");
}

std::string indent(int64_t depth) { return std::string(size_t(depth > 0 ? depth * UNIT : 0), ' '); }

namespace {

bool operand_before(const Token* b) { return b && b->ends_operand(); }

// Two symbols written without a space that the lexer would read as one
// (`| |` as `||`): the table never means to join them.
bool would_glue(const Token& p, const Token& t) {
    if (p.kind != SYM || t.kind != SYM) return false;
    // `? ?` unwraps twice; written `??` it reads as another language's
    // fallback, so only a type (`int??`, which parsed) is written joined.
    if (p.text == "?" && t.text == "?") return p.space_after;
    // `- -x` negates twice; `--x` reads as another language's decrement.
    if (p.text == "-" && t.text == "-") return true;
    std::vector<char32_t> joined = text::chars(p.text + t.text);
    return syntax::symbol_at(syntax::Line(joined), 0).size() > p.text.size();
}

}  // namespace

bool spaced(const Token* b, const Token& p, const Token& t) {
    if (t.kind == SYM && (t.text == "," || t.text == ")" || t.text == "]" || t.text == "}" || t.text == "." ||
                          t.text == "?" || t.text == ":"))
        return false;
    if (p.kind == SYM && (p.text == "(" || p.text == "[" || p.text == "{" || p.text == "." || p.text == "@"))
        return false;
    if (p.sym(",") && t.sym("..")) return true;
    if (p.sym("..") || p.sym("..=")) return false;
    if (t.sym("..") || t.sym("..=")) return false;
    if (p.sym("|") && !operand_before(b)) return false;
    if (p.sym("-") && !operand_before(b)) return false;
    if (p.sym("~")) return false;
    if (p.sym("!") && !p.space_after && (!operand_before(b) || b->sym(")"))) return false;
    if (p.sym("*") && !p.space_after && (!operand_before(b) || b->space_after)) return false;
    if (p.kw("fn") && t.sym("(")) return false;
    if (t.param_tuple) return true;
    if ((t.sym("(") || t.sym("[")) && p.ends_operand()) return false;
    return true;
}

std::string flat_range(const Toks& toks, int64_t from, int64_t to) {
    std::string out;
    bool in_bars = false;
    int64_t level = 0, bar_level = 0;
    const Token* prev = nullptr;
    const Token* before = nullptr;
    bool after_closing = false;
    for (int64_t i = from; i < to; ++i) {
        const Token& t = toks[size_t(i)];
        if (t.sym(",") && i + 1 < to && toks[size_t(i + 1)].closes()) continue;
        bool closing = in_bars && t.sym("|") && level == bar_level;
        // After a closing bar the table is asked with an operand before the
        // bar: with an empty list (`| | 0`) the bar before it would make the
        // closing bar look like an opening one.
        static const Token operand{"x", WORD, 0, 0, false, false};
        bool space = prev && !closing && spaced(after_closing ? &operand : before, *prev, t);
        // A line that begins `--x` as written keeps it: check names it as
        // the decrement it most likely meant, with its fix, where `- -x`
        // reads as two negations on purpose.
        bool decrement = prev && i == 1 && prev->sym("-") && t.sym("-") && !prev->space_after;
        if (prev && !decrement && (space || would_glue(*prev, t))) out += ' ';
        after_closing = closing;
        if (closing) {
            in_bars = false;
        } else if (t.sym("|") && !in_bars && (!prev || !prev->ends_operand())) {
            in_bars = true;
            bar_level = level;
        }
        if (t.opens()) ++level;
        if (t.closes()) --level;
        out += t.text;
        before = prev;
        prev = &t;
    }
    return out;
}

std::string flat(const Toks& toks) { return flat_range(toks, 0, static_cast<int64_t>(toks.size())); }

}  // namespace zyl::fmt
