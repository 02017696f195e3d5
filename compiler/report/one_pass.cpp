// Which checker diagnostics of a program with broken code stand clear of it:
// the text is cut into top-level segments, and the segment, body and
// statement around each broken diagnostic, with the names they declare,
// import or bind, mark the checker diagnostics that are only its echoes.
#include "report/one_pass.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "ast/lines.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"
#include "syntax/tables.hpp"

namespace zyl::report {

namespace {

using Lines = std::vector<std::string>;
using Range = std::pair<int64_t, int64_t>;

// Diagnostics of a body's broken code whose echoes elsewhere are dropped
// with them.
const std::vector<std::string>& CASCADE_RULES() {
    static const std::vector<std::string> t = rules::codes({
        Rule::expr_block_2, Rule::expr_if_4, Rule::own_move_4, Rule::own_defer_3, Rule::conc_task_5, Rule::type_never_3,
    });
    return t;
}

// Diagnostics about a whole `match` (the values its arms leave out), which
// a broken arm inside it makes wrong: the arm is only unread.
const std::vector<std::string>& WHOLE_MATCH_RULES() {
    static const std::vector<std::string> t = rules::codes({Rule::expr_match_2});
    return t;
}

bool in(const std::vector<std::string>& xs, const std::string& x) { return std::find(xs.begin(), xs.end(), x) != xs.end(); }

// Names looked up by the words of every checker diagnostic: a set, so that
// thousands of broken lines don't make each lookup a scan.
using Names = std::set<std::string, std::less<>>;

// Calls `f` with each maximal run of letters, digits and "_" until it
// answers true; the runs are views of `s`.
template <class F>
bool any_word(std::string_view s, F f) {
    // First byte of the word being read, or npos between words. For `a.b2` the calls are `a`, then
    // `b2`.
    size_t start = std::string_view::npos;
    for (size_t i = 0; i < s.size();) {
        // Kept from before `i` moves on, so that a word ends in front of the character that breaks
        // it, even when that one takes several bytes.
        size_t at = i;
        char32_t c = (unsigned char)s[i] < 0x80 ? char32_t((unsigned char)s[i++]) : text::decode(s, i);
        bool word = text::is_alpha(c) || (c >= '0' && c <= '9') || c == '_';
        if (word && start == std::string_view::npos) start = at;
        if (!word && start != std::string_view::npos) {
            if (f(s.substr(start, at - start))) return true;
            start = std::string_view::npos;
        }
    }
    // A word that reaches the end of the text has no character after it to close it in the loop.
    return start != std::string_view::npos && f(s.substr(start));
}

std::vector<std::string> words_of(std::string_view s) {
    std::vector<std::string> out;
    any_word(s, [&](std::string_view w) {
        out.emplace_back(w);
        return false;
    });
    return out;
}

// Compares whole words: `total` isn't found in `totals`.
bool mentions(std::string_view s, const Names& names) {
    if (names.empty()) return false;
    return any_word(s, [&](std::string_view w) { return names.find(w) != names.end(); });
}

// Looks only inside backquotes, so that a name which is also an ordinary word doesn't match in the
// prose of a message. Splitting "no `foo` here" at the backquotes puts `foo` in piece 1; quoted
// text is in the odd pieces.
bool cites(const std::string& s, const Names& names) {
    if (names.empty()) return false;
    auto pieces = text::split(s, "`");
    for (size_t k = 1; k < pieces.size(); k += 2)
        if (mentions(pieces[k], names)) return true;
    return false;
}

// Rows are 1-based here and below. Blank, indented and comment lines belong to the segment above
// them, and a line right under one that starts with `@` stays with it, so an annotation and its
// declaration are one segment.
bool opens_segment(const Lines& lines, size_t row) {
    const std::string& l = lines[row - 1];
    if (l.empty() || l[0] == ' ' || l[0] == '\t' || l[0] == '#') return false;
    return row == 1 || !text::starts_with(lines[row - 2], "@");
}

int64_t indent_of(const std::string& l) {
    int64_t n = 0;
    for (char c : l) {
        if (c == ' ') n += 1;
        else if (c == '\t') n += 4;
        else break;
    }
    return n;
}

bool is_import(const std::string& l) {
    for (const char* p : {"use ", "pub use ", "import ", "from "})
        if (text::starts_with(l, p)) return true;
    return false;
}

// Asks the upper of two neighbouring rows whether the statement runs on; `carries_on` asks the
// lower one. Either answer joins them.
bool goes_on(const std::string& l) {
    std::string t = text::trim(l);
    for (const std::string& e : syntax::CONTINUES_AFTER())
        if (text::ends_with(t, e)) return true;
    return false;
}

bool carries_on(const std::string& l) {
    std::string t = text::trim(l);
    for (const std::string& e : syntax::CONTINUES_BEFORE())
        if (text::starts_with(t, e)) return true;
    return false;
}

bool is_else(const std::string& l) {
    std::string t = text::trim(l);
    return t == "else" || text::starts_with(t, "else ") || text::starts_with(t, "elif ");
}

// Without an `@`, only words of FN_PREFIXES may stand before `fn`, and the search ends at the
// first `(`. So a `fn` further along an ordinary line doesn't make it a header. With an `@`, `fn`
// may be any word of the line.
bool is_fn_header(const std::string& line) {
    std::string t = text::trim(line);
    if (text::starts_with(t, "#")) return false;
    if (text::starts_with(t, "@")) return in(words_of(t), "fn");
    std::string head = t.substr(0, t.find('('));
    for (const auto& w : words_of(head)) {
        if (w == "fn") return true;
        if (!in(syntax::FN_PREFIXES(), w)) return false;
    }
    return false;
}

std::vector<std::string> declared_names(std::string line) {
    // A receiver in front of the name is cut out, or the cut at `(` below would lose the name: `fn
    // (p T) area(x int)` becomes `fn  area(x int)`. With no `)`, npos + 1 is 0 and the whole line
    // is kept.
    if (text::starts_with(line, "fn (")) line = "fn " + line.substr(line.find(')') + 1);
    for (char c : {'(', '=', ':', '['})
        if (auto k = line.find(c); k != std::string::npos) line = line.substr(0, k);
    std::vector<std::string> out;
    for (const auto& w : words_of(line))
        if (!in(syntax::DECL_WORDS(), w)) out.push_back(w);
    return out;
}

// `all` is for a line that didn't parse: which word it was to bring in is uncertain, so nearly
// every word counts. A line that did parse binds one name: `use a.b as m` gives `m`, `use a.b`
// gives `b`.
std::vector<std::string> import_names(const std::string& line, bool all) {
    auto ws = words_of(line);
    std::vector<std::string> out;
    if (all) {
        for (const auto& w : ws)
            if (!in(syntax::DECL_WORDS(), w) && w != "std" && w != "from" && w != "c") out.push_back(w);
        return out;
    }
    if (ws.empty()) return out;
    auto as = std::find(ws.begin(), ws.end(), "as");
    if (as != ws.end() && as + 1 != ws.end()) out.push_back(*(as + 1));
    else out.push_back(ws.back());
    return out;
}

// The names a broken line would have set, guessed from its text since there is no tree for it.
// Forms of other languages are read too, as they are a likely reason for the line being broken. A
// line that binds nothing gives an empty list.
std::vector<std::string> bound_names(const std::string& line) {
    std::string t = text::trim(line);
    if (text::starts_with(t, "mut ")) t = t.substr(4);
    auto ws = words_of(t);
    if (ws.empty()) return {};
    // Rust's `let mut total = 0` binds the word after `mut`.
    if (in(syntax::BIND_WORDS(), ws[0])) {
        size_t k = ws.size() > 2 && ws[1] == "mut" ? 2 : 1;
        return ws.size() > k ? std::vector<std::string>{ws[k]} : std::vector<std::string>{};
    }
    if (ws[0] == "for") {
        // Go's and C's `for k := 0; k < len(xs); k++` bind the names before
        // the first `:=`, `=` or `;`, not the ones the header reads.
        std::vector<std::string> head = ws;
        // With `in`, the loop below stops at that word: `for k, v in m` gives `k` and `v`.
        if (std::find(ws.begin(), ws.end(), "in") == ws.end()) {
            size_t cut = t.find_first_of("=;:");
            if (cut != std::string::npos) head = words_of(t.substr(0, cut));
        }
        std::vector<std::string> out;
        for (size_t k = 1; k < head.size() && head[k] != "in"; ++k) out.push_back(head[k]);
        return out;
    }
    size_t mark = t.find(":=");
    if (mark == std::string::npos) {
        for (size_t k = 0; k < t.size(); ++k) {
            if (t[k] != '=') continue;
            // The first `=` decides. If it belongs to `==`, `!=`, `<=` or `>=`, the line is taken
            // as a comparison that binds nothing.
            bool cmp = (k + 1 < t.size() && t[k + 1] == '=') || (k > 0 && std::string("!<>=").find(t[k - 1]) != std::string::npos);
            if (!cmp) mark = k;
            break;
        }
    }
    if (mark == std::string::npos) return {};
    auto before = words_of(t.substr(0, mark));
    // `(a, b) := f()` binds each word before the mark.
    if (text::starts_with(t, "(")) return before;
    if (before.empty()) return {};
    std::vector<std::string> out{before[0]};
    // Java's and C#'s `int n = 5`, `List<String> names = ...`, `int[] xs = ...`:
    // the name after the type is bound too.
    std::string lead = text::trim(t.substr(0, mark));
    size_t gap = lead.find_last_of(" \t");
    // The text after the last blank must be exactly the last word. For `xs[i + 1] = 0` it is `1]`,
    // not `1`, so an index isn't taken for a declared name.
    if (gap != std::string::npos && before.size() > 1 && lead.substr(gap + 1) == before.back()) {
        std::string ty = text::trim(lead.substr(0, gap));
        // A comma is allowed only along with a `<`: `Map<K, V> m` has a type in front, while the
        // `a,` of `a, b` isn't one.
        bool typed = !ty.empty() && (std::isalpha((unsigned char)ty[0]) || ty[0] == '_') &&
                     std::all_of(ty.begin(), ty.end(), [](char c) {
                         return std::isalnum((unsigned char)c) || std::string("_<>[]?, ").find(c) != std::string::npos;
                     }) &&
                     (ty.find(',') == std::string::npos || ty.find('<') != std::string::npos);
        if (typed) out.push_back(before.back());
    }
    return out;
}

// One file's lines, split once, with the segment and the nearest function
// headers of every row worked out in one walk each: every broken diagnostic
// asks them, and a walk per diagnostic made a file of broken lines quadratic.
struct FileIndex {
    Lines lines;
    std::vector<int64_t> seg_first, seg_last;  // by row - 1
    std::vector<int64_t> header_above;         // the last header row at or above, 0 when none
    std::vector<int64_t> header_below;         // the first header row below, rows + 1 when none

