// The formatter's state: source lines, comments, and the logical lines with
// every token's exact source text.
#include <algorithm>

#include "fmt/fmt.hpp"
#include "host/text.hpp"

namespace zyl::fmt {

namespace {

int64_t pos_key(ast::Pos p) { return p.line * 1000000 + p.col; }

bool is_code(syntax::TokTag t) {
    return t != syntax::TokTag::Newline && t != syntax::TokTag::Indent && t != syntax::TokTag::Dedent &&
           t != syntax::TokTag::Eof;
}

bool at_or_before(ast::Pos a, ast::Pos p) { return a.line < p.line || (a.line == p.line && a.col <= p.col); }

int kind_of(syntax::TokTag t) {
    switch (t) {
        case syntax::TokTag::Ident: return WORD;
        case syntax::TokTag::Kw: return KW;
        case syntax::TokTag::Sym: return SYM;
        default: return LIT;
    }
}

}  // namespace

size_t partition_point(const std::vector<ast::Pos>& starts, ast::Pos p) {
    size_t lo = 0, hi = starts.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (at_or_before(starts[mid], p))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

Sliced slice(const Rows& rows, ast::Pos from, ast::Pos to, bool bounded) {
    std::vector<char32_t> got;
    int64_t line = from.line, col = from.col;
    int64_t last = static_cast<int64_t>(rows.size());
    while (true) {
        if (bounded && (line > to.line || (line == to.line && col >= to.col))) break;
        if (line > last || line < 1) break;
        const auto& row = rows[size_t(line - 1)];
        if (col >= 1 && col <= static_cast<int64_t>(row.size())) {
            if (bounded && line == to.line) {
                // The rest of the cut lies on this row: take it at once.
                int64_t stop = std::min<int64_t>(to.col, static_cast<int64_t>(row.size()) + 1);
                got.insert(got.end(), row.begin() + (col - 1), row.begin() + (stop - 1));
                col = stop;
                continue;
            }
            got.insert(got.end(), row.begin() + (col - 1), row.end());
            col = static_cast<int64_t>(row.size()) + 1;
        } else {
            got.push_back(U'\n');
            ++line;
            col = 1;
        }
    }
    size_t keep = got.size();
    while (keep > 0 && (text::is_space(got[keep - 1]) || got[keep - 1] == U'\n' || got[keep - 1] == U'\r')) --keep;
    Sliced s;
    s.trimmed = keep < got.size();
    got.resize(keep);
    s.text = text::from_chars(got);
    s.end_line = from.line + static_cast<int64_t>(std::count(got.begin(), got.end(), U'\n'));
    return s;
}

void keyword_names(Toks& toks) {
    for (size_t i = 0; i < toks.size(); ++i) {
        Token& t = toks[i];
        if (t.kind != KW || t.text == "uhwhatnow?") continue;
        const Token* prev = i > 0 ? &toks[i - 1] : nullptr;
        const Token* next = i + 1 < toks.size() ? &toks[i + 1] : nullptr;
        bool name = (prev && prev->sym(".")) || (next && next->sym(":")) ||
                    (prev && prev->kw("fn") && next && (next->sym("(") || next->sym("[")));
        if (name) t.kind = WORD;
    }
}

int64_t attribute_end(const Toks& toks, int64_t i) {
    int64_t n = static_cast<int64_t>(toks.size());
    int64_t j = i + 2;
    if (j < n && toks[size_t(j)].sym("(")) {
        int64_t count = 0;
        while (j < n) {
            if (toks[size_t(j)].opens()) ++count;
            if (toks[size_t(j)].closes()) --count;
            ++j;
            if (count == 0) break;
        }
    }
    return std::min(j, n);
}

bool attributes_only(const Toks& toks) {
    if (toks.empty()) return false;
    int64_t i = 0, n = static_cast<int64_t>(toks.size());
    while (i < n && toks[size_t(i)].sym("@")) i = attribute_end(toks, i);
    return i == n;
}

void mark_param_tuples(Toks& toks) {
    int64_t n = static_cast<int64_t>(toks.size());
    int64_t i = 0;
    while (i < n && toks[size_t(i)].sym("@")) i = attribute_end(toks, i);
    if (i < n && toks[size_t(i)].kw("pub")) ++i;
    if (i >= n || !toks[size_t(i)].kw("fn")) return;
    int64_t depth = 0;
    for (int64_t k = i; k < n; ++k) {
        Token& t = toks[size_t(k)];
        if (t.sym("(") && depth >= 1 && k - i >= 2) {
            const Token& before = toks[size_t(k - 1)];
            const Token& two = toks[size_t(k - 2)];
            if (before.kind == WORD && before.space_after && (two.sym(",") || two.sym("("))) t.param_tuple = true;
        }
        if (t.opens()) ++depth;
        if (t.closes()) --depth;
    }
}

Formatter new_formatter(const std::string& source, const std::vector<syntax::Token>& toks,
                        const std::vector<syntax::Comment>& comments) {
    Formatter f;
    Rows rows;
    for (auto& piece : text::split(source, "\n")) {
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        rows.push_back(text::chars(piece));
        f.lines.push_back(std::move(piece));
    }
    std::vector<ast::Pos> starts;
    starts.reserve(toks.size() + comments.size());
    for (const auto& t : toks)
        if (is_code(t.tok.tag)) starts.push_back(t.pos);
    for (const auto& c : comments) starts.push_back(c.pos);
    std::stable_sort(starts.begin(), starts.end(),
                     [](const ast::Pos& a, const ast::Pos& b) { return pos_key(a) < pos_key(b); });
    std::vector<Logical> raw;
    int64_t depth = 0;
    Logical cur;
    for (size_t i = 0; i < toks.size(); ++i) {
        const syntax::Token& t = toks[i];
        switch (t.tok.tag) {
            case syntax::TokTag::Indent: ++depth; continue;
            case syntax::TokTag::Dedent: --depth; continue;
            case syntax::TokTag::Eof: continue;
            case syntax::TokTag::Newline:
                if (!cur.toks.empty()) {
                    cur.opens_block = i + 1 < toks.size() && toks[i + 1].tok.tag == syntax::TokTag::Indent;
                    cur.start = cur.toks.front().line;
                    cur.end = cur.toks.back().end_line;
                    raw.push_back(std::move(cur));
                    cur = Logical{};
                }
                continue;
            default: break;
        }
        if (cur.toks.empty()) cur.depth = depth;
        ast::Pos at = t.pos;
        size_t k = partition_point(starts, at);
        Sliced s = k < starts.size() ? slice(rows, at, starts[k], true) : slice(rows, at, ast::Pos{}, false);
        Token ft;
        ft.text = std::move(s.text);
        ft.kind = kind_of(t.tok.tag);
        ft.line = at.line;
        ft.end_line = s.end_line;
        ft.space_after = s.trimmed;
        cur.toks.push_back(std::move(ft));
    }
    if (!cur.toks.empty()) {
        cur.start = cur.toks.front().line;
        cur.end = cur.toks.back().end_line;
        raw.push_back(std::move(cur));
    }
    for (auto& l : raw) {
        keyword_names(l.toks);
        mark_param_tuples(l.toks);
    }
    // Attribute lines gather into the line they decorate, unless a comment
    // stands between them.
    size_t ci = 0;
    for (auto& l : raw) {
        if (!f.logicals.empty()) {
            Logical& last = f.logicals.back();
            if (attributes_only(last.toks) && last.depth == l.depth) {
                while (ci < comments.size() && comments[ci].pos.line < last.end) ++ci;
                bool noted = ci < comments.size() && comments[ci].pos.line < l.start;
                if (!noted) {
                    last.toks.insert(last.toks.end(), std::make_move_iterator(l.toks.begin()),
                                     std::make_move_iterator(l.toks.end()));
                    last.end = l.end;
                    last.opens_block = l.opens_block;
                    continue;
                }
            }
        }
        f.logicals.push_back(std::move(l));
    }
    f.comments = comments;
    return f;
}

}  // namespace zyl::fmt
