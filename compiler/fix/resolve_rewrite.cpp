// Rewrites of other languages' habits on one line: a C `for` header, a typed
// empty collection, a join with the separator as receiver, padding a number,
// and printf-style formats.
#include <algorithm>
#include <set>

#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

static std::string trim_space(const std::string& s) {
    Line cs = text::chars(s);
    return trim_text(cs, 0, static_cast<int64_t>(cs.size()));
}

// True for an empty string, so callers test for that themselves.
static bool all_word(const std::string& s) {
    for (char32_t c : text::chars(s))
        if (!is_word(c)) return false;
    return true;
}

// False for an empty string and for a sign; a caller that allows `-5` takes the minus off first.
static bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Turns the three clauses of a C header into the part after `for`: `int i = 0; i < n; i++` gives
// `i in 0..n`, and `i <= n` gives `i in 0..=n`. Only steps of one are known, and the condition
// must have the loop variable on its left. It sees the header alone; whether the body disturbs the
// loop is for the callers to check with body_changes.
std::optional<std::string> c_for_range(const std::string& inside) {
    std::vector<std::string> parts = text::split(inside, ";");
    if (parts.size() != 3) return std::nullopt;
    std::string init = trim_space(parts[0]), cond = trim_space(parts[1]), step;
    // All blanks are taken out of the step, so `i += 1` and `i+=1` compare alike below.
    for (char32_t c : text::chars(parts[2]))
        if (!text::is_space(c)) text::append_utf8(step, c);

    // `:=` is looked for first, since a search for `=` alone would leave the colon on the
    // variable's name.
    size_t at = init.find(":=");
    size_t width = 2;
    if (at == std::string::npos) {
        at = init.find('=');
        width = 1;
    }
    if (at == std::string::npos) return std::nullopt;
    std::string var = trim_space(init.substr(0, at)), from = trim_space(init.substr(at + width));
    // `let i = 0`, `int i = 0`: the declaring word goes with the header.
    for (const char* decl : {"let ", "var ", "int ", "auto ", "long ", "size_t ", "usize "})
        if (text::starts_with(var, decl)) var = trim_space(var.substr(std::string(decl).size()));
    // A header with two variables, `i, j := 0, 9`, ends here: the comma is no word character. The
    // test for empty is needed because all_word accepts an empty name.
    if (var.empty() || from.empty() || !all_word(var)) return std::nullopt;

    // This is a test of the prefix only. With the variable `i`, a condition `idx < n` gets past it
    // but leaves `dx < n`, which starts with no operator and is refused below.
    if (!text::starts_with(cond, var)) return std::nullopt;
    Line after_var = text::chars(cond.substr(var.size()));
    size_t lead = 0;
    while (lead < after_var.size() && text::is_space(after_var[lead])) ++lead;
    std::string rest = text::from_chars(after_var, lead);
    std::string range_op, to;
    bool down = false;
    // The two-character operators are tested before their one-character beginnings; otherwise `<=
    // n` would be read as `<` with the bound `= n`.
    if (text::starts_with(rest, "<=")) {
        to = trim_space(rest.substr(2));
        range_op = "..=";
    } else if (text::starts_with(rest, "<")) {
        to = trim_space(rest.substr(1));
        range_op = "..";
    } else if (text::starts_with(rest, ">=")) {
        to = trim_space(rest.substr(2));
        down = true;
    } else if (text::starts_with(rest, ">")) {
        // `k > 0` stops after 1: the range's low end is one past the bound.
        to = trim_space(rest.substr(1));
        // A literal bound is worked out here: `> 0` gives 1 and `> -1` gives 0. The length limit
        // keeps the number within what stoll and the addition can hold. A longer number or an
        // expression gets ` + 1` as text, so `> n` gives `n + 1`.
        bool minus = !to.empty() && to[0] == '-';
        if (all_digits(minus ? to.substr(1) : to) && to.size() < 18) to = std::to_string(std::stoll(to) + 1);
        else if (!to.empty()) to += " + 1";
        down = true;
    } else {
        return std::nullopt;
    }
    if (to.empty()) return std::nullopt;
    // A count down is the range's list reversed: a range has no `reversed`.
    if (down) {
        // The step must go down by one to suit a downward condition; `i -= 2` or `i++` gives no
        // range.
        if (step != var + "--" && step != "--" + var && step != var + "-=1" && step != var + "=" + var + "-1")
            return std::nullopt;
        // The bounds change places, as the list is built upwards and then reversed: `i = 9; i >=
        // 0; i--` gives `i in [i for i in 0..=9].reversed()`.
        return var + " in [" + var + " for " + var + " in " + to + "..=" + from + "].reversed()";
    }
    if (step != var + "++" && step != "++" + var && step != var + "+=1" && step != var + "=" + var + "+1")
        return std::nullopt;
    return var + " in " + from + range_op + to;
}

