// Scans of one match arm's line: numbers, float literals, the arrow, and
// whether the arm already has alternatives or a guard.
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

// Reads a match arm from left to right, stepping over quoted literals so that digits, bars or
// arrows inside them do not count. The scans share skip_quoted for this and number_end for the
// extent of a number, and they return indices into the whole line. guard_name then picks a name
// that clashes with neither the arm's lines nor the names already taken.
static int64_t size_of_scan_arm(const Line& line) { return static_cast<int64_t>(line.size()); }

// Expects i on the opening quote and returns the index past the closing one. For an unclosed
// literal the result lies beyond the line's end, so callers must compare it with the size before
// they read.
int64_t skip_quoted(const Line& line, int64_t i) {
    char32_t q = line[i];
    int64_t k = i + 1;
    while (k < size_of_scan_arm(line) && line[k] != q) k += line[k] == U'\\' ? 2 : 1;
    return k + 1;
}

int64_t number_end(const Line& line, int64_t start) {
    int64_t n = size_of_scan_arm(line);
    int64_t k = start;
    while (k < n) {
        char32_t c = line[k];
        if (text::is_ascii_digit(c) || c == U'_' || c == U'.' || text::is_alpha(c)) {
            // Letters are taken too, which covers exponents and suffixes. A sign joins just
            // between an `e` and a digit, so `1.5e-3` is read whole while `1-2` ends after the
            // `1`.
            ++k;
        } else if ((c == U'-' || c == U'+') && k > start && (line[k - 1] == U'e' || line[k - 1] == U'E') &&
                   k + 1 < n && text::is_ascii_digit(line[k + 1])) {
            ++k;
        } else {
            break;
        }
    }
    return k;
}

std::vector<std::pair<int64_t, int64_t>> float_spans(const Line& line, int64_t from, int64_t to) {
    std::vector<std::pair<int64_t, int64_t>> spans;
    int64_t i = from;
    while (i < to && i < size_of_scan_arm(line)) {
        char32_t c = line[i];
        if (c == U'"' || c == U'\'') {
            i = skip_quoted(line, i);
        } else if (text::is_ascii_digit(c) && (i == 0 || !is_word(line[i - 1]))) {
            int64_t end = number_end(line, i);
            // The point decides: `1.5` gives a span, `15` and `1e5` do not.
            if (text::contains(text_of(line, i, end), ".")) spans.emplace_back(i, end);
            i = end;
        } else {
            ++i;
        }
    }
    return spans;
}

// Gives the index of the `=`, so the arm's body begins two characters later or beyond.
std::optional<int64_t> arrow_at(const Line& line, int64_t from) {
    int64_t i = from;
    while (i < size_of_scan_arm(line)) {
        char32_t c = line[i];
        if (c == U'"' || c == U'\'') {
            i = skip_quoted(line, i);
        } else if (c == U'=' && i + 1 < size_of_scan_arm(line) && line[i + 1] == U'>') {
            return i;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

bool has_bar_or_guard(const Line& line, int64_t upto) {
    int64_t i = 0;
    while (i < upto && i < size_of_scan_arm(line)) {
        char32_t c = line[i];
        if (c == U'"' || c == U'\'') {
            i = skip_quoted(line, i);
        } else if (c == U'|') {
            return true;
        } else if (is_word(c) && (i == 0 || !is_word(line[i - 1]))) {
            int64_t j = word_stop(line, i);
            // The whole word is compared, so a name like `iffy` is no guard.
            if (text_of(line, i, j) == "if") return true;
            i = j;
        } else {
            ++i;
        }
    }
    return false;
}

bool float_has_word(const Line& line, const std::string& name) { return has_word(line, name); }

std::string guard_name(const std::vector<const Line*>& arm, const std::vector<std::string>& taken, int64_t n) {
    // The first name has no number and later ones count from 2: n of 0, 1 and 2 gives `fv`, `fv2`
    // and `fv3`. Nothing is recorded here, so a caller that needs several names must add each to
    // taken.
    std::string name = n == 0 ? "fv" : "fv" + std::to_string(n + 1);
    auto clash = [&](const std::string& s) {
        for (const std::string& t : taken)
            if (t == s) return true;
        for (const Line* l : arm)
            if (float_has_word(*l, s)) return true;
        return false;
    };
    while (clash(name)) name += "_";
    return name;
}

}  // namespace zyl::fix
