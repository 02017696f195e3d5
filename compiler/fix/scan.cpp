// Operand, bracket and expression-boundary scans over one line, and the
// small text operations the rewriting resolvers share.
#include <algorithm>

#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

// Walks one line by character index, forwards or backwards, to find where an operand starts or
// ends and whether the text beside it lets a rewrite stop there. Positions are signed and ranges
// half open, so an end is the index just past the last character. The operand scans step over
// literals and whole bracket groups, and the boundary tests look at the nearest character or word
// beyond. The last functions turn such ranges into replacement text and edits. No state is kept
// between calls.
static int64_t size_of(const Line& line) { return static_cast<int64_t>(line.size()); }

// Both ends are clamped to the line, so a caller may pass a range that runs over: from -2 to 9 on
// a five-character line gives the whole line, and a reversed range gives the empty string.
std::string text_of(const Line& line, int64_t from, int64_t to) {
    from = std::max<int64_t>(from, 0);
    to = std::min(to, size_of(line));
    if (from >= to) return "";
    return text::from_chars(line, static_cast<size_t>(from), static_cast<size_t>(to));
}

bool starts_at(const Line& line, int64_t i, const Line& pattern) {
    // The length test must come first, because std::equal reads as many characters as the pattern
    // has without checking the line's end.
    if (i < 0 || i + size_of(pattern) > size_of(line)) return false;
    return std::equal(pattern.begin(), pattern.end(), line.begin() + i);
}

bool starts_at(const Line& line, int64_t i, const std::string& pattern) {
    return starts_at(line, i, text::chars(pattern));
}

// Searches strictly before upto, so passing the index of a closing quote finds the quote before it
// and not the same one.
std::optional<int64_t> rposition(const Line& line, int64_t upto, char32_t c) {
    for (int64_t k = std::min(upto, size_of(line)) - 1; k >= 0; --k)
        if (line[k] == c) return k;
    return std::nullopt;
}

// Accepts exactly three characters, such as 'a'. Quotes, backslashes and braces in the middle are
// refused, so an escape like '\n' is not plain and the scans that rely on this give up on it.
bool is_plain_char_at(const Line& line, int64_t i) {
    if (i < 0 || i + 2 >= size_of(line)) return false;
    if (line[i] != U'\'' || line[i + 2] != U'\'') return false;
    char32_t m = line[i + 1];
    return m != U'\'' && m != U'"' && m != U'\\' && m != U'{' && m != U'}';
}

// Expects i at an opening bracket and returns the index just past its partner: for `(a[1])` from 0
// the depth goes 1, 2, 1, 0 and the result is 6.
std::optional<int64_t> skip_brackets(const Line& line, int64_t i) {
    int64_t n = size_of(line);
    int64_t depth = 0;
    if (i < 0) return std::nullopt;
    while (i < n) {
        char32_t c = line[i];
        if (c == U'"') {
            ++i;
            int64_t holes = 0;
            for (;;) {
                if (i >= n) return std::nullopt;
                char32_t d = line[i];
                if (d == U'\\') {
                    // An escape takes two characters, so an escaped quote or brace changes neither
                    // the string nor the hole count. The step can pass the end of the line, which
                    // the test at the top of the loop catches.
                    i += 2;
                } else if (d == U'{') {
                    ++holes;
                    ++i;
                } else if (d == U'}') {
                    if (holes > 0) --holes;
                    ++i;
                } else if (d == U'"') {
                    // A quote while a hole is open would begin a nested string, which this scan
                    // does not follow.
                    if (holes > 0) return std::nullopt;
                    ++i;
                    break;
                } else {
                    ++i;
                }
            }
            continue;
        }
        if (c == U'\'') {
            if (!is_plain_char_at(line, i)) return std::nullopt;
            i += 3;
            continue;
        }
        if (c == U'(' || c == U'[') {
            ++depth;
        } else if (c == U')' || c == U']') {
            if (--depth == 0) return i + 1;
        }
        ++i;
    }
    return std::nullopt;
}

// Each pass takes one link of a member chain: a string, word or character literal, then its calls
// and indexes. In `a.b(1)[2] + c` from 0 the first pass takes `a`, the second `b(1)[2]`, and the
// result is 9.
std::optional<int64_t> atom_after(const Line& line, int64_t i) {
    int64_t n = size_of(line);
    for (;;) {
        if (i < 0 || i >= n) return std::nullopt;
        char32_t c = line[i];
        if (c == U'"') {
            int64_t j = i + 1;
            while (j < n && line[j] != U'"') j += line[j] == U'\\' ? 2 : 1;
            if (j >= n) return std::nullopt;
            i = j + 1;
        } else if (is_word(c)) {
            while (i < n && is_word(line[i])) ++i;
        } else if (is_plain_char_at(line, i)) {
            i += 3;
        } else {
            return std::nullopt;
        }
        while (i < n && (line[i] == U'(' || line[i] == U'[')) {
            auto r = skip_brackets(line, i);
            if (!r) return std::nullopt;
            i = *r;
        }
        // The dot must be followed by a word character, so in `0..n` the operand that starts at 0
        // ends before the range dots.
        if (i < n && line[i] == U'.' && i + 1 < n && is_word(line[i + 1])) {
            ++i;
            continue;
        }
        return i;
    }
}