// The names a C loop's condition reads (members after a `.` left out).
static std::vector<std::string> cond_names(const std::string& inside) {
    // For `i < s.len` the names are `i` and `s`. The loop variable is normally among them, so a
    // body that assigns it also holds the rewrite back.
    std::vector<std::string> parts = text::split(inside, ";"), names;
    if (parts.size() != 3) return names;
    Line cs = text::chars(parts[1]);
    for (int64_t k = 0, n = int64_t(cs.size()); k < n;) {
        // A digit at the start of a word is passed over one character at a time, so the bound `10`
        // adds no name.
        if (!is_word(cs[k]) || (cs[k] >= U'0' && cs[k] <= U'9')) {
            ++k;
            continue;
        }
        int64_t end = word_stop(cs, k);
        // A member is left out because its owner, the word before the dot, already stands for it.
        if (k == 0 || cs[k - 1] != U'.') names.push_back(text_of(cs, k, end));
        k = end;
    }
    return names;
}

// Whether the line assigns one of the names, steps it, takes its address or
// calls a method that changes it: a range loop, fixed at its start, would
// not see that where the C loop tests its condition again each time.
bool changes_by_method(const std::string& name) {
    // Spellings from several languages are listed together and compared whole, with case:
    // `removeAt` matches, `removeat` does not.
    static const std::set<std::string> changing = {"push",   "append",   "pop",       "remove",       "insert",
                                                   "erase",  "clear",    "add",       "extend",       "shift",
                                                   "unshift", "splice",  "resize",    "truncate",     "push_back",
                                                   "pop_back", "emplace_back", "delete", "removeLast", "removeAt"};
    return changing.count(name) > 0;
}

