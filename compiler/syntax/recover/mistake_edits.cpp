// Token searches and edit builders the habit recognisers share. None of them
// reports or moves the cursor.
#include "fix/edit.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

bool sym_is_mistake_edits(const Token& t, const char* s) { return t.tok.tag == TokTag::Sym && t.tok.text == s; }
bool kw_is(const Token& t, const char* s) { return t.tok.tag == TokTag::Kw && t.tok.text == s; }
bool opener(const Token& t) { return sym_is_mistake_edits(t, "(") || sym_is_mistake_edits(t, "[") || sym_is_mistake_edits(t, "{"); }
bool closer(const Token& t) { return sym_is_mistake_edits(t, ")") || sym_is_mistake_edits(t, "]") || sym_is_mistake_edits(t, "}"); }

}  // namespace

std::optional<int64_t> Parser::matching(int64_t open) const {
    int64_t depth = 0;
    for (int64_t k = open; k >= 0 && k < (int64_t)tokens.size(); k++) {
        const Token& t = tokens[k];
        if (t.tok.tag == TokTag::Eof) return std::nullopt;
        if (opener(t)) {
            depth++;
        } else if (closer(t)) {
            if (depth == 0) return std::nullopt;
            if (--depth == 0) return k;
        }
    }
    return std::nullopt;
}

std::optional<ast::Pos> Parser::through_blank(int64_t k) const {
    if (k >= 0 && k + 1 < (int64_t)tokens.size()) {
        const Token& n = tokens[k + 1];
        if (n.pos.line == tokens[k].pos.line && n.tok.tag != TokTag::Newline && n.tok.tag != TokTag::Eof)
            return n.pos;
    }
    return tok_end(k);
}

ast::Pos Parser::colon_end(int64_t k, ast::Pos pos, bool last_on_line) const {
    if (!last_on_line) {
        auto e = through_blank(k);
        if (e && e->line == pos.line) return *e;
    }
    return ast::Pos{pos.line, pos.col + 1};
}

bool Parser::opens_block(int64_t k) const {
    static const char* const heads[] = {"fn",     "if",   "elif", "else",  "while", "for",  "match",
                                        "struct", "enum", "impl", "trait", "error", "pub"};
    if (k < 0 || k >= (int64_t)tokens.size()) return false;
    // A match arm's braced body: `Op::Deposit(n) => {`.
    if (k > 0 && sym_is_mistake_edits(tokens[k - 1], "=>")) return true;
    // The line's first token, found backwards from k; layout tokens carry
    // no text of the line.
    int64_t line = tokens[k].pos.line;
    int64_t j = k;
    while (j > 0 && tokens[j - 1].pos.line == line) j--;
    while (j < k && (is_layout(tokens[j].tok.tag) || tokens[j].tok.tag == TokTag::Newline)) j++;
    const Token* first = &tokens[j];
    if (sym_is_mistake_edits(*first, "}") || sym_is_mistake_edits(*first, "@")) return true;
    if (first->tok.tag != TokTag::Kw) return false;
    for (const char* h : heads)
        if (first->tok.text == h) return true;
    return false;
}

// Partners as `matching` finds them, in one pass. An opening bracket's
// partner depends only on the tokens after it, so a table made from an
// earlier start serves a later one.
const Parser::Partners& Parser::partners_from(int64_t start) const {
    if (partners.from >= 0 && partners.from <= start && partners.size == tokens.size()) return partners;
    int64_t n = (int64_t)tokens.size();
    partners.from = start;
    partners.size = tokens.size();
    partners.of.assign(size_t(n - start), -1);
    std::vector<int64_t> open;
    for (int64_t k = start; k < n && tokens[k].tok.tag != TokTag::Eof; k++) {
        if (opener(tokens[k])) {
            open.push_back(k);
        } else if (closer(tokens[k]) && !open.empty()) {
            partners.of[size_t(open.back() - start)] = k;
            open.pop_back();
        }
    }
    return partners;
}

Edits Parser::brace_edits(int64_t start) const {
    // Only the braces of the block recognised at `start` (with its `else`
    // chain and the blocks inside it) are removed: a brace further on may
    // open a map literal that must keep its braces.
    Edits out;
    int64_t n = (int64_t)tokens.size();
    if (start < 0 || start >= n) return out;
    const Partners& pt = partners_from(start);
    auto partner = [&](int64_t k) { return pt.of[size_t(k - pt.from)]; };
    int64_t limit = start;
    for (int64_t k = start; k < n && k <= limit; k++) {
        const Token& t = tokens[k];
        if (!sym_is_mistake_edits(t, "{") || !line_ends_at(k) || !opens_block(k)) continue;
        out.push_back(fix::trim_before(t.pos));
        std::optional<int64_t> close;
        if (partner(k) >= 0) close = partner(k);
        if (!close) return {};
        limit = std::max(limit, *close);
        ast::Pos cp = tokens[*close].pos;
        bool alone = *close > 0 && tokens[*close - 1].pos.line < cp.line;
        if (*close + 1 < (int64_t)tokens.size() && tokens[*close + 1].pos.line == cp.line &&
            !ends_line(tokens[*close + 1].tok)) {
            const Token& n = tokens[*close + 1];
            if ((kw_is(n, "else") || kw_is(n, "elif")) && alone) {
                out.push_back(fix::delete_(cp, n.pos));
                // The `else` header's own brace belongs to the same block.
                int64_t j = *close + 1;
                while (j + 1 < (int64_t)tokens.size() && tokens[j + 1].pos.line == cp.line) j++;
                limit = std::max(limit, j);
                continue;
            }
            return {};
        }
        if (!alone) return {};
        out.push_back(fix::line_delete(ast::Pos{cp.line, 1}));
    }
    return out;
}

