// The report writer and the position functions of a program's files.
#include "report/report.hpp"

#include <algorithm>
#include <optional>

#include "ast/lines.hpp"
#include "check/diag.hpp"
#include "host/text.hpp"

namespace zyl::report {

// Turns diagnostics whose lines count through the whole program into a report grouped by file.
// report and report_next both go through report_in, which has place do the preparing and then
// renders each result as text or JSON. place finds the file of a diagnostic, makes its positions
// file-relative, sorts each group, measures the token pointed at and settles the fixes. Files take
// up consecutive line ranges, so the lookups expect them in ascending order of base.
const std::vector<std::string>& OPERATOR_TOKENS() {
    static const std::vector<std::string> t = {
        "..=", "..", "->", "=>", ":=", "==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%=", "&&", "||", ".", ":", ",",
        "(",   ")",  "[",  "]",  "{",  "}",  "=",  "<",  ">",  "+",  "-",  "*",  "/",  "%",  "!",  "?",  "@",  "|"};
    return t;
}

int64_t index_of(const std::vector<ast::SourceFile>& files, ast::Pos p) {
    if (ast::in_prelude(p)) return 0;
    int64_t found = 0;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].base < p.line) found = static_cast<int64_t>(i);
    return found;
}

// Same search as index_of, but a position in no file gives nullopt, which lets locate leave such a
// position unshifted.
std::optional<int64_t> file_at_line(const std::vector<ast::SourceFile>& files, ast::Pos p) {
    if (ast::in_prelude(p)) return std::nullopt;
    std::optional<int64_t> found;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].base < p.line) found = static_cast<int64_t>(i);
    return found;
}

std::pair<std::string, ast::Pos> locate(const std::vector<ast::SourceFile>& files, ast::Pos p) {
    auto at = file_at_line(files, p);
    if (!at) return {files.empty() ? "" : files[0].path, p};
    const ast::SourceFile& f = files[*at];
    return {f.path, ast::Pos{p.line - f.base, p.col}};
}

bool has_module(const std::vector<ast::SourceFile>& files, const std::string& module) {
    for (const ast::SourceFile& f : files)
        if (f.module == module) return true;
    return false;
}

std::string qualified_name(const std::string& module, const std::string& name) {
    return module.empty() ? name : module + "." + name;
}

// One edit in another file rules out the whole fix, since a fix applied in part would be a
// different change. Positions must still be program-wide here, so this runs before local_fix.
bool edits_in(const std::vector<ast::SourceFile>& files, int64_t index, const fix::Fix& f) {
    for (const fix::Edit& e : f.edits)
        if (index_of(files, e.pos) != index) return false;
    return true;
}

fix::Fix local_fix(const fix::Fix& f, int64_t base) {
    fix::Fix out{f.title, {}, f.sure};
    for (const fix::Edit& e : f.edits) out.edits.push_back(check::shifted(e, base));
    return out;
}

std::string chop_cr(const std::string& s) {
    return !s.empty() && s.back() == '\r' ? s.substr(0, s.size() - 1) : s;
}

// Digits count, so a number is measured as a word: in "1.5" the token at the first column is just
// "1".
bool is_word(char32_t c) { return text::is_ascii_digit(c) || text::is_alpha(c) || c == U'_'; }

// Only the characters from the column on are decoded, and only as far as
// the token reaches: a line of megabytes with a diagnostic every few
// columns was decoded whole for each of them.
size_t Columns::offset(const std::string& l, int64_t c) {
    // The line is recognised by its address, not its text, so a Columns must be reset once its
    // strings are replaced. A column before the last answer also restarts the walk.
    if (line != &l || c < col) {
        line = &l;
        col = 1;
        byte = 0;
        while (byte < l.size() && (static_cast<unsigned char>(l[byte]) & 0xC0) == 0x80) ++byte;
    }
    for (; col < c && byte < l.size(); ++col)
        for (++byte; byte < l.size() && (static_cast<unsigned char>(l[byte]) & 0xC0) == 0x80;) ++byte;
    return col < c ? l.size() : byte;
}

ast::Pos token_end(const std::vector<std::string>& token_lines, ast::Pos p, Columns* cols) {
    if (p.line < 1 || p.line > static_cast<int64_t>(token_lines.size())) return p;
    const std::string& line = token_lines[p.line - 1];
    int64_t i = p.col > 0 ? p.col - 1 : 0;
    Columns own;
    size_t at = (cols ? *cols : own).offset(line, i + 1);
    // Past the end of the line there is no token and the end equals the start. Beyond this check,
    // char_at(i) has a value.
    if (at >= line.size()) return p;
    // The characters from the column on, decoded as they are asked for.
    std::vector<char32_t> l;
    size_t next = at;
    // Here k counts characters from the start of the line, while l[0] holds character i, hence the
    // k - i.
    auto char_at = [&](int64_t k) -> std::optional<char32_t> {
        while (static_cast<int64_t>(l.size()) <= k - i && next < line.size()) l.push_back(text::decode(line, next));
        if (k - i < static_cast<int64_t>(l.size())) return l[size_t(k - i)];
        return std::nullopt;
    };
    char32_t c = *char_at(i);
    int64_t len = 1;
    if (is_word(c)) {
        int64_t j = i;
        while (char_at(j) && is_word(*char_at(j))) ++j;
        len = j - i;
    } else if (c == U'"' || c == U'\'') {
        // A backslash skips the character after it, so an escaped quote does not close the
        // literal: "a\"b" has length 6.
        int64_t j = i + 1;
        while (char_at(j) && *char_at(j) != c) j += *char_at(j) == U'\\' ? 2 : 1;
        if (char_at(j)) {
            len = j + 1 - i;
        } else {
            // The failed char_at has decoded the rest of the line, so n is its length in
            // characters. A trailing backslash can carry j one past n, and the min keeps the token
            // within the line.
            int64_t n = i + static_cast<int64_t>(l.size());
            len = std::min(j + 1, n) - i;
        }
    } else {
        // The first match wins, so longer operators must precede their own prefixes in the list:
        // "..=" before ".." before ".". A character that matches none keeps length 1.
        for (const std::string& op : OPERATOR_TOKENS()) {
            std::vector<char32_t> oc = text::chars(op);
            bool same = true;
            for (size_t k = 0; k < oc.size() && same; ++k) same = char_at(i + int64_t(k)) == oc[k];
            if (same) {
                len = static_cast<int64_t>(oc.size());
                break;
            }
        }
    }
    // The end column is exclusive: a three-letter word at column 5 ends at 8.
    return ast::Pos{p.line, p.col + len};
}

