// One prepared diagnostic as a text block or as one JSON line.
#include <algorithm>

#include "check/diag.hpp"
#include "host/json.hpp"
#include "host/text.hpp"
#include "report/report.hpp"

namespace zyl::report {

std::string severity(const Diag& d) { return d.warning ? "warning" : "error"; }

std::optional<std::string> next_step(const Diag& d, const std::string& path) {
    if (d.warning) return std::nullopt;
    if (!d.fix_titles.empty()) return "zyl fix " + path;
    return "zyl explain " + d.rule;
}

std::string spaces(int64_t n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : ""; }

std::string quote(const std::string& s) { return json_quote(s); }

static std::string num(int64_t n) { return std::to_string(n); }

// Trimmed of every white space character, not only the ASCII ones.
static std::string trim_space(const std::string& s) {
    std::vector<char32_t> cs = text::chars(s);
    size_t from = 0, to = cs.size();
    while (from < to && text::is_space(cs[from])) ++from;
    while (to > from && text::is_space(cs[to - 1])) --to;
    return text::from_chars(cs, from, to);
}

// A control character of a source line (a lone carriage return of old Mac
// line ends, an escape) would move the terminal's cursor or start a sequence
// of its own: each shows as a blank, one column as before. Tabs stay.
static std::string printable(std::string s) {
    for (char& ch : s)
        if ((static_cast<unsigned char>(ch) < 0x20 && ch != '\t') || ch == '\x7f') ch = ' ';
    return s;
}

// The part of a long source line around column `col` (from 1), with "..."
// where it is cut, and the caret's column in it. A report of a generated
// line of megabytes shows a window of it, not the whole line per diagnostic.
Excerpt excerpt(const std::string& line, int64_t col, Columns* cols) { return excerpt_of(line, col, 0, false, cols); }

// As excerpt, of a window of a line: `cut` characters of it left out
// before `line`, and more after it when `more`.
Excerpt excerpt_of(const std::string& line, int64_t col, int64_t cut, bool more, Columns* cols) {
    const int64_t before = 60, width = 120;
    auto is_lead = [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; };
    // The byte offset of character `n`, or the line's length.
    auto offset = [&](size_t from, int64_t n) {
        size_t at = from;
        for (; at < line.size(); ++at)
            if (is_lead(line[at]) && n-- == 0) break;
        return at;
    };
    // A line of ordinary length is shown whole.
    if (cut == 0 && !more && offset(0, width + 40) == line.size()) return {line, col};
    int64_t first = std::max<int64_t>(col - 1 - before, 0);
    Columns own;
    size_t start = (cols ? *cols : own).offset(line, std::max<int64_t>(first - cut, 0) + 1);
    size_t end = offset(start, width);
    bool cut_before = start > 0 || cut > 0;
    std::string text =
        (cut_before ? "..." : "") + line.substr(start, end - start) + (end < line.size() || more ? "..." : "");
    return {text, col - first + (cut_before ? 3 : 0)};
}

std::string to_text(const Diag& d, const std::string& path, const std::vector<std::string>& src,
                    const fix::Lines& fix_src, bool follow, Columns* cols) {
    std::vector<std::string> out;
    out.push_back(path + ":" + num(d.pos.line) + ":" + num(d.pos.col) + ": " + severity(d) + "[" + d.rule +
                  "]: " + d.message);
    if (d.pos.line >= 1 && d.pos.line <= static_cast<int64_t>(src.size())) {
        Excerpt e = excerpt(src[d.pos.line - 1], d.pos.col, cols);
        out.push_back("    " + printable(e.text));
        out.push_back("    " + spaces(e.caret - 1) + "^");
    }
    if (d.help) out.push_back("help: " + *d.help);
    for (const check::Note& n : d.notes) {
        // A note in another file shows that file's path before its own line and column.
        std::string in = " (in " + n.file + ")";
        bool other = !n.file.empty() && text::ends_with(n.text, in);
        std::string said = other ? n.text.substr(0, n.text.size() - in.size()) : n.text;
        out.push_back("note: " + (other ? n.file : path) + ":" + num(n.pos.line) + ":" + num(n.pos.col) + ": " + said);
    }
    auto title_line = [&](const std::string& title) {
        if (!(d.help && *d.help == title)) out.push_back("fix: " + title);
    };
    if (!d.edits.empty()) {
        for (size_t k = 0; k < d.edits.size(); ++k) {
            auto written = fix::written_lines(d.edits[k], fix_src);
            if (!written) {
                title_line(d.edits[k].title);
                continue;
            }
            std::string lead = k == 0 ? "fix: write" : "fix: or write";
            for (const fix::WrittenLine& w : *written) {
                std::string t =
                    trim_space(printable(excerpt_of(w.text, w.line == d.pos.line ? d.pos.col : 1, w.cut, w.more).text));
                if (t.empty())
                    out.push_back("fix: clear line " + num(w.line));
                else if (w.line == d.pos.line)
                    out.push_back(lead + " `" + t + "`");
                else
                    out.push_back(lead + " `" + t + "` on line " + num(w.line));
            }
        }
    } else {
        for (const std::string& t : d.fix_titles) title_line(t);
    }
    if (follow) {
        if (auto next = next_step(d, path)) out.push_back("next: " + *next);
    }
    return text::join(out, "\n");
}

std::string to_json(const Diag& d, ast::Pos token_end, const std::string& path, bool follow,
                    const std::vector<std::vector<std::string>>& expects) {
    std::string out = "{\"api\":1,\"severity\":" + quote(severity(d)) + ",\"rule\":" + quote(d.rule) +
                      ",\"file\":" + quote(path) + ",\"line\":" + num(d.pos.line) + ",\"col\":" + num(d.pos.col) +
                      ",\"message\":" + quote(d.message);
    if (d.help) out += ",\"help\":" + quote(*d.help);
    out += ",\"end_line\":" + num(token_end.line) + ",\"end_col\":" + num(token_end.col);
    if (!d.notes.empty()) {
        out += ",\"notes\":[";
        for (size_t i = 0; i < d.notes.size(); ++i) {
            const check::Note& n = d.notes[i];
            if (i) out += ",";
            out += "{\"line\":" + num(n.pos.line) + ",\"col\":" + num(n.pos.col) + ",\"message\":" + quote(n.text) +
                   "}";
        }
        out += "]";
    }
    if (!d.edits.empty()) {
        out += ",\"fixes\":[";
        for (size_t i = 0; i < d.edits.size(); ++i) {
            if (i) out += ",";
            out += check::fix_json(d.edits[i], i < expects.size() ? expects[i] : std::vector<std::string>{});
        }
        out += "]";
    }
    if (follow) {
        if (auto next = next_step(d, path)) out += ",\"next\":" + quote(*next);
    }
    return out + "}";
}

}  // namespace zyl::report
