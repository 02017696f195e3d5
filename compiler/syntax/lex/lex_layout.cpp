// Layout: indentation widths, Indent and Dedent, continuation lines, the end
// of a logical line, brackets across lines, and the file-level checks that
// decide on a second pass for files indented by 2 or 3.
#include <algorithm>
#include <array>

#include "fix/fix.hpp"
#include "host/text.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/tables.hpp"

namespace zyl::syntax {

int64_t gcd(int64_t a, int64_t b) { return b == 0 ? a : gcd(b, a % b); }

bool starts_declaration(Line line) {
    for (auto& w : DECLARATION_OPENERS())
        if (line.size() >= w.size()) {
            bool same = true;
            for (size_t k = 0; k < w.size() && same; ++k) same = line[k] == static_cast<char32_t>(w[k]);
            if (same) return true;
        }
    return false;
}

// `*p = 5` stores through C's pointer, and Rust's `*m.entry(k).or_insert(0)
// += 1` through a reference: a product going on can't be assigned to, so the
// line is a statement of its own, which the parser names.
static bool pointer_store(Line line, int64_t start) {
    int64_t k = start + 1;
    if (!(text::is_alpha(at(line, k)) || at(line, k) == '_')) return false;
    for (;;) {
        char32_t c = at(line, k);
        if (text::is_alpha(c) || text::is_ascii_digit(c) || c == '_' || c == '.') {
            k++;
            continue;
        }
        if (c != '(' && c != '[') break;
        // A call's or an index's brackets, strings in them skipped.
        int64_t depth = 0;
        do {
            char32_t d = at(line, k);
            if (d == 0) return false;
            if (d == '"') {
                for (k++; at(line, k) != '"'; k++) {
                    if (at(line, k) == 0) return false;
                    if (at(line, k) == '\\') k++;
                }
            } else if (d == '(' || d == '[') {
                depth++;
            } else if (d == ')' || d == ']') {
                depth--;
            }
            k++;
        } while (depth > 0);
    }
    while (at(line, k) == ' ') k++;
    char32_t a = at(line, k), b = at(line, k + 1);
    if (a == '=') return b != '=';
    return b == '=' && (a == '+' || a == '-' || a == '*' || a == '/' || a == '%');
}

bool leading_operator(Line line, int64_t start) {
    char32_t c = at(line, start);
    char32_t next = at(line, start + 1);
    switch (c) {
        case '=':
        case '!': return next == '=';
        // A line that starts with `<-ch` is Go's receive, not a comparison going on.
        case '<': return !(next == '-' && (text::is_alpha(at(line, start + 2)) || at(line, start + 2) == '_'));
        case '>': return true;
        // A line that starts with `++` is C's `++i`, not a sum going on.
        case '+': return next != '=' && next != '+';
        case '*': return next != '=' && !pointer_store(line, start);
        case '/':
        case '%': return next != '=';
        default: return false;
    }
}

static std::string spaces(int64_t n) { return std::string(static_cast<size_t>(n < 0 ? 0 : n), ' '); }

int64_t Lexer::indent_width(Line line, int64_t lead, int64_t line_no) {
    int64_t raw = 0;
    bool tab = false;
    for (int64_t k = 0; k < lead; ++k) {
        if (line[k] == '\t') {
            raw += UNIT;
            tab = true;
        } else {
            raw += 1;
        }
    }
    Indentation ind{line_no, lead, raw};
    if (scale > 1) widths.push_back(ind);
    if (raw > 0) {
        // Nearly every width is a multiple of the ones before.
        if (width_gcd == 0 || raw % width_gcd != 0) width_gcd = gcd(width_gcd, raw);
        if (width_smallest < 0 || raw < width_smallest) width_smallest = raw;
        if (raw % UNIT != 0) width_odd = true;
    }
    if (tab) {
        tabs.push_back(ind);
        return raw / UNIT * UNIT;
    }
    if (scale > 1) return raw / scale * UNIT;
    if (raw % UNIT != 0)
        error(rules::code(Rule::lex_block_2), {line_no, 1},
              "indentation of " + std::to_string(raw) + " spaces is not a multiple of 4",
              "use " + std::to_string(raw / UNIT * UNIT) + " spaces");
    return raw / UNIT * UNIT;
}

// Whether the logical line just ended is a block's header: it starts with
// a word that takes an indented block, or it ends with `=>`.
bool Lexer::opens_block() const {
    static const std::vector<std::string> heads{"if",    "elif",   "else", "for",  "while", "match",
                                                "fn",    "struct", "enum", "trait", "impl", "unsafe",
                                                "with",  "par",    "select"};
    size_t n = tokens.size();
    if (n < 2 || tokens[n - 1].tok.tag != TokTag::Newline) return false;
    const Tok& last = tokens[n - 2].tok;
    if (last.tag == TokTag::Sym && last.text == "=>") return true;
    size_t k = n - 2;
    while (k > 0 && tokens[k - 1].tok.tag != TokTag::Newline && !is_layout(tokens[k - 1].tok.tag)) --k;
    if (tokens[k].tok.tag == TokTag::Kw && tokens[k].tok.text == "pub" && k + 1 < n - 1) ++k;
    const Tok& first = tokens[k].tok;
    return first.tag == TokTag::Kw &&
           std::any_of(heads.begin(), heads.end(), [&](const std::string& h) { return first.text == h; });
}

void Lexer::indentation(Line line, int64_t lead, int64_t line_no, std::vector<int64_t>& indents) {
    int64_t width = indent_width(line, lead, line_no);
    int64_t top = indents.back();
    // A tab under a header, in a file indented with spaces, was meant as one
    // level in; counted as 4 it would leave the header without a body, and
    // the tab's fix would write that. The tab lines right after it move by
    // as much.
    if (tabs.empty() || tabs.back().line != line_no) {
        tab_shift = 0;
    } else {
        width += tab_shift;
        if (width <= top && open.empty() && opens_block()) {
            tab_shift += top + UNIT - width;
            width = top + UNIT;
        }
        tabs.back().width = width;
    }
    if (width > top) {
        if (width != top + UNIT)
            error(rules::code(Rule::lex_block_3), {line_no, width + 1},
                  "indentation increases by " + std::to_string(width - top) + " spaces; a block is indented by exactly 4",
                  "indent this line by " + std::to_string(top + UNIT) + " spaces");
        indents.push_back(width);
        push_tag(TokTag::Indent, {line_no, 1});
    } else if (width < top) {
        while (width < indents.back()) {
            indents.pop_back();
            push_tag(TokTag::Dedent, {line_no, 1});
        }
        if (indents.back() != width) {
            error(rules::code(Rule::lex_block_1), {line_no, width + 1},
                  "this line's indentation doesn't match any enclosing block", "");
            indents.push_back(width);
        }
    }
}

bool Lexer::continuation(Line line, int64_t lead, bool continues) {
    if (open.empty() && !continues) {
        char32_t c = at(line, lead);
        char32_t next = at(line, lead + 1);
        bool starts = (c == '.' && (next == '_' || text::is_alpha(next))) || word_at(line, lead, "and") ||
                      word_at(line, lead, "or") || leading_operator(line, lead);
        size_t n = tokens.size();
        if (starts && n >= 2 && tokens[n - 1].tok.tag == TokTag::Newline && !is_layout(tokens[n - 2].tok.tag)) {
            tokens.pop_back();
            return true;
        }
    }
    return continues;
}

static const char* closer_of(char32_t c);

// Whether the last token leaves its logical line unfinished.
static bool unfinished(const std::vector<Token>& tokens) {
    if (tokens.empty()) return false;
    const Tok& t = tokens.back().tok;
    static const TokText and_kw("and"), or_kw("or");
    if (t.tag == TokTag::Kw) return t.text == and_kw || t.text == or_kw;
    if (t.tag != TokTag::Sym) return false;
    // Interned once, so each line's test compares text numbers; most lines
    // end in a symbol no operator starts with.
    struct Ops {
        std::vector<TokText> texts{TokText(",")};
        std::array<bool, 256> first{};
        Ops() {
            for (const std::string& k : CONTINUING_OPS().keys()) texts.emplace_back(k);
            for (const TokText& k : texts) first[static_cast<unsigned char>(k[0])] = true;
        }
    };
    static const Ops ops;
    if (!ops.first[static_cast<unsigned char>(t.text[0])]) return false;
    // Another language's `i++` or `n--` ends its statement: joining the next
    // line to it would lose that line's indentation (a loop's block below a
    // Go header, `for i := 0; i < n; i++`).
    static const TokText plus("+"), minus("-");
    if ((t.text == plus || t.text == minus) && tokens.size() >= 2) {
        const Token& before = tokens[tokens.size() - 2];
        const Token& last = tokens.back();
        if (before.tok.tag == TokTag::Sym && before.tok.text == t.text && before.pos.line == last.pos.line &&
            before.pos.col + 1 == last.pos.col)
            return false;
    }
    // Another language's generic type closing the line (`impl Show for
    // Box<T>`, `-> Vec<Vec<u8>>`): a name right before its `<`, and only
    // names, commas and nested brackets between; a comparison goes on.
    static const TokText gt(">"), shr(">>"), lt("<"), comma(","), amp("&"), path("::"), lb("["), rb("]"), lp("("), rp(")");
    if (t.text == gt || t.text == shr) {
        int64_t depth = 0, line = tokens.back().pos.line;
        for (int64_t k = int64_t(tokens.size()) - 1; k >= 0 && tokens[size_t(k)].pos.line == line; --k) {
            const Token& x = tokens[size_t(k)];
            if (x.tok.tag == TokTag::Ident) continue;
            if (x.tok.tag != TokTag::Sym) break;
            if (x.tok.text == gt) depth += 1;
            else if (x.tok.text == shr) depth += 2;
            else if (x.tok.text == lt) {
                if (--depth < 0) break;
                if (depth == 0)
                    return !(k > 0 && tokens[size_t(k - 1)].tok.tag == TokTag::Ident &&
                             tokens[size_t(k - 1)].pos.line == line &&
                             tokens[size_t(k - 1)].pos.col + int64_t(tokens[size_t(k - 1)].tok.text.size()) == x.pos.col);
            } else if (x.tok.text != comma && x.tok.text != amp && x.tok.text != path && x.tok.text != lb &&
                       x.tok.text != rb && x.tok.text != lp && x.tok.text != rp)
                break;
        }
    }
    return std::find(ops.texts.begin(), ops.texts.end(), t.text) != ops.texts.end();
}

void Lexer::end_line(Line line, int64_t line_no, size_t count, bool joined, bool& continues) {
    bool added = tokens.size() > count;
    if (dropped_line == line_no) {
        // A `//` or `/*` after code dropped the rest of the line, closers
        // included: the brackets the line opened end with it, or the lines
        // below would be read as this one going on.
        ast::Pos stop{line_no, static_cast<int64_t>(line.size()) + 1};
        while (!open.empty() && open.back().pos.line == line_no) {
            push(Tok::with_text(TokTag::Sym, closer_of(open.back().c)), stop);
            open.pop_back();
        }
        if (!open.empty() && dropped_comma) push(Tok::with_text(TokTag::Sym, ","), stop);
    }
    if (!open.empty()) {
        continues = joined;
        return;
    }
    if (added && unfinished(tokens)) {
        // Rust ends a match arm with `,`: the arm's line ends there, and
        // the next arm is not this one going on.
        static const TokText comma(","), arrow("=>");
        const Token& last = tokens.back();
        bool arm = last.tok.tag == TokTag::Sym && last.tok.text == comma &&
                   std::any_of(tokens.begin() + int64_t(count), tokens.end() - 1, [](const Token& t) {
                       return t.tok.tag == TokTag::Sym && t.tok.text == arrow;
                   });
        if (!arm) {
            continues = true;
            return;
        }
        ast::Pos cp = last.pos;
        tokens.pop_back();
        fixable(rules::code(Rule::expr_match_1), cp, "an arm ends at the end of its line, without a `,`",
                "remove the `,`", "remove the `,`");
        attach({fix::delete_(cp, {cp.line, cp.col + 1})});
    }
    if (added || joined) push_tag(TokTag::Newline, {line_no, static_cast<int64_t>(line.size()) + 1});
    continues = false;
}

static const char* closer_of(char32_t c) { return c == '(' ? ")" : c == '[' ? "]" : "}"; }

std::string Lexer::closers() const {
    std::string out;
    for (size_t k = open.size(); k-- > 0;) out += closer_of(open[k].c);
    return out;
}

void Lexer::declaration_break(const SourceLines& lines, int64_t li) {
    int64_t k = li - 1;
    while (k > 0 && lines[k].empty()) --k;
    ast::Pos stop{k + 1, static_cast<int64_t>(lines[k].size()) + 1};
    if (!open.empty()) {
        unclosed(lines);
        for (size_t j = open.size(); j-- > 0;) push(Tok::with_text(TokTag::Sym, closer_of(open[j].c)), stop);
        open.clear();
    }
    push_tag(TokTag::Newline, stop);
}

void Lexer::end_file(const SourceLines& lines, std::vector<int64_t>& indents) {
    ast::Pos end{static_cast<int64_t>(lines.size()), 1};
    if (!open.empty()) {
        unclosed(lines);
        for (size_t j = open.size(); j-- > 0;) push(Tok::with_text(TokTag::Sym, closer_of(open[j].c)), end);
        open.clear();
        push_tag(TokTag::Newline, end);
    }
    while (indents.size() > 1) {
        indents.pop_back();
        push_tag(TokTag::Dedent, end);
    }
    push_tag(TokTag::Eof, end);
}

int64_t bracket_close_at(Line line, int64_t k) {
    int64_t len = static_cast<int64_t>(line.size());
    // Only an index closes early: a list written `x := [1, 2` has no value
    // before its `[`, and closes at the line's end.
    if (k == 0 || !(name_char(line[k - 1]) || line[k - 1] == ')' || line[k - 1] == ']')) return -1;
    int64_t j = k + 1;
    while (j < len && (name_char(line[j]) || line[j] == '.')) ++j;
    if (j == k + 1 || j >= len) return -1;
    int64_t w = k - 1;
    while (w >= 0 && name_char(line[w])) --w;
    bool typed = w + 1 < k && is_upper(line[w + 1]);
    if (line[j] == '(') return typed ? j : -1;
    int64_t r = j;
    while (r < len && line[r] == ' ') ++r;
    if (r >= len) return -1;
    char32_t c = line[r];
    if (c == '=' || c == ')' || c == ',' || c == ':') return j;
    for (const char* w2 : {"else", "then", "and", "or", "if"})
        if (word_at(line, r, w2)) return j;
    return -1;
}

void Lexer::close_bracket(char32_t c) {
    if (open.empty()) return;
    bool same = *closer_of(open.back().c) == char(c);
    open.pop_back();
    if (!same)
        for (auto& o : open) o.crossed = true;
}

// Whether a line is a block header (its first word says so) and the next
// line that holds code is indented deeper: a `{` ending it can only have
// meant that block, not a literal going on below.
static bool opens_indented_block(const SourceLines& lines, int64_t row) {
    Line line = lines[row - 1];
    size_t at = 0;
    while (at < line.size() && line[at] == ' ') ++at;
    std::string word;
    for (size_t k = at; k < line.size() && ((line[k] >= 'a' && line[k] <= 'z') || line[k] == '_'); ++k)
        word += char(line[k]);
    static const char* HEADERS[] = {"if", "elif", "else", "while", "for", "fn", "match", "loop", "with", "struct", "enum"};
    if (std::none_of(std::begin(HEADERS), std::end(HEADERS), [&](const char* h) { return word == h; })) return false;
    for (int64_t r = row; r < lines.size(); ++r) {
        Line next = lines[r];
        size_t in = 0;
        while (in < next.size() && next[in] == ' ') ++in;
        if (in == next.size() || next[in] == '#') continue;
        return in > at;
    }
    return false;
}

void Lexer::unclosed(const SourceLines& lines) {
    const Open last = open.back();
    if (dropped_line != 0 && last.pos.line == dropped_line) return;
    // Closing a crossed bracket at the line's end would leave the pair
    // that crossed it as wrong as it was.
    bool one_line = true;
    for (auto& o : open) one_line = one_line && o.pos.line == last.pos.line && !o.crossed;
    int64_t n = static_cast<int64_t>(lines.size());
    bool line_ok = last.pos.line >= 1 && last.pos.line <= n;
    if (one_line && open.size() == 1 && line_ok) {
        Line line = lines[last.pos.line - 1];
        int64_t idx = last.pos.col - 1;
        if (last.c == '{') {
            int64_t e = static_cast<int64_t>(line.size());
            while (e > 0 && line[e - 1] == ' ') --e;
            if (e == last.pos.col) {
                int64_t b = idx;
                while (b > 0 && line[b - 1] == ' ') --b;
                fixable(rules::code(Rule::lex_stmt_2), last.pos,
                        "this `{` is never closed: ZYL blocks are indented, not braced",
                        "end the header line without `{`; the block is the lines indented 4 spaces below it, and no "
                        "`}` closes it",
                        opens_indented_block(lines, last.pos.line) ? fix::BRACE_HEADER_SURE : "remove the `{`");
                attach({fix::delete_({last.pos.line, b + 1}, {last.pos.line, e + 1})});
                return;
            }
        } else if (last.c == '[') {
            int64_t k = bracket_close_at(line, idx);
            if (k >= 0) {
                report(rules::code(Rule::lex_stmt_2), last.pos, "this `[` is never closed", "", true,
                       "close it after the index");
                attach({fix::insert({last.pos.line, k + 1}, "]")});
                return;
            }
        }
    }
    report(rules::code(Rule::lex_stmt_2), last.pos, "this `" + text::from_code(last.c) + "` is never closed", "",
           one_line, "close the brackets at the end of the line");
    if (one_line) attach({fix::at_line_end(last.pos, closers())});
}

void Lexer::rust_attribute(Line line, int64_t lead, int64_t line_no) {
    int64_t end = static_cast<int64_t>(line.size());
    while (end > lead && line[end - 1] == ' ') --end;
    std::string t = text_of(line, lead, end);
    fixable(rules::code(Rule::gram_foreign_1), {line_no, lead + 1},
            "`" + t + "` is a Rust attribute; in ZYL `#` starts a comment, so it would do nothing",
            "delete it: `==`, `print`, copying and map keys work on every value with no derive, a test is "
            "`@test fn name()`, and a warning is allowed with `@allow(\"rule\")` before the `fn`",
            "delete the attribute");
    attach({fix::delete_({line_no, lead + 1}, {line_no, end + 1})});
}

void Lexer::allman_brace(Line line, int64_t lead, Line prev, int64_t line_no) {
    int64_t len = static_cast<int64_t>(line.size());
    if (lead >= len || line[lead] != '{') return;
    for (int64_t k = lead + 1; k < len; ++k)
        if (!text::is_space(line[k])) return;
    int64_t plen = static_cast<int64_t>(prev.size()), plead = 0, pend = plen;
    while (plead < plen && (prev[plead] == ' ' || prev[plead] == '\t')) ++plead;
    while (pend > plead && text::is_space(prev[pend - 1])) --pend;
    if (pend == plead || lead < plead) return;
    // A comment at the header's end would swallow the brace.
    for (int64_t k = plead; k < pend; ++k)
        if (prev[k] == '#' || (prev[k] == '/' && k + 1 < pend && (prev[k + 1] == '/' || prev[k + 1] == '*'))) return;
    char32_t last = prev[pend - 1];
    if (last != U')' && !text::is_alpha(last) && !text::is_ascii_digit(last) && last != U'_') return;
    // The header opens with a block's word or a modifier, or is a method's
    // signature, `Type Name(...)`; a value's line (`xs := f()`) is none.
    auto word_at = [&](int64_t& k) {
        int64_t from = k;
        while (k < pend && (text::is_alpha(prev[k]) || text::is_ascii_digit(prev[k]) || prev[k] == '_')) ++k;
        return text_of(prev, from, k);
    };
    int64_t k = plead;
    std::string first = word_at(k);
    static const char* const openers[] = {
        "if",     "else",    "for",       "foreach",  "while",    "do",       "try",      "catch",   "finally",
        "switch", "class",   "struct",    "interface", "enum",    "record",   "namespace", "fn",     "func",
        "function", "def",   "public",    "private",  "protected", "internal", "static",   "override", "virtual",
        "abstract", "sealed", "async",    "final",    "impl",     "trait",    "match",    "loop",    "unsafe", "fun"};
    bool header = false;
    for (const char* w : openers)
        if (first == w) header = true;
    if (!header && !first.empty()) {
        // `Type Name(`: a generic or array suffix may follow the type.
        if (k < pend && prev[k] == '<') {
            for (int64_t depth = 0; k < pend; ++k) {
                if (prev[k] == '<') ++depth;
                if (prev[k] == '>' && --depth == 0) break;
            }
            ++k;
        }
        while (k + 1 < pend && prev[k] == '[' && prev[k + 1] == ']') k += 2;
        int64_t gap = k;
        while (k < pend && prev[k] == ' ') ++k;
        header = k > gap && !word_at(k).empty() && k < pend && prev[k] == '(';
    }
    if (!header) return;
    fixable(rules::code(Rule::gram_foreign_1), {line_no, lead + 1},
            "ZYL doesn't use braces around blocks, and a `{` can't stand on a line of its own",
            "a block is the lines indented 4 spaces below its header, with no closing line", "move the `{` up to its header");
    attach({fix::span({line_no - 1, pend + 1}, {line_no, lead + 2}, " {")});
}

int64_t Lexer::file_unit() {
    int64_t g = width_gcd;
    return (g == 2 || g == 3) && width_odd && width_smallest == g && tabs.empty() ? g : 0;
}

int64_t Lexer::indent_diags() {
    if (!tabs.empty()) {
        fixable(rules::code(Rule::lex_block_4), {tabs[0].line, 1}, rules::message(Rule::lex_block_4),
                "indent with 4 spaces per level", "replace the tabs with 4 spaces per level");
        std::vector<fix::Edit> edits;
        for (auto& t : tabs)
            edits.push_back(fix::span({t.line, 1}, {t.line, t.chars + 1}, spaces(t.width / UNIT * UNIT)));
        attach(std::move(edits));
    }
    if (scale == 1) return file_unit();
    for (auto& first : widths) {
        if (first.width <= 0) continue;
        std::string s = std::to_string(scale);
        fixable(rules::code(Rule::lex_block_2), {first.line, 1},
                "this file indents by " + s + " spaces; a block is indented by exactly 4", "use 4 spaces per level",
                "re-indent the file from " + s + " to 4 spaces per level");
        std::vector<fix::Edit> edits;
        for (auto& w : widths)
            if (w.width > 0)
                edits.push_back(fix::span({w.line, 1}, {w.line, w.chars + 1}, spaces(w.width / scale * UNIT)));
        attach(std::move(edits));
        break;
    }
    return 0;
}

}  // namespace zyl::syntax
