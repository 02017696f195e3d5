// Go's `var wg sync.WaitGroup` made the `TaskGroup` its tasks are spawned
// into: `wg.Add(1)` over `go f(x, &wg)` is `wg.add(spawn f(x))`, `wg.Wait()`
// is `wg.wait_all()?`, and the worker's `*sync.WaitGroup` parameter and its
// `defer wg.Done()` go. Only where every use of the group has that shape.
#include <map>

#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

namespace {

// A line of a function's body: blank, indented, or a comment.
bool in_body(const Line& l) { return is_blank(l) || lead_spaces(l) > 0 || l[0] == U'#' || l[0] == U'\t'; }

std::string trimmed(const Line& l) { return trim_text(l, 0, code_end(l)); }

// Both are indexes from 0. `header` stays -1 when no `fn` line heads the body.
struct Span {
    int64_t header = -1, end = -1;  // the `fn` line, one past the body
};

// Walks up from `at` over body lines to the first line that is not one, which must start with `fn
// `, then down from `at` to the end. Blank lines after the body fall inside the span.
Span function_around(const Lines& lines, int64_t at) {
    Span s;
    int64_t k = at;
    while (k > 0 && in_body(lines[size_t(k)])) --k;
    if (!starts_at(lines[size_t(k)], 0, "fn ")) return s;
    s.header = k;
    s.end = at + 1;
    while (s.end < (int64_t)lines.size() && in_body(lines[size_t(s.end)])) ++s.end;
    return s;
}

// The one-line function `name`'s header, or -1.
int64_t function_named(const Lines& lines, const std::string& name) {
    for (size_t k = 0; k < lines.size(); ++k)
        if (starts_at(lines[k], 0, "fn " + name + "(")) return int64_t(k);
    return -1;
}

}  // namespace

