// The formatter's state: source lines, comments, and the logical lines with
// every token's exact source text.
#include <algorithm>

#include "fmt/fmt.hpp"
#include "host/text.hpp"

namespace zyl::fmt {

namespace {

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

namespace {

size_t byte_at(const Rows& rows, int64_t line, int64_t col) {
    const std::string& row = (*rows.lines)[size_t(line - 1)];
    if (rows.ascii[size_t(line - 1)]) return size_t(col - 1);
    return text::byte_offset(row, col - 1);
}

bool trailing_space(const std::string& s, size_t& start) {
    if (s.empty()) return false;
    size_t k = s.size() - 1;
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    size_t i = k;
    char32_t c = text::decode(s, i);
    if (!(text::is_space(c) || c == U'\n' || c == U'\r')) return false;
    start = k;
    return true;
}

}  // namespace

Sliced slice(const Rows& rows, ast::Pos from, ast::Pos to, bool bounded) {
    std::string got;
    int64_t line = from.line, col = from.col;
    int64_t last = static_cast<int64_t>(rows.lines->size());
    while (true) {
        if (bounded && (line > to.line || (line == to.line && col >= to.col))) break;
        if (line > last || line < 1) break;
        int64_t len = rows.chars[size_t(line - 1)];
        if (col >= 1 && col <= len) {
            // The rest of the row, or of the cut when it ends on this row.
            int64_t stop = bounded && line == to.line ? std::min<int64_t>(to.col, len + 1) : len + 1;
            const std::string& row = (*rows.lines)[size_t(line - 1)];
            size_t a = byte_at(rows, line, col);
            size_t b = stop > len ? row.size() : byte_at(rows, line, stop);
            got.append(row, a, b - a);
            col = stop;
        } else {
            got.push_back('\n');
            ++line;
            col = 1;
        }
    }
    Sliced s;
    size_t cut = 0;
    while (trailing_space(got, cut)) {
        got.resize(cut);
        s.trimmed = true;
    }
    s.end_line = from.line + static_cast<int64_t>(std::count(got.begin(), got.end(), '\n'));
    s.text = std::move(got);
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

namespace {

// The index of the first token after `pub`, attributes and `unsafe`.
int64_t after_modifiers(const Toks& toks) {
    int64_t n = static_cast<int64_t>(toks.size());
    int64_t i = 0;
    // `pub` may stand before the attributes or after them.
    if (i < n && toks[size_t(i)].kw("pub")) ++i;
    while (i < n && toks[size_t(i)].sym("@")) i = attribute_end(toks, i);
    if (i < n && toks[size_t(i)].kw("pub")) ++i;
    if (i < n && toks[size_t(i)].kw("unsafe")) ++i;
    return i;
}

// A parameter's or a field's tuple type inside a list from `from` on: a
// name right after `,` or the list's `(`; deeper than the list itself, where
// a default value's call may stand (`x int = g(a, b(1))`), only a name with
// a space after it.
void mark_list_tuples(Toks& toks, int64_t from, bool spaced_only) {
    int64_t depth = 0;
    for (int64_t k = from; k < static_cast<int64_t>(toks.size()); ++k) {
        Token& t = toks[size_t(k)];
        if (t.sym("(") && depth >= 1 && k - from >= 2) {
            const Token& before = toks[size_t(k - 1)];
            // `mut p (int, int)`, `move p (int, int)`.
            int64_t j = k - 2;
            if (j > from && (toks[size_t(j)].kw("mut") || toks[size_t(j)].kw("move"))) --j;
            const Token& two = toks[size_t(j)];
            if (before.kind == WORD && (before.space_after || depth == 1 || !spaced_only) && (two.sym(",") || two.sym("(")))
                t.param_tuple = true;
        }
        if (t.opens()) ++depth;
        if (t.closes()) --depth;
    }
}

}  // namespace

void mark_param_tuples(Toks& toks) {
    int64_t n = static_cast<int64_t>(toks.size());
    int64_t i = after_modifiers(toks);
    if (i < n && toks[size_t(i)].kw("fn")) {
        mark_list_tuples(toks, i, true);
        // A tuple result right after the parameter list keeps its space too:
        // `fn pair() (int, str)`, not `fn pair()(int, str)`.
        int64_t depth = 0;
        for (int64_t k = i; k < n; ++k) {
            Token& t = toks[size_t(k)];
            if (t.sym("(") && depth == 0 && k > i + 1 && toks[size_t(k - 1)].sym(")")) t.param_tuple = true;
            if (t.opens()) ++depth;
            if (t.closes()) --depth;
        }
    }
    // Anywhere on a line: the tuple result of a function type, `fn(int)
    // (int, int)` (`)(` after any other opener is a call of a call), and a
    // closure parameter's tuple type, `|p (int, int)|`.
    std::vector<int64_t> openers;
    bool in_bars = false;
    int64_t bar_level = 0;
    for (int64_t k = 0; k < n; ++k) {
        Token& t = toks[size_t(k)];
        if (in_bars && t.sym("(") && int64_t(openers.size()) == bar_level && k >= 2) {
            const Token& before = toks[size_t(k - 1)];
            const Token& two = toks[size_t(k - 2)];
            if (before.kind == WORD && (two.sym(",") || two.sym("|"))) t.param_tuple = true;
        }
        if (t.sym("|") && in_bars && int64_t(openers.size()) == bar_level) {
            in_bars = false;
        } else if (t.sym("|") && !in_bars && (k == 0 || !toks[size_t(k - 1)].ends_operand())) {
            in_bars = true;
            bar_level = int64_t(openers.size());
        }
        // The opener of the group a closer ends stays known to the token
        // right after it.
        if (t.closes() && !openers.empty()) {
            if (k + 1 < n && toks[size_t(k + 1)].sym("(") && toks[size_t(k)].sym(")")) {
                int64_t o = openers.back();
                openers.pop_back();
                if (o > 0 && toks[size_t(o - 1)].kw("fn")) toks[size_t(k + 1)].param_tuple = true;
                continue;
            }
            openers.pop_back();
        }
        if (t.opens()) openers.push_back(k);
    }
}

void mark_body_tuples(Toks& toks, const Toks& header) {
    int64_t i = after_modifiers(header);
    int64_t n = static_cast<int64_t>(header.size());
    // `error struct`, `unique enum`.
    if (i < n && (header[size_t(i)].text == "error" || header[size_t(i)].text == "unique")) ++i;
    if (i >= n) return;
    if (header[size_t(i)].kw("struct")) {
        // A field `pair (int, int)`; an invariant is an expression.
        int64_t k = toks.size() > 0 && toks[0].kw("pub") ? 1 : 0;
        if (int64_t(toks.size()) > k + 1 && toks[size_t(k)].kind == WORD && toks[size_t(k)].text != "invariant" &&
            toks[size_t(k + 1)].sym("("))
            toks[size_t(k + 1)].param_tuple = true;
    } else if (header[size_t(i)].kw("enum")) {
        // A variant's fields, `Move(by (int, int))`.
        mark_list_tuples(toks, 0, false);
    }
}

Formatter new_formatter(const std::string& source, const std::vector<syntax::Token>& toks,
                        const std::vector<syntax::Comment>& comments) {
    Formatter f;
    f.lines = text::split(source, "\n");
    Rows rows;
    rows.lines = &f.lines;
    rows.chars.reserve(f.lines.size());
    rows.ascii.reserve(f.lines.size());
    for (auto& piece : f.lines) {
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        bool ascii = std::all_of(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        rows.ascii.push_back(ascii);
        rows.chars.push_back(ascii ? static_cast<int64_t>(piece.size()) : text::char_count(piece));
    }
    // The lexer gives tokens and comments each in source order: merging
    // them sorts the starts.
    // By line, then column: a line may be longer than any bound on columns.
    auto before = [](const ast::Pos& a, const ast::Pos& b) { return a.line != b.line ? a.line < b.line : a.col < b.col; };
    std::vector<ast::Pos> code, notes, starts;
    code.reserve(toks.size());
    for (const auto& t : toks)
        if (is_code(t.tok.tag)) code.push_back(t.pos);
    for (const auto& c : comments) notes.push_back(c.pos);
    if (!std::is_sorted(code.begin(), code.end(), before)) std::stable_sort(code.begin(), code.end(), before);
    if (!std::is_sorted(notes.begin(), notes.end(), before)) std::stable_sort(notes.begin(), notes.end(), before);
    starts.resize(code.size() + notes.size());
    std::merge(code.begin(), code.end(), notes.begin(), notes.end(), starts.begin(), before);
    std::vector<Logical> raw;
    raw.reserve(f.lines.size());
    int64_t depth = 0;
    size_t next = 0;  // the first start after the token before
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
        if (cur.toks.empty()) {
            cur.depth = depth;
            size_t n = i;
            while (n < toks.size() && toks[n].tok.tag != syntax::TokTag::Newline) ++n;
            cur.toks.reserve(n - i);
        }
        ast::Pos at = t.pos;
        // Tokens come in source order, so the next start is found by
        // walking on; the search is there for any that would not.
        while (next < starts.size() && at_or_before(starts[next], at)) ++next;
        size_t k = next > 0 && !at_or_before(starts[next - 1], at) ? partition_point(starts, at) : next;
        Sliced s = k < starts.size() ? slice(rows, at, starts[k], true) : slice(rows, at, ast::Pos{}, false);
        Token ft;
        ft.text = std::move(s.text);
        ft.kind = kind_of(t.tok.tag);
        ft.line = at.line;
        ft.end_line = static_cast<int32_t>(s.end_line);
        ft.space_after = s.trimmed;
        cur.toks.push_back(std::move(ft));
    }
    if (!cur.toks.empty()) {
        cur.start = cur.toks.front().line;
        cur.end = cur.toks.back().end_line;
        raw.push_back(std::move(cur));
    }
    // The headers of the blocks around each line: a struct's or an enum's
    // lines are fields and variants.
    std::vector<const Logical*> around;
    for (auto& l : raw) {
        keyword_names(l.toks);
        mark_param_tuples(l.toks);
        while (!around.empty() && around.back()->depth >= l.depth) around.pop_back();
        if (!around.empty() && around.back()->depth == l.depth - 1) mark_body_tuples(l.toks, around.back()->toks);
        if (l.opens_block) around.push_back(&l);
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
