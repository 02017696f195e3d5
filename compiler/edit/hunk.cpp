// Hunks: lines found by their text, in line mode or, for one `-` and one
// `+` line that quote part of a line, in part mode.
#include <algorithm>

#include "edit/edit.hpp"
#include "host/text.hpp"

namespace zyl::edit {

static std::string text_of(const std::string& l) { return l.empty() ? "" : l.substr(1); }

// An entirely empty hunk line has no marker character and is treated as a blank context line.
static std::string marker(const std::string& l) { return l.empty() ? " " : l.substr(0, 1); }

// Searches only the lines from `from` up to but not including `to`, both 0-based. Trouble comes
// back in err with an empty text; src itself isn't changed.
Hunked hunk(const std::string& src, int64_t from, int64_t to, const std::vector<std::string>& lines) {
    auto all = split_lines(src);
    int64_t end = std::min<int64_t>(to, int64_t(all.size()));
    // The max keeps the range from running backwards when end falls before from; the scope is then
    // empty.
    std::vector<std::string> scope(all.begin() + from, all.begin() + std::max(from, end));
    std::vector<std::string> old;
    int64_t minus = 0, plus = 0;
    for (auto& l : lines) {
        // Lines to find are kept trimmed, so a hunk may be quoted at another indentation than the
        // file's.
        if (marker(l) == "+") ++plus;
        else old.push_back(text::trim(text_of(l)));
        if (marker(l) == "-") ++minus;
    }
    if (old.empty()) return {"", "a hunk needs a `-` or context line to find its place"};
    // Part mode applies only if the `-` text isn't a whole line of the scope; otherwise line mode
    // handles the pair.
    if (lines.size() == 2 && minus == 1 && plus == 1) {
        const std::string& m = marker(lines[0]) == "-" ? lines[0] : lines[1];
        const std::string& p = marker(lines[0]) == "+" ? lines[0] : lines[1];
        std::string part = text::trim(text_of(m));
        bool whole = false;
        for (auto& s : scope)
            if (text::trim(s) == part) whole = true;
        if (!whole) {
            std::string repl = text::trim(text_of(p));
            int64_t count = 0, at_line = -1;
            size_t at_pos = 0;
            for (size_t i = 0; i < scope.size() && !part.empty(); ++i) {
                size_t pos = scope[i].find(part);
                while (pos != std::string::npos) {
                    if (count == 0) {
                        at_line = int64_t(i);
                        at_pos = pos;
                    }
                    ++count;
                    pos = scope[i].find(part, pos + part.size());
                }
            }
            if (count == 0) return {"", "`" + part + "` is not found"};
            if (count > 1) return {"", "`" + part + "` occurs " + std::to_string(count) + " times; quote more of its line"};
            std::string l = scope[size_t(at_line)];
            // Everything around the quoted part stays: `-foo` and `+bar` turn `x = foo + 1` into
            // `x = bar + 1`.
            l = l.substr(0, at_pos) + repl + l.substr(at_pos + part.size());
            return {splice(src, from + at_line, from + at_line + 1, {l}), ""};
        }
    }
    std::vector<int64_t> cands;
    for (int64_t i = 0; i + int64_t(old.size()) <= int64_t(scope.size()); ++i) {
        bool ok = true;
        for (size_t k = 0; k < old.size() && ok; ++k) ok = text::trim(scope[size_t(i) + k]) == old[k];
        if (ok) cands.push_back(i);
    }
    if (cands.empty()) return {"", "the lines `" + text::join(old, "` / `") + "` are not found"};
    if (cands.size() > 1)
        return {"", "the `-` and context lines match " + std::to_string(cands.size()) + " places; add a context line"};
    int64_t i = cands[0];
    std::string first_old;
    for (auto& l : lines)
        if (marker(l) != "+") {
            first_old = text_of(l);
            break;
        }
    // With the file's line at 8 and the hunk's at 4, shift is 4, so a `+` line written at 8 lands
    // at 12. Negative results are clamped to 0.
    int64_t shift = indent_of(scope[size_t(i)]) - indent_of(first_old);
    std::vector<std::string> out;
    int64_t k = i;
    for (auto& l : lines) {
        std::string mk = marker(l);
        if (mk == "+") {
            std::string t = text_of(l);
            if (text::trim(t).empty()) out.push_back("");
            else out.push_back(std::string(size_t(std::max<int64_t>(0, indent_of(t) + shift)), ' ') + text::trim_start(t));
        } else if (mk == "-") {
            ++k;
        } else {
            // Context is copied from the file, not the hunk, so its own spacing survives. k
            // advances for context and `-` lines alike and ends just past the matched lines.
            out.push_back(scope[size_t(k)]);
            ++k;
        }
    }
    return {splice(src, from + i, from + k, out), ""};
}

}  // namespace zyl::edit