int64_t Parser::closure_body(int64_t k, int64_t limit) const {
    if (k >= limit) return k;
    if (sym_is_mistake_edits(tokens[k], "||")) return k + 1;
    if (!sym_is_mistake_edits(tokens[k], "|")) return k;
    for (int64_t j = k + 1; j < limit; j++)
        if (sym_is_mistake_edits(tokens[j], "|")) return j + 1;
    return limit;
}

std::optional<Edits> Parser::ternary_edits(int64_t start, int64_t q) const {
    int64_t b = -1;
    for (int64_t k = start; k < q && k < (int64_t)tokens.size(); k++) {
        const Token& t = tokens[k];
        if (sym_is_mistake_edits(t, ":=") || sym_is_mistake_edits(t, "=") || kw_is(t, "return")) {
            b = k;
            break;
        }
    }
    if (b < 0) return std::nullopt;
    // The target may hold brackets that close before its `=` (`p[j] = c ?
    // a : b`); an `=` inside open ones is a named argument's habit.
    int64_t open = 0;
    for (int64_t k = start; k < b; k++) {
        if (opener(tokens[k])) open++;
        else if (closer(tokens[k]) && --open < 0) return std::nullopt;
    }
    if (open != 0) return std::nullopt;
    // `f := |x| c ? a : b`: the condition starts after the function's head.
    int64_t cond = closure_body(b + 1, q);
    if (cond >= q) return std::nullopt;
    int64_t depth = 0, colon = -1;
    for (int64_t k = q + 1; k < (int64_t)tokens.size(); k++) {
        const Token& t = tokens[k];
        if (t.tok.tag == TokTag::Newline || t.tok.tag == TokTag::Eof || t.tok.tag == TokTag::Indent ||
            t.tok.tag == TokTag::Dedent)
            break;
        if (opener(t)) depth++;
        else if (closer(t)) depth--;
        else if (depth == 0 && sym_is_mistake_edits(t, "?")) return std::nullopt;
        else if (depth == 0 && sym_is_mistake_edits(t, ":")) {
            if (colon != -1) return std::nullopt;
            colon = k;
        }
    }
    if (colon <= q + 1) return std::nullopt;
    ast::Pos qp = tokens[q].pos, cp = tokens[colon].pos;
    return Edits{fix::insert(tokens[cond].pos, "if "), fix::span(qp, ast::Pos{qp.line, qp.col + 1}, "then"),
                 fix::span(cp, ast::Pos{cp.line, cp.col + 1}, "else")};
}

std::optional<Edits> Parser::methods_out(int64_t start, const std::string& name) const {
    Edits out;
    int64_t depth = 0, last_line = 0;
    bool at_line_start = true;
    for (int64_t k = start; k >= 0 && k < (int64_t)tokens.size(); k++) {
        const Token& t = tokens[k];
        TokTag tg = t.tok.tag;
        if (tg == TokTag::Eof) break;
        if (tg == TokTag::Newline) {
            at_line_start = true;
            continue;
        }
        if (tg == TokTag::Indent) {
            depth++;
            continue;
        }
        if (tg == TokTag::Dedent) {
            if (depth == 0) break;
            depth--;
            at_line_start = true;
            continue;
        }
        // A line inside brackets (a braced `match` that is a value) moves
        // with its method too.
        if (t.pos.line != last_line) {
            if (t.pos.col < 5) return std::nullopt;
            out.push_back(fix::delete_(ast::Pos{t.pos.line, 1}, ast::Pos{t.pos.line, 5}));
            if (depth == 0 && at_line_start) {
                int64_t j = k;
                if (kw_is(tokens[j], "pub")) j++;
                if (j + 2 >= (int64_t)tokens.size() || !kw_is(tokens[j], "fn") ||
                    tokens[j + 1].tok.tag != TokTag::Ident || sym_is_mistake_edits(tokens[j + 2], "."))
                    return std::nullopt;
                out.push_back(fix::insert(tokens[j + 1].pos, name + "."));
            }
            last_line = t.pos.line;
        }
        at_line_start = false;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace zyl::syntax