    explicit FileIndex(const std::string& text) : lines(text::split(text, "\n")) {
        size_t n = lines.size();
        seg_first.resize(n);
        seg_last.resize(n);
        header_above.resize(n);
        header_below.resize(n);
        // Downwards, each row takes over the answer of the row above unless it starts something
        // new. Row 1 opens a segment whatever it holds, so blank or comment lines at the top
        // belong to one as well.
        for (size_t r = 1; r <= n; ++r) {
            seg_first[r - 1] = r == 1 || opens_segment(lines, r) ? int64_t(r) : seg_first[r - 2];
            bool head = is_fn_header(lines[r - 1]);
            header_above[r - 1] = head ? int64_t(r) : r == 1 ? 0 : header_above[r - 2];
        }
        // Upwards, each row asks the one below. This walk must come second: `header_above[r]`
        // belongs to row r + 1 and equals r + 1 just when that row is a header.
        for (size_t r = n; r >= 1; --r) {
            seg_last[r - 1] = r == n || opens_segment(lines, r + 1) ? int64_t(r) : seg_last[r];
            header_below[r - 1] = r == n ? int64_t(n) + 1 : header_above[r] == int64_t(r) + 1 ? int64_t(r) + 1 : header_below[r];
        }
    }

    Range segment_around(int64_t row) const {
        if (lines.empty()) return {1, 1};
        // A row outside the file takes the segment of the nearest row.
        size_t r = size_t(std::clamp<int64_t>(row, 1, int64_t(lines.size())));
        return {seg_first[r - 1], seg_last[r - 1]};
    }
};

// The files' indexes, made when a file is first asked about.
struct Indexes {
    // Held by reference, so the texts must outlive this object.
    const std::vector<std::string>& texts;
    std::vector<std::unique_ptr<FileIndex>> made;