// Start of the bracketed group (with the word before it) that ends at e.
static std::optional<int64_t> group_before(const Line& line, int64_t e) {
    // The character before e must be a closing bracket; it raises the depth to 1, and the walk
    // ends when the depth is back at 0.
    int64_t j = e - 1;
    int64_t depth = 0;
    for (;;) {
        char32_t ch = line[j];
        if (ch == U'"') {
            auto q = rposition(line, j, U'"');
            if (!q) return std::nullopt;
            // Walking backwards, a quote cannot be told from an escaped one without more context,
            // so a backslash between the found quote and the group's end gives none.
            for (int64_t k = *q; k < e; ++k)
                if (line[k] == U'\\') return std::nullopt;
            j = *q;
        } else if (ch == U'\'') {
            if (j < 2 || !is_plain_char_at(line, j - 2)) return std::nullopt;
            j -= 2;
        } else if (ch == U')' || ch == U']') {
            ++depth;
        } else if (ch == U'(' || ch == U'[') {
            if (--depth == 0) break;
        }
        if (j < 1) return std::nullopt;
        --j;
    }
    while (j > 0 && is_word(line[j - 1])) --j;
    return j;
}

// The mirror of atom_after: e is the index just past the operand. For `x = a.b[0]` and 10, the
// group with its word starts at 6, the dot at 5 moves e to 5, and `a` gives the result 4.
std::optional<int64_t> atom_before(const Line& line, int64_t e) {
    for (;;) {
        if (e < 1 || e - 1 >= size_of(line)) return std::nullopt;
        char32_t c = line[e - 1];
        int64_t start = 0;
        if (c == U'"') {
            auto q = rposition(line, e - 1, U'"');
            if (!q) return std::nullopt;
            start = *q;
        } else if (c == U')' || c == U']') {
            auto s = group_before(line, e);
            // Groups in a row, as in f(c)[0], belong to one operand.
            while (s && *s > 0 && (line[*s] == U'(' || line[*s] == U'[') &&
                   (line[*s - 1] == U')' || line[*s - 1] == U']'))
                s = group_before(line, *s);
            if (!s) return std::nullopt;
            start = *s;
        } else if (is_word(c)) {
            start = e - 1;
            while (start > 0 && is_word(line[start - 1])) --start;
        } else if (c == U'\'') {
            if (e < 3 || !is_plain_char_at(line, e - 3)) return std::nullopt;
            start = e - 3;
        } else {
            return std::nullopt;
        }
        if (start > 0 && line[start - 1] == U'.') {
            if (start - 1 == 0) return std::nullopt;
            // The next pass must find an operand that ends right before the dot. For `n` in `0..n`
            // it finds the other dot instead, so a range bound read from its end gives none.
            e = start - 1;
            continue;
        }
        return start;
    }
}

std::string word_before(const Line& line, int64_t end) {
    end = std::min(end, size_of(line));
    int64_t k = end;
    while (k > 0 && is_word(line[k - 1])) --k;
    return text_of(line, k, end);
}

static int64_t back_over_spaces(const Line& line, int64_t k) {
    k = std::min(k, size_of(line));
    while (k > 0 && line[k - 1] == U' ') --k;
    return k;
}

static int64_t forward_over_spaces(const Line& line, int64_t k) {
    while (k < size_of(line) && line[k] == U' ') ++k;
    return k;
}

static std::string word_at(const Line& line, int64_t k) { return text_of(line, k, word_stop(line, k)); }

// Whether an operand at k has nothing to its left that could bind to it first. One character is
// tested, so the last `=` of `==`, `<=` or `:=` counts like that of an assignment.
bool starts_expression(const Line& line, int64_t k) {
    k = back_over_spaces(line, k);
    if (k <= 0) return true;
    char32_t c = line[k - 1];
    if (c == U'(' || c == U',' || c == U'[' || c == U'=') return true;
    std::string w = word_before(line, k);
    // `then` and `else` start a branch, and a fallback `e else a OP b` is `e else (a OP b)`.
    return w == "if" || w == "while" || w == "elif" || w == "return" || w == "and" || w == "or" || w == "then" ||
           w == "else";
}

