// Call syntax read from raw source text, and the signature change that
// rewrites a declaration's parameters and every call of it.
#include <algorithm>

#include "edit/edit.hpp"
#include "edit/frame.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::edit {

int64_t offset_of(const Cs& cs, int64_t line, int64_t col) {
    int64_t at = 0, n = 1;
    while (n < line && at < int64_t(cs.size())) {
        if (cs[size_t(at)] == '\n') ++n;
        ++at;
    }
    if (n < line) return -1;
    return at + col - 1;
}

// Accepts a position at the start of a dotted path and steps over one segment at a time: for
// `m.run` and the name `run`, 0 leads to 2. A negative `i` falls through to -1, so a failed
// `offset_of` can be passed straight in.
int64_t name_at(const Cs& cs, int64_t i, const Cs& name) {
    while (i >= 0 && i < int64_t(cs.size()) && !text_at(cs, i, name)) {
        int64_t j = i;
        while (j < int64_t(cs.size()) && ident_char(cs[size_t(j)])) ++j;
        if (j == i || j >= int64_t(cs.size()) || cs[size_t(j)] != '.') return -1;
        i = j + 1;
    }
    if (!text_at(cs, i, name)) return -1;
    int64_t after = i + int64_t(name.size());
    // Without this test `run` would be found at the start of `runner`.
    if (after < int64_t(cs.size()) && ident_char(cs[size_t(after)])) return -1;
    return i;
}

// `open` must index the opening bracket. In `f(a, g(b, c))` with `open` 1, the only comma recorded
// is at 3, since the other is at depth 2, and `close` is 12. If the text ends first, `close` is
// never set, and callers take a negative value as unclosed.
Brackets brackets(const Cs& cs, int64_t open) {
    Brackets b;
    int64_t depth = 0;
    // A stack of what the scan is inside: -1 is a string, and any other entry is the bracket depth
    // at which a `{` in a string opened an expression. An empty stack means plain code.
    std::vector<int64_t> modes;
    for (int64_t i = open; i < int64_t(cs.size()); ++i) {
        char32_t c = cs[size_t(i)];
        if (!modes.empty() && modes.back() == -1) {
            if (c == '\\') ++i;
            else if (c == '"') modes.pop_back();
            else if (c == '{') modes.push_back(depth);
            continue;
        }
        if (c == '"') modes.push_back(-1);
        else if (c == '\'') {
            ++i;
            if (i < int64_t(cs.size()) && cs[size_t(i)] == '\\') i += 2;
            while (i < int64_t(cs.size()) && cs[size_t(i)] != '\'') ++i;
        } else if (c == '#') {
            while (i + 1 < int64_t(cs.size()) && cs[size_t(i + 1)] != '\n') ++i;
            b.comment = true;
        } else if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == '}' && !modes.empty() && modes.back() == depth) modes.pop_back();
        else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                b.close = i;
                return b;
            }
        } else if (c == ',' && depth == 1 && modes.empty()) b.commas.push_back(i);
    }
    return b;
}