    explicit Indexes(const std::vector<std::string>& t) : texts(t), made(t.size()) {}
    // `k` must be below `texts.size()`; the callers check that first. The reference stays good
    // while other files are indexed, since `made` never changes its size.
    const FileIndex& of(size_t k) {
        if (!made[k]) made[k] = std::make_unique<FileIndex>(texts[k]);
        return *made[k];
    }
};

// The rows from the header of the function around `row` to the one before the next header or the
// segment's end. None when `row` is a header itself, or when the parser made no function of the
// header: then the header is in doubt too, and the caller gives up the whole segment. `base` turns
// rows of the file into program lines.
std::optional<Range> body_around(const std::set<int64_t>& fn_lines, const FileIndex& fx, Range seg, int64_t row,
                                 int64_t base) {
    const Lines& lines = fx.lines;
    if (row < seg.first || row > int64_t(lines.size())) return std::nullopt;
    int64_t h = fx.header_above[size_t(row - 1)];
    if (h < seg.first || h == row) return std::nullopt;
    const std::string& own = lines[size_t(row - 1)];
    // A line no deeper than the header has left the body. A blank one says nothing about that, so
    // it is let through.
    if (!text::trim(own).empty() && indent_of(own) <= indent_of(lines[size_t(h - 1)])) return std::nullopt;
    if (!fn_lines.count(h + base)) return std::nullopt;
    int64_t last = std::min(fx.header_below[size_t(h - 1)] - 1, seg.second);
    return Range{h, last};
}

// The rows of the whole statement around `row`, never going above `floor`. Say rows 5 to 8 are `if
// a`, its body, `else` and its body. A broken row 7 climbs past the deeper row 6 to 5, then takes
// in row 8 below, giving 5 to 8.
Range statement_lines(const Lines& lines, int64_t row, int64_t floor) {
    int64_t first = row;
    while (first > floor) {
        if (goes_on(lines[size_t(first - 2)]) || carries_on(lines[size_t(first - 1)])) {
            --first;
        } else if (is_else(lines[size_t(first - 1)])) {
            int64_t col = indent_of(lines[size_t(first - 1)]);
            --first;
            // Passes the block above the `else` and stops at its `if` or at an `elif`, from which
            // the outer loop climbs further.
            while (first > floor) {
                const std::string& l = lines[size_t(first - 1)];
                if (!(text::trim(l).empty() || indent_of(l) > col)) break;
                --first;
            }
        } else {
            break;
        }
    }
    // Measured at the first row, not at `row`: a continuation line may be indented deeper, and
    // would then cut the statement short.
    int64_t lead = indent_of(lines[size_t(first - 1)]);
    int64_t last = row;
    while (last < int64_t(lines.size())) {
        const std::string& next = lines[size_t(last)];
        bool belongs = text::trim(next).empty() || indent_of(next) > lead || (is_else(next) && indent_of(next) == lead) ||
                       goes_on(lines[size_t(last - 1)]) || carries_on(next);
        if (!belongs) break;
        ++last;
    }
    return {first, last};
}

// Diagnostics that spoil nothing around them: an import with one still counts as bringing in its
// names, and a segment with one isn't set aside.
bool harmless(const std::string& rule) {
    return text::starts_with(rule, "mod.vis.") || rule == rules::code(Rule::mod_use_3) || rule == rules::code(Rule::mod_use_6);
}

int64_t file_of(const std::vector<ast::SourceFile>& files, int64_t line) {
    if (line >= ast::PRELUDE_BASE) return -1;
    int64_t k = -1;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].base < line) k = int64_t(i);
    return k;
}