std::optional<Edit> resolve_wait_group(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    int64_t at = e.pos.line - 1, indent = lead_spaces(*lp);
    std::string decl = trimmed(*lp);
    if (!text::starts_with(decl, "var ") || !text::ends_with(decl, " sync.WaitGroup")) return std::nullopt;
    // Cuts off `var ` (4) and ` sync.WaitGroup` (15): `var wg sync.WaitGroup` has 21 characters,
    // which leaves the 2 of `wg`.
    std::string name = decl.substr(4, decl.size() - 4 - 15);
    for (char32_t c : text::chars(name))
        if (!is_word(c)) return std::nullopt;
    // Tabs are mended first: the lines read for their blocks have spaces.
    auto tabbed = [](const Line& l) { return !l.empty() && l[0] == U'\t'; };
    if (tabbed(*lp)) return std::nullopt;
    Span f = function_around(lines, at);
    if (f.header < 0) return std::nullopt;
    // Each line's new text; none drops it.
    std::map<int64_t, std::optional<std::string>> out;
    auto pad = [](int64_t n) { return std::string(size_t(n), ' '); };
    out[at] = pad(indent) + "mut " + name + " := TaskGroup()";
    // Workers: function name to the index of its group parameter.
    std::map<std::string, size_t> workers;
    // How many `go` lines call each worker, checked later against the lines that name it.
    std::map<std::string, int64_t> spawns;
    int64_t count = (int64_t)lines.size();
    for (int64_t k = f.header + 1; k < f.end; ++k) {
        const Line& l = lines[size_t(k)];
        // Lines without the group's name have no entry in `out` and are copied as they stand.
        if (k == at || out.count(k) || !has_word(l, name)) continue;
        if (tabbed(l)) return std::nullopt;
        int64_t s = lead_spaces(l);
        std::string t = trimmed(l);
        if (t == name + ".Wait()") {
            out[k] = pad(s) + name + ".wait_all()?";
            continue;
        }
        // Past this point the line is `Add(1)`. Every other use, such as `Add(n)` or handing the
        // group to a plain call, gives up the whole edit.
        if (t != name + ".Add(1)") return std::nullopt;
        // `Add(1)` is certain only over the `go` it counts.
        int64_t g = k + 1;
        while (g < f.end && is_blank(lines[size_t(g)])) ++g;
        // The `go` must be the next line that is not blank and at the same indent, so a `go`
        // inside a loop below the `Add` is not taken for the one it counts.
        if (g >= f.end || tabbed(lines[size_t(g)]) || lead_spaces(lines[size_t(g)]) != s || !starts_at(lines[size_t(g)], s, "go ")) return std::nullopt;
        out[k] = std::nullopt;
        const Line& gl = lines[size_t(g)];
        std::string gt = trimmed(gl);
        if (text::starts_with(gt, "go func(") && text::ends_with(gt, "{")) {
            // A literal: its `defer wg.Done()` goes; spawning it is left to
            // the literal's own fix, into this group.
            int64_t close = g + 1, dones = 0;
            for (; close < f.end; ++close) {
                const Line& b = lines[size_t(close)];
                if (text::starts_with(trimmed(b), "}(")) break;
                if (!has_word(b, name)) continue;
                if (trimmed(b) != "defer " + name + ".Done()") return std::nullopt;
                out[close] = std::nullopt;
                ++dones;
            }
            // Needs exactly one `Done`, a closing `}(` line inside this function, and no group
            // among that line's arguments.
            if (dones != 1 || close >= f.end || !text::starts_with(trimmed(lines[size_t(close)]), "}(") ||
                has_word(lines[size_t(close)], name))
                return std::nullopt;
            // Resumes after the literal, whose lines have been judged already.
            k = close;
            continue;
        }
        int64_t from = s + 3, open = from;
        while (open < (int64_t)gl.size() && is_word(gl[size_t(open)])) ++open;
        auto args = open > from && open < (int64_t)gl.size() && gl[size_t(open)] == U'(' ? call_args(gl, open)
                                                                                       : std::nullopt;
        // The call must be all the code on the line, as only the call is carried into the new
        // text.
        if (!args || args->close + 1 != code_end(gl)) return std::nullopt;
        std::string fn = text_of(gl, from, open);
        std::vector<std::string> kept;
        std::optional<size_t> slot;
        // Splits the group from the real arguments: `go f(x, &wg)` keeps `x` and sets `slot` to 1.
        // A second group argument, or the group inside a larger expression, is refused.
        for (size_t i = 0; i < args->args.size(); ++i) {
            const std::string& a = args->args[i];
            if (a == "&" + name || a == name) {
                if (slot) return std::nullopt;
                slot = i;
            } else if (uses_word(a, name)) {
                return std::nullopt;
            } else {
                kept.push_back(a);
            }
        }
        // The worker's header loses one parameter, so each spawn of it must pass the group at the
        // same index.
        if (!slot || (workers.count(fn) && workers[fn] != *slot)) return std::nullopt;
        workers[fn] = *slot;
        ++spawns[fn];
        out[g] = pad(s) + name + ".add(spawn " + fn + "(" + text::join(kept, ", ") + "))";
        k = g;
    }
    // The lines the edit will cover, both ends included. They widen below to take in each worker.
    int64_t lo = f.header, hi = f.end - 1;
    for (const auto& [fn, slot] : workers) {
        int64_t h = function_named(lines, fn);
        // The worker must be found and must not be the function that declares the group.
        if (h < 0 || (h >= f.header && h < f.end)) return std::nullopt;
        // Called only by the `go` lines rewritten here.
        int64_t uses = 0;
        for (int64_t k = 0; k < count; ++k)
            if (has_word(lines[size_t(k)], fn)) ++uses;
        // Lines are counted, not mentions: the header plus one per spawn, so a worker spawned
        // twice must be named on exactly 3 lines. One more could be a caller that still passes the
        // group.
        if (uses != 1 + spawns[fn]) return std::nullopt;
        const Line& hl = lines[size_t(h)];
        // `fn ` takes 3 characters, so the parenthesis follows straight after the name.
        int64_t open = 3 + (int64_t)text::chars(fn).size();
        auto params = call_args(hl, open);
        if (!params || slot >= params->args.size()) return std::nullopt;
        std::string p = params->args[slot];
        size_t sp = p.find(' ');
        if (sp == std::string::npos || p.substr(sp + 1) != "*sync.WaitGroup") return std::nullopt;
        std::string pname = p.substr(0, sp);
        std::vector<std::string> rest;
        for (size_t i = 0; i < params->args.size(); ++i)
            if (i != slot) rest.push_back(params->args[i]);
        // Only the parameter list is rebuilt; the text from its closing parenthesis on, such as a
        // result type, is kept.
        out[h] = text_of(hl, 0, open + 1) + text::join(rest, ", ") + text_of(hl, params->args.empty() ? open + 1 : params->close, (int64_t)hl.size());
        // Starts from the line below the header, so the walk up must come back to `h`. It does not
        // when that line already belongs to something else, and the worker is then refused.
        Span w = function_around(lines, h + 1 < count ? h + 1 : h);
        if (w.header != h) return std::nullopt;
        int64_t dones = 0, body = 0;
        for (int64_t k = h + 1; k < w.end; ++k) {
            const Line& b = lines[size_t(k)];
            if (!is_blank(b) && b[0] != U'#') ++body;
            if (!has_word(b, pname)) continue;
            if (trimmed(b) != "defer " + pname + ".Done()") return std::nullopt;
            out[k] = std::nullopt;
            ++dones;
        }
        // Dropping the `defer` must leave at least one counted line, or the function would have no
        // body.
        if (dones != 1 || body < 2) return std::nullopt;
        lo = std::min(lo, h), hi = std::max(hi, w.end - 1);
    }
    std::vector<std::string> text;
    for (int64_t k = lo; k <= hi; ++k) {
        auto it = out.find(k);
        // A line with no entry is copied, one with text is replaced, and one whose entry is none
        // is left out.
        if (it == out.end())
            text.push_back(text_of(lines[size_t(k)], 0, (int64_t)lines[size_t(k)].size()));
        else if (it->second)
            text.push_back(*it->second);
    }
    while (hi > lo && is_blank(lines[size_t(hi)]) && !out.count(hi)) --hi, text.pop_back();
    // The declaration, the spawns and the workers change in a single edit, since headers without
    // the parameter would not fit calls that still pass it.
    return exact(ast::Pos{lo + 1, 1}, ast::Pos{hi + 1, (int64_t)lines[size_t(hi)].size() + 1}, text::join(text, "\n"));
}

}  // namespace zyl::fix
