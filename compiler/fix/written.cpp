// The lines a settled fix would write, for reports that show a fix as code.
#include <algorithm>

#include "fix/fix.hpp"
#include "host/text.hpp"

namespace zyl::fix {

std::optional<int64_t> run_offset(const std::vector<int64_t>& starts, int64_t first, const Lines& lines, ast::Pos p) {
    if (p.line < first || p.line - first >= static_cast<int64_t>(starts.size()) || p.col < 1) return std::nullopt;
    // The column just past the last character is allowed: an exclusive end or an insertion at the
    // line's end needs it. The line was checked above, so the index into `lines` holds.
    if (p.col - 1 > static_cast<int64_t>(lines[p.line - 1].size())) return std::nullopt;
    return starts[p.line - first] + p.col - 1;
}

namespace {

// A fix within one long line is written on a window of it around its
// edits, wide enough for a report's excerpt, so that a line of megabytes
// with a fix at every call costs each fix its window, not the whole line.
std::optional<std::vector<WrittenLine>> written_window(const Fix& f, const Line& line, int64_t n) {
    const int64_t margin = 400;
    int64_t size = static_cast<int64_t>(line.size());
    // `lo` starts at its highest and `hi` at its lowest value, so the first edit sets both.
    int64_t lo = size, hi = 0, removed = 0;
    for (const Edit& e : f.edits) {
        if (e.pos.col < 1 || e.end.col < e.pos.col || e.end.col - 1 > size) return std::nullopt;
        lo = std::min<int64_t>(lo, e.pos.col - 1);
        hi = std::max<int64_t>(hi, e.end.col - 1);
        removed += e.end.col - e.pos.col;
    }
    // The right side grows by the number of characters removed, so a long deletion still leaves
    // text to show. Deleting columns 3001 to 4000 of a line of 10000 gives `from` 2600 and `to`
    // 5400, which leaves 400 characters before the cut and 1400 after it.
    int64_t from = std::max<int64_t>(lo - margin, 0), to = std::min<int64_t>(hi + margin + removed, size);
    std::string out;
    int64_t k = from;
    for (const Edit& e : f.edits) {
        int64_t a = e.pos.col - 1, b = e.end.col - 1;
        // Edits must come in source order without overlap; one may start right where the last
        // ended.
        if (a < k) return std::nullopt;
        out += text::from_chars(line, static_cast<size_t>(k), static_cast<size_t>(a));
        out += e.text;
        k = b;
    }
    out += text::from_chars(line, static_cast<size_t>(k), static_cast<size_t>(to));
    // The window stands for one line, so a replacement that brings in a line feed can't be shown.
    if (out.find('\n') != std::string::npos) return std::nullopt;
    if (out == text::from_chars(line, static_cast<size_t>(from), static_cast<size_t>(to))) return std::nullopt;
    // `from` tells how many characters were cut off before the window, and the last value whether
    // any were cut after it.
    return std::vector<WrittenLine>{WrittenLine{n, out, from, to < size}};
}

}  // namespace

// Joins the touched lines into one run, so that an edit may cross line ends, then splits the
// result and keeps the lines that differ. Gives none for a fix without edits, a position outside
// the text, edits out of order, or a result that can't be shown line for line.
std::optional<std::vector<WrittenLine>> written_lines(const Fix& f, const Lines& lines) {
    if (f.edits.empty()) return std::nullopt;
    int64_t first = f.edits[0].pos.line, last = f.edits[0].end.line;
    for (const Edit& e : f.edits) {
        first = std::min<int64_t>(first, e.pos.line);
        last = std::max<int64_t>(last, e.end.line);
    }
    if (first < 1 || last > static_cast<int64_t>(lines.size())) return std::nullopt;
    if (first == last && lines[first - 1].size() > 2000) return written_window(f, lines[first - 1], first);
    Line run;
    std::vector<int64_t> starts;
    for (int64_t n = first; n <= last; ++n) {
        if (n != first) run.push_back(U'\n');
        starts.push_back(static_cast<int64_t>(run.size()));
        run.insert(run.end(), lines[n - 1].begin(), lines[n - 1].end());
    }
    std::string out;
    int64_t k = 0;
    for (const Edit& e : f.edits) {
        auto a = run_offset(starts, first, lines, e.pos);
        auto b = run_offset(starts, first, lines, e.end);
        if (!a || !b || *a < k || *b < *a) return std::nullopt;
        out += text::from_chars(run, k, *a);
        out += e.text;
        k = *b;
    }
    out += text::from_chars(run, k, run.size());
    std::vector<std::string> pieces = text::split(out, "\n");
    // Pieces are paired with source lines by index, so a fix that adds or removes a line would
    // compare every later piece with the wrong line.
    if (static_cast<int64_t>(pieces.size()) != last - first + 1) return std::nullopt;
    std::vector<WrittenLine> changed;
    for (size_t j = 0; j < pieces.size(); ++j) {
        int64_t n = first + static_cast<int64_t>(j);
        if (pieces[j] != text::from_chars(lines[n - 1])) changed.push_back(WrittenLine{n, pieces[j]});
    }
    if (changed.empty() || changed.size() > 3) return std::nullopt;
    return changed;
}

}  // namespace zyl::fix