// The top-level segments that mention a name a broken `use` line should
// have brought in, spreading through the names those segments declare.
std::vector<Range> tainted(const ast::Program& program, Indexes& idx, const std::vector<std::string>& unknown) {
    if (unknown.empty()) return {};
    struct Seg {
        int64_t file;
        Range rows;
        bool hit = false;
    };
    const auto& files = program.files;
    std::vector<Seg> segs;
    for (size_t k = 0; k < files.size(); ++k) {
        if (k >= idx.texts.size() || text::starts_with(files[k].path, "<std>") ||
            text::starts_with(files[k].path, "gen:"))
            continue;
        const FileIndex& fx = idx.of(k);
        const Lines& lines = fx.lines;
        for (size_t r = 1; r <= lines.size();) {
            // Imports are left out: they mention the unknown names without using them.
            if (opens_segment(lines, r) && !is_import(lines[r - 1])) {
                Range seg = fx.segment_around(int64_t(r));
                segs.push_back(Seg{int64_t(k), seg});
                r = size_t(seg.second) + 1;
            } else {
                ++r;
            }
        }
    }
    Names names(unknown.begin(), unknown.end());
    std::vector<Range> out;
    bool added = true;
    // A name added in one pass can reach a segment higher up only in the next. The passes end when
    // one adds nothing, and after four at the latest.
    for (int pass = 0; pass < 4 && added; ++pass) {
        added = false;
        for (auto& seg : segs) {
            if (seg.hit) continue;
            const Lines& lines = idx.of(size_t(seg.file)).lines;
            for (int64_t r = seg.rows.first; r <= seg.rows.second; ++r) {
                const std::string& l = lines[size_t(r - 1)];
                std::string code = text::starts_with(text::trim(l), "#") ? "" : l;
                if (!mentions(code, names)) continue;
                seg.hit = true;
                int64_t base = files[size_t(seg.file)].base;
                out.push_back({seg.rows.first + base, seg.rows.second + base});
                const std::string& first = lines[size_t(seg.rows.first - 1)];
                // A function that uses an unknown name only in its body still has a readable
                // signature, so its callers aren't affected and its name doesn't spread. If the
                // first line mentions the name, or declares something other than a function, the
                // names it declares become unknown too.
                if (!is_fn_header(first) || mentions(first, names))
                    for (auto& n : declared_names(first))
                        if (names.insert(n).second) added = true;
                break;
            }
        }
    }
    return out;
}

