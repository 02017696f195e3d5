// Whole-word tests, leading blanks and the renaming of `self` in a line.
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

// Finds whole words, measures blanks, and separates code from strings and comments on one line.
// The plain word tests look at every character, while closed_code_end and swap_word track strings
// and the interpolation holes in them, where code resumes. Both of those give none for a line they
// cannot follow to a sound end; code_end adds a fallback, and swap_self is swap_word for one fixed
// word.
static int64_t size_of_scan_words(const Line& line) { return static_cast<int64_t>(line.size()); }

int64_t word_stop(const Line& line, int64_t j) {
    while (j < size_of_scan_words(line) && is_word(line[j])) ++j;
    return j;
}

// A match needs a non-word character or the line's edge on both sides: `x` in `max x` is refused
// at 2 and found at 4. Words in strings and comments match too.
bool has_word(const Line& line, const std::string& word) {
    Line w = text::chars(word);
    int64_t n = size_of_scan_words(line), m = size_of_scan_words(w);
    for (int64_t i = 0; i + m <= n; ++i) {
        if (!starts_at(line, i, w)) continue;
        if (i > 0 && is_word(line[i - 1])) continue;
        if (i + m < n && is_word(line[i + m])) continue;
        return true;
    }
    return false;
}

bool uses_word(const std::string& t, const std::string& word) { return has_word(text::chars(t), word); }

// Tabs are not counted, although is_blank accepts them as whitespace.
int64_t lead_spaces(const Line& line) {
    int64_t k = 0;
    while (k < size_of_scan_words(line) && line[k] == U' ') ++k;
    return k;
}

bool is_blank(const Line& line) {
    for (char32_t c : line)
        if (!text::is_space(c)) return false;
    return true;
}

// For `x = "a # {b}" # c` the first `#` is string text, the second stops the scan at 14, and
// dropping the blank before it gives 13.
std::optional<int64_t> closed_code_end(const Line& l) {
    int64_t n = static_cast<int64_t>(l.size()), i = 0;
    std::vector<int64_t> holes;  // brace depths of the open holes
    int64_t depth = 0;
    bool in_str = false, raw = false;
    while (i < n) {
        char32_t c = l[i];
        if (in_str) {
            if (c == U'\\' && !raw) ++i;
            else if (c == U'"') in_str = false;
            else if (c == U'{' && !raw) {
                // The depth outside is saved and counting starts again at 0, so the `}` that
                // closes this hole can be told from braces opened within it.
                holes.push_back(depth);
                depth = 0;
                in_str = false;
            }
            ++i;
            continue;
        }
        if (c == U'"') {
            // An `r` right before the quote makes a raw string, where backslashes and braces are
            // plain text. It must stand alone: the `r` that ends a longer word does not count.
            raw = i > 0 && l[i - 1] == U'r' && (i < 2 || !is_word(l[i - 2]));
            in_str = true;
        } else if (c == U'\'' && i + 2 < n && l[i + 2] == U'\'') {
            // Jumps over a character literal, so that a quote, `#` or brace inside it is not taken
            // for code.
            i += 2;
        } else if (c == U'#' && holes.empty()) {
            break;
        } else if (c == U'{') {
            ++depth;
        } else if (c == U'}') {
            // At depth 0 with a hole open, this brace ends the hole and the string goes on. A
            // string with holes cannot be raw, so raw is cleared, as a raw string inside the hole
            // may have set it.
            if (depth == 0 && !holes.empty()) {
                depth = holes.back();
                holes.pop_back();
                in_str = true;
                raw = false;
            } else {
                --depth;
            }
        }
        ++i;
    }
    if (in_str || !holes.empty()) return std::nullopt;
    while (i > 0 && text::is_space(l[i - 1])) --i;
    return i;
}

int64_t code_end(const Line& line) {
    if (auto end = closed_code_end(line)) return *end;
    // With a string or hole still open, the whole line counts as code, apart from trailing blanks.
    int64_t n = static_cast<int64_t>(line.size());
    while (n > 0 && text::is_space(line[n - 1])) --n;
    return n;
}

std::optional<std::string> swap_self(const Line& line, const std::string& name) { return swap_word(line, "self", name); }

// Copies the line to the output and puts repl in place of the word as it goes. String text and
// comments are copied unchanged, but code in holes is renamed: with `n` to `k`, `"n {n}"` becomes
// `"n {k}"`.
std::optional<std::string> swap_word(const Line& line, const std::string& word, const std::string& repl) {
    int64_t n = size_of_scan_words(line);
    std::string out;
    bool in_str = false;
    int64_t hole = 0;
    int64_t i = 0;
    while (i < n) {
        char32_t c = line[i];
        if (in_str && hole == 0) {
            text::append_utf8(out, c);
            if (c == U'\\') {
                if (i + 1 < n) text::append_utf8(out, line[i + 1]);
                i += 2;
                continue;
            }
            if (c == U'{') hole = 1;
            if (c == U'"') in_str = false;
            ++i;
            continue;
        }
        if (in_str) {
            // Inside a hole: code, but a string literal here is beyond this scan.
            if (c == U'"') return std::nullopt;
            // Nested braces are counted so that the string text resumes after the brace that
            // closes the hole itself.
            if (c == U'{') ++hole;
            if (c == U'}') --hole;
        } else {
            if (c == U'#') {
                out += text_of(line, i, n);
                break;
            }
            if (c == U'"') in_str = true;
            if (c == U'\'') {
                if (is_plain_char_at(line, i)) {
                    out += text_of(line, i, i + 3);
                    i += 3;
                    continue;
                }
                // The four-character form covers simple escapes such as '\n'. Longer escapes, and
                // an apostrophe that opens no literal, give none so that no half-renamed line gets
                // out.
                if (i + 3 < n && line[i + 1] == U'\\' && line[i + 3] == U'\'') {
                    out += text_of(line, i, i + 4);
                    i += 4;
                    continue;
                }
                return std::nullopt;
            }
        }
        if (is_word(c)) {
            int64_t j = word_stop(line, i);
            std::string w = text_of(line, i, j);
            // A field or method of that name is not the variable.
            bool member = i > 0 && line[i - 1] == U'.' && !(i > 1 && line[i - 2] == U'.');
            // One dot before the word marks a member and two mark a range, so with `n` to `k`,
            // `p.n` stays while `0..n` becomes `0..k`.
            out += w == word && !member ? repl : w;
            i = j;
        } else {
            text::append_utf8(out, c);
            ++i;
        }
    }
    return out;
}

}  // namespace zyl::fix