// Looks at the characters from `from` up to but not including `to`, word by word, and at what
// stands on both sides of each listed name. An answer of true makes the callers give up the
// rewrite.
static bool changes_names(const Line& line, int64_t from, int64_t to, const std::vector<std::string>& names) {
    for (int64_t k = from; k < to;) {
        // Starts only at the beginning of a word that is not a member: in `p.n = 1` the `n` is
        // skipped, so it is not taken for a variable `n`.
        if (!is_word(line[k]) || (k > 0 && (is_word(line[k - 1]) || line[k - 1] == U'.'))) {
            ++k;
            continue;
        }
        int64_t end = std::min(word_stop(line, k), to);
        std::string w = text_of(line, k, end);
        bool named = std::find(names.begin(), names.end(), w) != names.end();
        if (named) {
            int64_t b = k - 1;
            while (b >= from && text::is_space(line[b])) --b;
            // A `&` before the name counts whatever its meaning, `a && n` included; the result is
            // then a rewrite not made. The test `b > from` keeps the two-character look at b - 1
            // inside the span.
            if (b >= from && (line[b] == U'&' || (b > from && (starts_at(line, b - 1, "++") || starts_at(line, b - 1, "--")))))
                return true;
            int64_t a = end;
            while (a < to && text::is_space(line[a])) ++a;
            // a has moved past blanks, so `n ++` is found as well as `n++`.
            if (starts_at(line, a, "++") || starts_at(line, a, "--")) return true;
            // `=` is also the beginning of `==`, so a comparison is ruled out by hand. `n <= 3`
            // matches none of the operators, because they are tested right where the text after
            // the name begins.
            for (const char* op : {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", ":="})
                if (starts_at(line, a, op) && !starts_at(line, a, "==")) return true;
            if (a < to && line[a] == U'.') {
                int64_t m = a + 1, me = std::min(word_stop(line, m), to);
                // In `xs.push(1)` the word after the dot is `push`, so `xs` counts as changed;
                // `xs.len()` does not change it.
                if (changes_by_method(text_of(line, m, me))) return true;
            }
        }
        k = end;
    }
    return false;
}

// Whether the block under a C loop's header changes what its condition
// reads: the lines up to the brace that closes the header's, or those
// indented deeper than the header once the braces are gone.
// A tab is a level of 4, as the fix that replaces tabs writes it: lines
// of one block can be half through that fix.
static int64_t lead_blanks(const Line& line) {
    // A tab adds 4 wherever it stands and does not round up to the next stop: two blanks and a tab
    // make 6.
    int64_t width = 0;
    for (char32_t c : line) {
        if (c == U' ') width += 1;
        else if (c == U'\t') width += 4;
        else break;
    }
    return width;
}

// True also means that the block could not be found, as for a header index outside the file, so
// that callers refuse when in doubt.
static bool body_changes(const Lines& lines, int64_t header, const std::vector<std::string>& names) {
    if (header < 0 || header >= int64_t(lines.size())) return true;
    const Line& head = lines[size_t(header)];
    int64_t end = code_end(head);
    bool braced = end > 0 && head[end - 1] == U'{';
    // depth starts at 1 for the header's own brace, which the loop never sees because it begins on
    // the next line.
    int64_t lead = lead_blanks(head), depth = 1;
    for (int64_t l = header + 1; l < int64_t(lines.size()); ++l) {
        const Line& line = lines[size_t(l)];
        if (is_blank(line)) continue;
        int64_t stop = code_end(line);
        if (braced) {
            for (int64_t k = 0; k < stop && depth > 0; ++k) {
                if (line[k] == U'{') ++depth;
                // When the header's brace closes, stop is cut back to it, so that code after the
                // `}` is not taken for the body.
                if (line[k] == U'}' && --depth == 0) stop = k;
            }
        } else if (lead_blanks(line) <= lead) {
            return false;
        }
        // The names are checked before the end of the block is acted on: in `n++ }` the change
        // stands on the closing line itself.
        if (changes_names(line, 0, stop, names)) return true;
        if (braced && depth == 0) return false;
    }
    return false;
}

// At the opening bracket. `for (int i = 0; i < n; i++) {` has open 4 and close 26; both brackets
// and all between them become `i in 0..n`, and the ` {` stays.
std::optional<Edit> resolve_c_for(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t n = static_cast<int64_t>(line.size());
    int64_t open = e.pos.col - 1;
    int64_t close = code_end(line) - 1;
    // `for (...) {`: the brace has edits of its own.
    if (close > 0 && line[close] == U'{') {
        --close;
        while (close > 0 && text::is_space(line[close])) --close;
    }
    // The closing bracket must be the last code on the line apart from the brace, so a loop with
    // its body on the same line is left alone.
    if (close < 0 || open < 0 || open >= n || line[open] != U'(' || line[close] != U')' || close <= open)
        return std::nullopt;
    std::string inside = text_of(line, open + 1, close);
    auto range = c_for_range(inside);
    // The range is tested first, so cond_names is given only a header that has three clauses.
    if (!range || body_changes(lines, e.pos.line - 1, cond_names(inside))) return std::nullopt;
    return placed(e, open, close + 1, *range);
}

// At the word `for`, with the header's clauses standing bare after it. The header ends at an
// opening brace, at a body in braces on the same line, or at the end of the code.
std::optional<Edit> resolve_go_for(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t start = e.pos.col - 1;
    if (start < 0 || !starts_at(line, start, "for ")) return std::nullopt;
    // last keeps the end of the code while end moves back to the end of the header; a body on the
    // same line is replaced up to last. The maximum keeps end from falling before start.
    int64_t end = std::max(code_end(line), start), last = end;
    // `for ... {`: the brace has edits of its own.
    if (end > start && line[end - 1] == U'{') {
        --end;
        while (end > start && text::is_space(line[end - 1])) --end;
    }
    // `for ...; ...; ... { x += 1 }`: the one statement of the body goes on a
    // line of its own, once the line is indented with blanks.
    std::string body;
    if (end > start && line[end - 1] == U'}') {
        int64_t open = start + 4;
        while (open < end && line[open] != U'{') ++open;
        // The new body line is indented by counting blanks from start, so `for` must be the first
        // thing on the line, with only blanks before it.
        if (open >= end || lead_spaces(line) != start) return std::nullopt;
        body = trim_text(line, open + 1, end - 1);
        // Only one plain statement can move: a nested block, a second statement after `;` or a
        // comment would need more than one new line.
        for (const char* c : {"{", "}", ";", "#"})
            if (text::contains(body, c)) return std::nullopt;
        if (body.empty()) return std::nullopt;
        end = open;
        while (end > start && text::is_space(line[end - 1])) --end;
    }
    std::string inside = text_of(line, start + 4, end);
    if (text::contains(inside, "#") || text::contains(inside, "{")) return std::nullopt;
    auto range = c_for_range(inside);
    if (!range) return std::nullopt;
    std::vector<std::string> names = cond_names(inside);
    Line body_chars = text::chars(body);
    // The body on the header's line is checked by itself, as body_changes begins with the line
    // below the header.
    if (changes_names(body_chars, 0, int64_t(body_chars.size()), names) || body_changes(lines, e.pos.line - 1, names))
        return std::nullopt;
    // `for i := 0; i < 3; i++ { x += 1 }` becomes `for i in 0..3` and, on the next line, `x += 1`
    // four blanks deeper than the `for`. Both braces go with the replaced span.
    if (!body.empty()) return placed(e, start + 4, last, *range + "\n" + std::string(size_t(start + 4), ' ') + body);
    return placed(e, start + 4, end, *range);
}

// At the name: `xs: List[int] = []` splits at the first colon and then at the first `=` after it,
// and becomes `xs := List[int]()`. For `xs := []` the type between the two is empty, so the line
// is left alone.
std::optional<Edit> resolve_empty_decl(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t n = static_cast<int64_t>(line.size());
    int64_t start = e.pos.col - 1;
    if (start < 0 || start > n) return std::nullopt;
    std::string rest_of_line = text_of(line, start, n);
    if (text::contains(rest_of_line, "#")) return std::nullopt;
    size_t colon = rest_of_line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string name = trim_space(rest_of_line.substr(0, colon));
    std::string rest = rest_of_line.substr(colon + 1);
    size_t eq = rest.find('=');
    if (eq == std::string::npos) return std::nullopt;
    std::string ty = trim_space(rest.substr(0, eq)), value = trim_space(rest.substr(eq + 1));
    if (name.empty() || !all_word(name)) return std::nullopt;
    // Either empty literal is accepted for each of the three types, since the written type alone
    // decides what is built: `Map[str, int] = {}` gives `Map[str, int]()`.
    bool collection = text::starts_with(ty, "List[") || text::starts_with(ty, "Map[") || text::starts_with(ty, "Set[");
    if (!collection || !text::ends_with(ty, "]") || (value != "[]" && value != "{}")) return std::nullopt;
    int64_t end = n;
    while (end > start && text::is_space(line[end - 1])) --end;
    return placed(e, start, end, name + " := " + ty + "()");
}

// At the word `join`: `", ".join(xs)` becomes `xs.join(", ")`, the receiver and the argument
// changing places.
std::optional<Edit> resolve_join_swap(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t name = e.pos.col - 1;
    if (name < 1 || !starts_at(line, name, "join(") || line[name - 1] != U'.') return std::nullopt;
    int64_t open = name + 4;
    auto after = skip_brackets(line, open);
    if (!after) return std::nullopt;
    // A list literal is measured by its brackets, other arguments as one atom. It must end right
    // before the closing bracket, so `a + b` or a second argument gives no edit.
    std::optional<int64_t> arg_end =
        line[open + 1] == U'[' ? skip_brackets(line, open + 1) : atom_after(line, open + 1);
    if (!arg_end || *arg_end != *after - 1) return std::nullopt;
    auto recv = atom_before(line, name - 1);
    if (!recv) return std::nullopt;
    return placed(e, *recv, *after,
                  text_of(line, open + 1, *arg_end) + ".join(" + text_of(line, *recv, name - 1) + ")");
}

// At the method's name, but only the receiver before the dot is replaced: `n.pad(5)` becomes
// `"{n}".pad(5)`.
std::optional<Edit> resolve_int_text(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t name = e.pos.col - 1;
    if (name < 2 || name > static_cast<int64_t>(line.size()) || line[name - 1] != U'.') return std::nullopt;
    auto recv = atom_before(line, name - 1);
    if (!recv) return std::nullopt;
    return placed(e, *recv, name - 1, "\"{" + text_of(line, *recv, name - 1) + "}\"");
}

// The first argument is the format with its quotes, the others the values in order: `"x=%.1f%%"`
// with `t` gives `"x={t:.1}%"`. A conversion it does not know, or a count of values that does not
// fit, gives no text at all.
std::optional<std::string> printf_text(const std::vector<std::string>& args, bool keep_newline) {
    if (args.empty()) return std::nullopt;
    Line first = text::chars(args[0]);
    if (first.size() < 2 || first.front() != U'"' || first.back() != U'"') return std::nullopt;
    Line lit(first.begin() + 1, first.end() - 1);
    // A brace in the format would be read as a hole in the new string, and an inner quote could
    // end it.
    if (has_any(text::from_chars(lit), "\"{}")) return std::nullopt;
    // The newline is still the two characters `\` and `n` here, as the literal is source text, so
    // two are cut.
    if (!keep_newline && lit.size() >= 2 && lit[lit.size() - 2] == U'\\' && lit.back() == U'n') lit.resize(lit.size() - 2);

    std::string out = "\"";
    size_t next = 1;
    for (size_t i = 0; i < lit.size(); ++i) {
        if (lit[i] != U'%') {
            text::append_utf8(out, lit[i]);
            continue;
        }
        std::string flags;
        size_t j = i + 1;
        while (j < lit.size() && (text::is_ascii_digit(lit[j]) || lit[j] == U'.')) text::append_utf8(flags, lit[j++]);
        if (j >= lit.size()) return std::nullopt;
        char32_t d = lit[j];
        // i moves on to the conversion letter, and the loop's own step then passes it.
        i = j;
        if (d == U'%' && flags.empty()) {
            out += "%";
        } else if ((d == U'd' || d == U'i' || d == U's') && flags.empty()) {
            if (next >= args.size()) return std::nullopt;
            auto p = piece(args[next++]);
            if (!p) return std::nullopt;
            out += *p;
        } else if (d == U'f' && (flags.empty() || flags[0] == '.')) {
            if (next >= args.size()) return std::nullopt;
            const std::string& a = args[next++];
            // The value is put into the hole as it is written, so one with quotes or braces of its
            // own is refused.
            if (has_any(a, "\"{}")) return std::nullopt;
            // A bare `%f` prints six decimals.
            out += "{" + a + ":" + (flags.empty() ? std::string(".6") : flags) + "}";
        } else {
            return std::nullopt;
        }
    }
    // A value left over means that the format and its arguments do not agree, and dropping it
    // would lose code.
    if (next != args.size()) return std::nullopt;
    return out + "\"";
}

}  // namespace zyl::fix