// Whether a broken line lies in the block of the statement at that line:
// its header and the lines indented deeper below it. `broken_lines` is sorted.
bool broken_in_block(const ast::Program& program, Indexes& idx, int64_t line, const std::vector<int64_t>& broken_lines) {
    int64_t fi = file_of(program.files, line);
    if (fi < 0 || size_t(fi) >= idx.texts.size()) return false;
    const Lines& lines = idx.of(size_t(fi)).lines;
    int64_t base = program.files[size_t(fi)].base, own = line - base;
    if (own < 1 || own > int64_t(lines.size())) return false;
    // Blank rows give -1, so that the walk below passes over them: they neither end the block nor
    // extend it.
    auto indent = [&](int64_t r) {
        const std::string& l = lines[size_t(r - 1)];
        size_t k = l.find_first_not_of(' ');
        return k == std::string::npos ? int64_t(-1) : int64_t(k);
    };
    int64_t head = indent(own), last = own;
    for (int64_t r = own + 1; r <= int64_t(lines.size()); ++r) {
        int64_t in_r = indent(r);
        if (in_r < 0) continue;
        if (in_r <= head) break;
        last = r;
    }
    // The first broken line at or after the header is enough to test: if that one lies past the
    // block, so do the later ones.
    auto b = std::lower_bound(broken_lines.begin(), broken_lines.end(), own + base);
    return b != broken_lines.end() && *b <= last + base;
}

// Closed ranges merged into sorted disjoint ones, so that a line is looked
// up by bisection.
struct Spans {
    std::vector<Range> rs;

    explicit Spans(std::vector<Range> in) {
        std::sort(in.begin(), in.end());
        for (const Range& r : in) {
            // Ranges that only touch are joined as well: {3, 5} and {6, 8} become {3, 8}. Sorting
            // first means that only the last range kept can meet the next one.
            if (!rs.empty() && r.first <= rs.back().second + 1) rs.back().second = std::max(rs.back().second, r.second);
            else rs.push_back(r);
        }
    }
    bool holds(int64_t line) const {
        auto it = std::upper_bound(rs.begin(), rs.end(), Range{line, INT64_MAX});
        return it != rs.begin() && std::prev(it)->second >= line;
    }
};

}  // namespace