// Needs a found `close`, which serves as the end of the last piece. Dropping an empty last piece
// makes `()` give no pieces and `(a, )` give one.
std::vector<std::string> pieces(const Cs& cs, int64_t open, const Brackets& b) {
    std::vector<std::string> out;
    int64_t from = open + 1;
    auto ends = b.commas;
    ends.push_back(b.close);
    for (auto e : ends) {
        out.push_back(text::trim(text::from_chars(cs, size_t(from), size_t(e))));
        from = e + 1;
    }
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// Keeps both brackets and puts the items on one line between them, so offsets beyond `open` taken
// earlier no longer hold.
Cs replace_list(const Cs& cs, int64_t open, int64_t close, const std::vector<std::string>& items) {
    Cs out(cs.begin(), cs.begin() + open + 1);
    auto mid = text::chars(text::join(items, ", "));
    out.insert(out.end(), mid.begin(), mid.end());
    out.insert(out.end(), cs.begin() + close, cs.end());
    return out;
}

// Steps over one bracketed list first, so `f[int](x)` counts as a call. The `(` must follow with
// no blank between.
int64_t paren_after(const Cs& cs, int64_t j) {
    if (j < int64_t(cs.size()) && cs[size_t(j)] == '[') {
        auto b = brackets(cs, j);
        if (b.close < 0) return -1;
        j = b.close + 1;
    }
    return j < int64_t(cs.size()) && cs[size_t(j)] == '(' ? j : -1;
}

// The mode keeps its trailing blank, so it can be put straight in front of a value: `mut x int`
// gives `mut ` and `x int`.
std::pair<std::string, std::string> split_mode(const std::string& a) {
    std::string rest = text::trim(a), mode;
    if (text::starts_with(rest, "mut ")) {
        rest = text::trim_start(rest.substr(4));
        mode = "mut ";
    }
    if (text::starts_with(rest, "move ")) {
        rest = text::trim_start(rest.substr(5));
        mode = "move ";
    }
    return {mode, rest};
}

ListAt list_at(const Cs& cs, int64_t i, const std::string& name, const std::string& where) {
    auto nm = text::chars(name);
    int64_t start = name_at(cs, i, nm);
    if (start < 0) return {-1, {}, where + " doesn't hold `" + name + "`"};
    int64_t open = paren_after(cs, start + int64_t(nm.size()));
    if (open < 0) return {-1, {}, where + " uses `" + name + "` as a value, not in a call; change it by hand"};
    auto b = brackets(cs, open);
    if (b.close < 0) return {-1, {}, where + ": the `(` after `" + name + "` isn't closed"};
    // The list is joined back onto one line, where a `#` comment would swallow everything after
    // it.
    if (b.comment) return {-1, {}, where + ": a comment is inside the parentheses after `" + name + "`; move it out first"};
    return {open, b, ""};
}

namespace {

// How calls map to the new signature. `new_pieces`, `from_old` and `new_args` have one entry for
// each new parameter; `from_old` indexes `old_names`, or is -1 for an added one, which takes its
// text from `new_args`. `self` is kept apart because it isn't among a call's arguments.
struct SigPlan {
    std::string name;
    std::vector<std::string> old_names;
    std::string self_piece;
    std::vector<std::string> new_pieces;
    std::vector<int64_t> from_old;
    std::vector<std::string> new_args;
};

std::string param_name(const std::string& p) { return word(split_mode(p).second); }

// Sorts the arguments into slots in the old order, then writes them in the new one. When `f(a, b)`
// becomes `f(b, c)` with `0` for `c`, `from_old` is 1, -1 and `f(1, 2)` turns into `f(2, 0)`. An
// argument whose parameter is gone is dropped.
std::pair<Cs, std::string> rewrite_call(const Cs& cs, int64_t i, const SigPlan& plan, const std::string& where) {
    auto at = list_at(cs, i, plan.name, where);
    if (!at.err.empty()) return {{}, at.err};
    auto args = pieces(cs, at.open, at.b);
    if (args.size() != plan.old_names.size())
        return {{}, where + ": the call has " + std::to_string(args.size()) + " arguments; `" + plan.name + "` takes " +
                        std::to_string(plan.old_names.size())};
    std::vector<std::string> slots(plan.old_names.size());
    size_t positional = 0;
    for (auto& a : args) {
        auto [mode, rest] = split_mode(a);
        std::string w = word(rest);
        std::string after = text::trim_start(rest.substr(w.size()));
        // `:=` is excluded so that only a single colon marks a label.
        bool labelled = !w.empty() && text::starts_with(after, ":") && !text::starts_with(after, ":=");
        if (!labelled) {
            if (positional < slots.size()) slots[positional] = a;
            ++positional;
            continue;
        }
        auto k = std::find(plan.old_names.begin(), plan.old_names.end(), w);
        if (k == plan.old_names.end()) return {{}, where + ": `" + w + "` is not a parameter of `" + plan.name + "`"};
        // The label goes, because the output is purely positional, but the mode stays: `mut b: x`
        // fills the slot of `b` with `mut x`.
        slots[size_t(k - plan.old_names.begin())] = mode + text::trim(rest.substr(rest.find(':') + 1));
    }
    std::vector<std::string> out;
    for (size_t j = 0; j < plan.from_old.size(); ++j)
        out.push_back(plan.from_old[j] >= 0 ? slots[size_t(plan.from_old[j])] : plan.new_args[j]);
    return {replace_list(cs, at.open, at.b.close, out), ""};
}

}  // namespace

// Builds a plan from the declaration and the wanted parameters, then applies it to the declaration
// and to each use found. The edits are made in a copy of the texts, so an error in any file leaves
// them all as they were.
void change_sig(Work& work, const J& op) {
    const std::string code = rules::code(Rule::edit_op_8);
    auto id = op.str("id");
    if (!id) return work.fail("`change_sig` needs \"id\" (edit.in.1)");
    auto params_j = op.get("params");
    if (!params_j || params_j->kind != J::Kind::Arr)
        return work.fail("`change_sig` needs \"params\", a list (edit.op.8)");
    std::vector<std::string> params;
    for (auto& v : params_j->items) {
        if (v.kind == J::Kind::Str) params.push_back(text::trim(v.text));
        else work.fail("each of `change_sig`'s \"params\" is a string (edit.op.8)");
    }
    // The loop above goes on after a bad entry, so the error is picked up here.
    if (!work.err.empty()) return;
    std::string full = full_id(work, *id);
    if (!work.err.empty()) return;
    if (!text::starts_with(full, "fn:") && !text::starts_with(full, "method:"))
        return work.fail("`" + full + "` is not a function or method (edit.op.8)");
    Spot spot = work.declared_at(full);
    if (!work.err.empty()) return;
    auto ck = checked(work, "change_sig", code);
    if (!ck) return;
    const std::string& path = work.paths[size_t(spot.file)];
    auto dcs = text::chars(work.texts[size_t(spot.file)]);
    auto decl = list_at(dcs, offset_of(dcs, spot.line, spot.col), spot.name, path + ":" + std::to_string(spot.line));
    if (!decl.err.empty()) return work.fail(decl.err + " (" + code + ")");
    SigPlan plan;
    plan.name = spot.name;
    std::vector<std::string> old_pieces;
    for (auto& p : pieces(dcs, decl.open, decl.b)) {
        if (param_name(p) == "self") plan.self_piece = p;
        else {
            old_pieces.push_back(p);
            plan.old_names.push_back(param_name(p));
        }
    }
    const J* args = op.get("args");
    std::vector<std::string> seen;
    for (auto& p : params) {
        std::string n = param_name(p);
        if (n.empty() || n == "self") return work.fail("`" + p + "` is not a parameter; `self` stays as it is (edit.op.8)");
        if (std::find(seen.begin(), seen.end(), n) != seen.end()) return work.fail("`" + n + "` is listed twice (edit.op.8)");
        seen.push_back(n);
        auto k = std::find(plan.old_names.begin(), plan.old_names.end(), n);
        if (k != plan.old_names.end()) {
            size_t ki = size_t(k - plan.old_names.begin());
            // A bare name keeps the old declaration text, type included: `b` stays `b int`.
            // Anything longer replaces it.
            plan.new_pieces.push_back(split_mode(p).second == n ? old_pieces[ki] : p);
            plan.from_old.push_back(int64_t(ki));
            plan.new_args.push_back("");
            continue;
        }
        // A name that isn't an old parameter is taken as a new one, and a blank is the sign that a
        // type was given.
        if (p.find(' ') == std::string::npos)
            return work.fail("`" + n + "` is not a parameter of `" + full + "`; a new one needs a type, as `" + n +
                             " int` (edit.op.8)");
        auto a = args && args->kind == J::Kind::Obj ? args->str(n) : std::nullopt;
        if (!a) return work.fail("the new parameter `" + n + "` needs its argument in \"args\" (edit.op.8)");
        plan.new_pieces.push_back(p);
        plan.from_old.push_back(-1);
        plan.new_args.push_back(*a);
    }
    std::string target = want_id(work, full, spot.file);
    auto hits = places(work, *ck);
    auto next = work.texts;
    for (size_t f = 0; f < work.paths.size(); ++f) {
        struct S {
            int64_t line, col;
            bool call;
        };
        std::vector<S> spots;
        for (auto& h : hits)
            if (h.name == target && h.file == int64_t(f) &&
                !(h.file == spot.file && h.line == spot.line && h.col == spot.col))
                spots.push_back({h.line, h.col, true});
        if (int64_t(f) == spot.file) spots.push_back({spot.line, spot.col, false});
        if (spots.empty()) continue;
        // Works from the end of the file backwards, so an edit doesn't move the places still to
        // come. In `f(f(1, 2), 3)` the inner call is rewritten first, and the outer one is then
        // read from the changed text.
        std::stable_sort(spots.begin(), spots.end(),
                         [](const S& a, const S& b) { return a.line != b.line ? a.line > b.line : a.col > b.col; });
        auto cs = text::chars(next[f]);
        int64_t pl = -1, pc = -1;
        for (auto& s : spots) {
            // The same place can be reported twice, and a second rewrite would apply the plan to
            // arguments already reordered. Sorting has put such twins next to each other.
            if (s.line == pl && s.col == pc) continue;
            pl = s.line;
            pc = s.col;
            std::string where = work.paths[f] + ":" + std::to_string(s.line) + ":" + std::to_string(s.col);
            int64_t at = offset_of(cs, s.line, s.col);
            std::string err;
            if (!s.call) {
                auto l = list_at(cs, at, plan.name, where);
                err = l.err;
                if (err.empty()) {
                    std::vector<std::string> items;
                    if (!plan.self_piece.empty()) items.push_back(plan.self_piece);
                    items.insert(items.end(), plan.new_pieces.begin(), plan.new_pieces.end());
                    cs = replace_list(cs, l.open, l.b.close, items);
                }
            } else {
                auto r = rewrite_call(cs, at, plan, where);
                err = r.second;
                if (err.empty()) cs = std::move(r.first);
            }
            if (!err.empty()) return work.fail(err + "; nothing was changed (edit.op.8)");
        }
        next[f] = text::from_chars(cs);
    }
    // The only write to the texts, reached once every file has gone through without an error.
    work.texts = std::move(next);
}

}  // namespace zyl::edit