std::vector<Placed> place(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts,
                          const std::vector<Diag>& diags) {
    // A program always has a file; without one, everything lands in an
    // unnamed group rather than being lost.
    size_t groups_n = std::max<size_t>(files.size(), 1);
    std::vector<std::vector<Diag>> groups(groups_n);
    for (const Diag& d : diags) {
        int64_t fi = index_of(files, d.pos);
        Diag c = d;
        c.pos = locate(files, d.pos).second;
        for (check::Note& n : c.notes) {
            int64_t ni = index_of(files, n.pos);
            if (ni != fi && static_cast<size_t>(ni) < files.size() && !text::starts_with(files[ni].path, "gen:")) {
                // to_text strips exactly this suffix when it shows the note under n.file, so both
                // places must build it alike.
                n.text += " (in " + files[ni].path + ")";
                n.file = files[ni].path;
            }
            n.pos = locate(files, n.pos).second;
        }
        groups[fi].push_back(std::move(c));
    }
    std::vector<Placed> out;
    for (size_t fi = 0; fi < groups_n; ++fi) {
        std::vector<Diag>& group = groups[fi];
        if (group.empty()) continue;
        // Stable, so diagnostics at the same position keep their incoming order. The sorting also
        // lets cols walk forward along a line.
        std::stable_sort(group.begin(), group.end(),
                         [](const Diag& a, const Diag& b) { return ast::pos_key(a.pos) < ast::pos_key(b.pos); });
        int64_t base = fi < files.size() ? files[fi].base : 0;
        const std::string& src = fi < texts.size() ? texts[fi] : "";
        std::vector<std::string> token_lines;
        for (const std::string& l : text::split(src, "\n")) token_lines.push_back(chop_cr(l));
        fix::Lines fix_lines = fix::split_lines(src);
        Columns cols;
        for (const Diag& g : group) {
            Placed p{static_cast<int64_t>(fi), with_default_help(g), {}, {}};
            Diag& d = p.diag;
            // cols keeps a pointer into token_lines, which must not change while this loop runs.
            p.end = token_end(token_lines, d.pos, &cols);
            if (!d.edits.empty()) {
                std::vector<fix::Fix> kept;
                for (const fix::Fix& f : d.edits)
                    if (edits_in(files, static_cast<int64_t>(fi), f)) kept.push_back(local_fix(f, base));
                d.edits = fix::settle_fixes(kept, fix_lines);
                // Titles are rebuilt to agree with the fixes that remain. If none remain,
                // next_step points to explain instead of fix.
                d.fix_titles.clear();
                for (const fix::Fix& f : d.edits) d.fix_titles.push_back(f.title);
            }
            // Taken after settling, because to_json pairs expects with edits by index.
            p.expects = fix::expected_texts(d.edits, fix_lines);
            out.push_back(std::move(p));
        }
    }
    return out;
}

std::string report_in(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts,
                      const std::vector<Diag>& diags, bool json, bool follow) {
    std::vector<std::string> pieces;
    int64_t at = -1;
    std::vector<std::string> src_lines;
    fix::Lines fix_lines;
    Columns cols;
    for (const Placed& p : place(files, texts, diags)) {
        size_t fi = static_cast<size_t>(p.file);
        const std::string& path = fi < files.size() ? files[fi].path : "";
        // place returns each file's diagnostics together, so a text is split once per file. JSON
        // output uses no source lines.
        if (p.file != at && !json) {
            const std::string& src = fi < texts.size() ? texts[fi] : "";
            src_lines = text::lines(src);
            fix_lines = fix::split_lines(src);
            // The new src_lines may reuse the old addresses, which a kept Columns would take for
            // the same line.
            cols = Columns{};
        }
        at = p.file;
        if (json)
            pieces.push_back(to_json(p.diag, p.end, path, follow, p.expects));
        else
            pieces.push_back(to_text(p.diag, path, src_lines, fix_lines, follow, &cols));
    }
    return text::join(pieces, "\n");
}

std::string report(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts,
                   const std::vector<Diag>& diags, bool json) {
    return report_in(files, texts, diags, json, false);
}

std::string report_next(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts,
                        const std::vector<Diag>& diags, bool json) {
    return report_in(files, texts, diags, json, true);
}

}  // namespace zyl::report