// The first `syntax_count` entries of `broken` must be the parser's, the rest are later errors.
// The first loop collects the lines and names that the broken code spoils, the second keeps the
// checks that touch none of them, in their order.
std::vector<Diag> one_pass(const ast::Program& program, const std::vector<std::string>& file_texts,
                           int64_t syntax_count, const std::vector<Diag>& checks, const std::vector<Diag>& broken) {
    const auto& files = program.files;
    Indexes idx(file_texts);
    std::set<int64_t> fn_lines;
    for (const auto& f : program.fns) fn_lines.insert(f.pos.line);
    // `ranges` are lines where any check is dropped, `stmts` the broken statements that join them
    // later, and `bodies` the functions around those, where only some checks are dropped.
    // `unknown` holds names from broken imports, `lost` names of broken declarations, `bound`
    // names set by broken statements.
    std::vector<Range> ranges, stmts, bodies;
    std::vector<std::string> unknown;
    Names lost, bound;
    std::vector<int64_t> broken_lines;
    // The segments whose names are lost already: each is read once.
    std::set<std::pair<int64_t, int64_t>> lost_segs;
    for (size_t k = 0; k < broken.size(); ++k) {
        const auto& d = broken[k];
        bool parsed = int64_t(k) < syntax_count;
        int64_t fi = file_of(files, d.pos.line);
        // A broken diagnostic that can't be placed in a file leaves its effects unknown, so no
        // check is kept at all.
        if (fi < 0 || size_t(fi) >= file_texts.size()) return {};
        const FileIndex& fx = idx.of(size_t(fi));
        const Lines& lines = fx.lines;
        int64_t base = files[size_t(fi)].base;
        int64_t own = d.pos.line - base;
        Range seg = fx.segment_around(own);
        const std::string head = lines.empty() ? "" : lines[size_t(seg.first - 1)];
        broken_lines.push_back(d.pos.line);
        if (is_import(head)) {
            // An error of this rule that comes with edits is treated like a harmless one: the
            // names of the line aren't taken as unknown.
            bool fixed_use = d.rule == rules::code(Rule::mod_use_4) && !d.edits.empty();
            if (!parsed && (harmless(d.rule) || fixed_use)) continue;
            for (auto& n : import_names(head, parsed)) unknown.push_back(n);
            continue;
        }
        // The segment did parse, so its checks are dropped but the names it declares stay usable
        // elsewhere.
        if (!parsed) {
            if (!harmless(d.rule)) ranges.push_back({seg.first + base, seg.second + base});
            continue;
        }
        // A wrong escape, an empty `{}`, a `${` or a wrong format spec leaves
        // its string one token on its line, and the statement around it read
        // whole: only that is broken.
        bool in_string = text::starts_with(d.message, "unknown escape sequence") ||
                         text::starts_with(d.message, "empty `{}` in a string") ||
                         text::starts_with(d.message, "invalid format specification") ||
                         d.rule == rules::code(Rule::lex_str_8);
        // A block, string or bracket gone wrong can shift where later lines belong, so the limits
        // of a statement can't be relied on and the whole segment is set aside.
        bool lexical = (text::starts_with(d.rule, "lex.block.") || text::starts_with(d.rule, "lex.str.") ||
                        d.rule == rules::code(Rule::lex_stmt_2)) &&
                       !in_string;
        if (!lexical && !lines.empty()) {
            if (auto body = body_around(fn_lines, fx, seg, own, base)) {
                // The floor is the row below the header, so a statement never takes in the header
                // itself.
                Range st = statement_lines(lines, std::clamp<int64_t>(own, 1, int64_t(lines.size())), body->first + 1);
                stmts.push_back({st.first + base, st.second + base});
                bodies.push_back({body->first + base, body->second + base});
                for (auto& n : bound_names(lines[size_t(st.first - 1)])) bound.insert(n);
                continue;
            }
        }
        ranges.push_back({seg.first + base, seg.second + base});
        // A second broken line in the same segment adds nothing new: its range is merged by
        // `Spans` and its names are already read.
        if (!lost_segs.insert({fi, seg.first}).second) continue;
        for (auto& n : declared_names(head)) lost.insert(n);
        // The first line names only the trait or type. The methods stand on the lines below and
        // are lost with it.
        if (text::starts_with(head, "trait ") || text::starts_with(head, "impl ") || text::starts_with(head, "impl[") ||
            text::starts_with(head, "impl<"))
            for (int64_t r = seg.first + 1; r <= seg.second && r <= int64_t(lines.size()); ++r) {
                std::string t = text::trim(lines[size_t(r - 1)]);
                if (text::starts_with(t, "fn "))
                    for (auto& n : declared_names(t)) lost.insert(n);
            }
    }
    for (const auto& r : tainted(program, idx, unknown)) ranges.push_back(r);
    Names unknown_set(unknown.begin(), unknown.end());
    ranges.insert(ranges.end(), stmts.begin(), stmts.end());
    // Both lists are moved from and merged here, so everything must be in them by now, the tainted
    // segments and the broken statements included.
    const Spans broken_code(std::move(ranges)), in_bodies(std::move(bodies));
    // The bisection below and in `broken_in_block` needs these in order.
    std::sort(broken_lines.begin(), broken_lines.end());
    auto is_broken_line = [&](int64_t line) { return std::binary_search(broken_lines.begin(), broken_lines.end(), line); };
    const std::vector<std::string>& body_rules = CASCADE_RULES();
    // Comment lines and lines outside the given files give an empty text, in which no name is
    // found.
    auto line_text = [&](int64_t line) -> std::string {
        int64_t fi = file_of(files, line);
        if (fi < 0 || size_t(fi) >= file_texts.size()) return "";
        const Lines& ls = idx.of(size_t(fi)).lines;
        int64_t row = line - files[size_t(fi)].base;
        if (row < 1 || row > int64_t(ls.size())) return "";
        const std::string& l = ls[size_t(row - 1)];
        return text::starts_with(text::trim(l), "#") ? "" : l;
    };
    std::vector<Diag> kept;
    for (const auto& c : checks) {
        std::string txt = c.message + " " + c.help.value_or("");
        int64_t line = c.pos.line;
        if (c.warning || c.rule == rules::code(Rule::mod_main_1)) continue;
        if (is_broken_line(line)) continue;
        if (broken_code.holds(line)) continue;
        // A lost name counts anywhere in the text, an unknown one only in backquotes, because
        // `unknown` may hold almost any word of a broken `use` line.
        if (mentions(txt, lost) || cites(txt, unknown_set)) continue;
        // Other errors of a function with a broken statement are kept. Dropped are those of the
        // cascade rules and those that cite a name the statement should have set: after a broken
        // `total := (1`, an error citing `total` goes, one about another variable stays.
        if (in_bodies.holds(line) && (in(body_rules, c.rule) || cites(txt, bound))) continue;
        // `nums := vec![1, 2]` broken, then `nums.map(|x| x * x)`: the literal's
        // parameter has no type only because the broken line gave none.
        // A value whose type only a broken declaration gave (a call's `[]`
        // to a function whose header broke) isn't known either.
        bool unknown_type = (c.rule == rules::code(Rule::type_fn_4) || c.rule == rules::code(Rule::type_coll_3)) &&
                            text::contains(c.message, "isn't known");
        // The message doesn't say which value caused it, so the source line is searched instead.
        // Bound names count only inside a body with a broken statement, lost ones everywhere.
        if (unknown_type && ((in_bodies.holds(line) && mentions(line_text(line), bound)) || mentions(line_text(line), lost)))
            continue;
        if (in(WHOLE_MATCH_RULES(), c.rule) && broken_in_block(program, idx, c.pos.line, broken_lines)) continue;
        // The check stands on a good line, but a note that points into broken code or mentions a
        // lost name shows that it rests on it.
        bool noted = std::any_of(c.notes.begin(), c.notes.end(), [&](const check::Note& n) {
            return broken_code.holds(n.pos.line) || mentions(n.text, lost);
        });
        if (!noted) kept.push_back(c);
    }
    return kept;
}

}  // namespace zyl::report