bool starts_text_join(const Line& line, int64_t k) {
    if (starts_expression(line, k)) return true;
    k = back_over_spaces(line, k);
    // Reading k - 1 is in range here, since starts_expression has already returned true when
    // nothing but spaces comes before.
    char32_t c = line[k - 1];
    if (c == U'{' || c == U'|' || c == U':' || c == U'<' || c == U'>') return true;
    std::string w = word_before(line, k);
    return w == "then" || w == "else";
}

bool ends_expression(const Line& line, int64_t k) {
    k = forward_over_spaces(line, k);
    if (k >= size_of(line)) return true;
    char32_t c = line[k];
    if (c == U')' || c == U']' || c == U',' || c == U'#') return true;
    // A header's `:` that ends the line (Python's `if x in d:`).
    if (c == U':' && forward_over_spaces(line, k + 1) >= size_of(line)) return true;
    std::string w = word_at(line, k);
    return w == "and" || w == "or";
}

// Here s is where the joined text starts and k where it ends; s matters just for the `else` case
// at the end.
bool ends_text_join(const Line& line, int64_t s, int64_t k) {
    if (ends_expression(line, k)) return true;
    k = forward_over_spaces(line, k);
    int64_t n = size_of(line);
    char32_t c = line[k];
    if (c == U'}') return true;
    if ((c == U'=' || c == U'!') && k + 1 < n && line[k + 1] == U'=') return true;
    // A comparison binds looser than the operators these fixes join.
    if ((c == U'<' || c == U'>') && !(k + 1 < n && line[k + 1] == c)) return true;
    // A doubled `<<` or `>>` falls through to here and has no word, so it does not end the join,
    // while `<` and `<=` already did.
    std::string w = word_at(line, k);
    if (w == "for" || w == "if") return true;
    s = back_over_spaces(line, s);
    // An `else` ends the join when the text is the branch right after `then`, as in `if c then a +
    // b else d`. After any other start it is a fallback, which would take in part of the join.
    return w == "else" && word_before(line, s) == "then";
}

bool has_any(const std::string& t, const std::string& set) {
    Line cs = text::chars(set);
    for (char32_t c : text::chars(t))
        if (std::find(cs.begin(), cs.end(), c) != cs.end()) return true;
    return false;
}

// Takes the text between the quotes. The character after a backslash is skipped, so `\{x}` has no
// hole but `\\{x}` has one.
bool has_hole(const std::string& inside) {
    bool escaped = false;
    for (char32_t c : text::chars(inside)) {
        if (escaped) {
            escaped = false;
        } else if (c == U'\\') {
            escaped = true;
        } else if (c == U'{') {
            return true;
        }
    }
    return false;
}

// Refuses a brace outside a string, a quote inside a hole and a hole within a hole. Backslashes
// get no special treatment, which is why piece turns them away before calling this.
bool holes_balanced(const std::string& operand) {
    bool in_str = false, in_hole = false;
    for (char32_t c : text::chars(operand)) {
        if (c == U'"') {
            if (in_hole) return false;
            in_str = !in_str;
        } else if (c == U'{') {
            if (!in_str || in_hole) return false;
            in_hole = true;
        } else if (c == U'}') {
            if (!in_hole) return false;
            in_hole = false;
        }
    }
    return !in_hole;
}

// A plain literal gives its bare text and other operands become a hole: `"hi"` gives `hi` and `n`
// gives `{n}`.
std::optional<std::string> piece(const std::string& t) {
    Line cs = text::chars(t);
    if (cs.size() >= 2 && cs.front() == U'"' && cs.back() == U'"') {
        std::string inside = text::from_chars(cs, 1, cs.size() - 1);
        // The search for an inner quote also refuses `"a" + "b"`, which begins and ends with a
        // quote but is not one literal.
        if (text::contains(inside, "\"") || has_hole(inside)) return std::nullopt;
        return inside;
    }
    if (text::contains(t, "\\") || !holes_balanced(t)) return std::nullopt;
    return "{" + t + "}";
}

// Replaces the first match and does not look at the inserted text again; without a match the text
// comes back unchanged.
std::string replace_once(const std::string& t, const std::string& pattern, const std::string& repl) {
    size_t at = t.find(pattern);
    if (at == std::string::npos) return t;
    return t.substr(0, at) + repl + t.substr(at + pattern.size());
}

// Indices count from 0 and columns from 1, so the range [4, 9) becomes columns 5 and 10 on the
// edit's own line.
Edit placed(const Edit& e, int64_t from, int64_t to, std::string t) {
    return exact(ast::Pos{e.pos.line, from + 1}, ast::Pos{e.pos.line, to + 1}, std::move(t));
}

}  // namespace zyl::fix
