// The layout engine: the order of code and comment lines, the depth of each
// comment, the blank lines, and the rendering of every logical line.
#include <algorithm>
#include <map>

#include "fmt/fmt.hpp"
#include "host/text.hpp"

namespace zyl::fmt {

namespace {

using Lines = std::vector<std::string>;
using Notes = std::vector<syntax::Comment>;

// Turns a formatter's logical lines and comments into the formatted text. `run` gives each comment
// either to the logical line it falls in or to a list of events sorted by source line, and works
// out gaps, comment depths and blank lines from that list. `render` then copies a logical line
// from the source, keeps it broken where the source broke it, or lays it out afresh through
// `layout_item`. All of this relies on logical lines and comments arriving in source order.
struct Event {
    bool code = false;
    int64_t idx = 0;
    int64_t line = 0;
    syntax::Comment note;
};

int64_t at_least(int64_t v, int64_t lo) { return v < lo ? lo : v; }

}  // namespace

std::string attr_name(const Toks& toks, Span g) {
    return g.from + 1 < g.to ? toks[size_t(g.from + 1)].text : std::string();
}

std::vector<std::string> layout_item(const Toks& toks, int64_t depth) {
    int64_t n = static_cast<int64_t>(toks.size());
    std::vector<Span> gs;
    int64_t i = 0;
    while (i < n && toks[size_t(i)].sym("@")) {
        int64_t end = attribute_end(toks, i);
        gs.push_back(Span{i, end});
        i = end;
    }
    // With no attributes, or with nothing after them, the tokens go to `layout` as they stand, so
    // a line of attributes alone keeps its source order.
    if (gs.empty() || i >= n) return layout(toks, depth);
    std::vector<Span> sorted;
    for (const auto& g : gs) {
        // Searches from the back with a strict `>`, so attributes of equal name keep their source
        // order: `@b(1) @a @b(2)` becomes `@a @b(1) @b(2)`.
        size_t at = sorted.size();
        while (at > 0 && attr_name(toks, sorted[at - 1]) > attr_name(toks, g)) --at;
        sorted.insert(sorted.begin() + std::ptrdiff_t(at), g);
    }
    Toks ordered;
    for (const auto& g : sorted) ordered.insert(ordered.end(), toks.begin() + g.from, toks.begin() + g.to);
    Toks rest(toks.begin() + i, toks.end());
    Toks whole = ordered;
    whole.insert(whole.end(), rest.begin(), rest.end());
    std::string one = indent(depth) + flat(whole);
    if (text::char_count(one) <= WIDTH) return {one};
    Lines out;
    for (const auto& g : sorted) out.push_back(indent(depth) + flat_range(toks, g.from, g.to));
    Lines more = layout(rest, depth);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// Adds a comma after the last element of a list bracket whose closer stands on a later line than
// that element. `stack` mirrors the open brackets, so a flag concerns the innermost one only: in
// `f(g(x for x in y))` the `for` marks the bracket of `g`, not that of `f`.
Toks with_trailing_commas(const Toks& toks) {
    struct Bracket {
        bool list = false;
        bool comp = false;
        bool ret = false;  // a `return` in the last element: a comma would make its value a tuple
    };
    std::vector<Bracket> stack;
    Toks out;
    out.reserve(toks.size() + 4);
    for (size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kw("for") && !stack.empty()) stack.back().comp = true;
        if (!stack.empty() && t.kw("return")) stack.back().ret = true;
        if (!stack.empty() && t.sym(",")) stack.back().ret = false;
        if (t.closes()) {
            Bracket b;
            if (!stack.empty()) {
                b = stack.back();
                stack.pop_back();
            }
            if (b.list && !b.comp && !b.ret && i > 0 && toks[i - 1].end_line < t.line && !out.empty() && !out.back().sym(",") &&
                !out.back().opens()) {
                Token comma;
                comma.text = ",";
                comma.kind = SYM;
                // The comma takes the line of the element before it, since `render_as_broken`
                // picks tokens by line number and would otherwise set it beside the closer.
                comma.line = out.back().end_line;
                comma.end_line = out.back().end_line;
                comma.space_after = true;
                out.push_back(std::move(comma));
            }
        }
        if (t.opens()) stack.push_back(Bracket{list_bracket(toks, static_cast<int64_t>(i)), false});
        out.push_back(t);
    }
    return out;
}

// Keeps the source's line breaks and redoes the indentation, so that a comment between two parts
// stays between them. Source lines with neither tokens nor a comment are dropped.
std::vector<std::string> render_as_broken(const Logical& l, const Notes& notes) {
    Toks toks = with_trailing_commas(l.toks);
    size_t i = 0, ci = 0;
    int64_t open = 0;
    Lines out;
    for (int64_t line_no = l.start; line_no <= l.end; ++line_no) {
        size_t from = i;
        while (i < toks.size() && toks[i].line == line_no) ++i;
        // `open` counts the brackets left open by earlier lines. With two open, an ordinary line
        // sits at `l.depth + 2` and one that starts with a closer at `l.depth + 1`; with none
        // open, a continuation still goes one level in.
        int64_t depth;
        if (line_no == l.start)
            depth = l.depth;
        else if (i > from && toks[from].closes())
            depth = l.depth + at_least(open - 1, 0);
        else
            depth = l.depth + at_least(open, 1);
        std::string text = i > from ? indent(depth) + flat_range(toks, int64_t(from), int64_t(i)) : std::string();
        for (size_t k = from; k < i; ++k) {
            if (toks[k].opens()) ++open;
            if (toks[k].closes()) open = at_least(open - 1, 0);
        }
        while (ci < notes.size() && notes[ci].pos.line < line_no) ++ci;
        if (ci < notes.size() && notes[ci].pos.line == line_no) {
            if (text.empty())
                text = indent(l.depth + at_least(open, 1)) + notes[ci].text;
            else
                text += " " + notes[ci].text;
        }
        if (!text.empty()) out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::string> render(const Formatter& f, const Logical& l, const Notes& notes) {
    if (l.start != l.end) {
        // A token that spans lines has line breaks and indentation inside it that a new layout
        // could change, so the source lines are copied whole. `notes` is not needed here. Line
        // numbers start at 1, hence `k - 1`.
        for (const auto& t : l.toks)
            if (t.line != t.end_line) {
                Lines out;
                for (int64_t k = l.start; k <= l.end && k <= static_cast<int64_t>(f.lines.size()); ++k)
                    out.push_back(f.lines[size_t(k - 1)]);
                return out;
            }
    }
    int64_t trailing = -1;
    for (size_t k = 0; k < notes.size(); ++k)
        if (notes[k].pos.line == l.end) {
            trailing = static_cast<int64_t>(k);
            break;
        }
    // A fresh layout has no place for a comment before the last line, so such a line keeps its
    // breaks. A comment on the last line is appended after layout and does not count towards the
    // width.
    for (const auto& c : notes)
        if (c.pos.line < l.end) return render_as_broken(l, notes);
    Lines lines = layout_item(l.toks, l.depth);
    if (trailing >= 0) lines.back() += " " + notes[size_t(trailing)].text;
    return lines;
}

std::string run(const Formatter& f) {
    // The state is read only; the output lines are this call's own.
    Lines out_lines;
    size_t nl = f.logicals.size();
    std::vector<Notes> owned(nl);
    std::vector<Event> events;
    events.reserve(nl + f.comments.size());
    for (size_t k = 0; k < nl; ++k) events.push_back(Event{true, int64_t(k), f.logicals[k].start, {}});
    {
        // Logical lines are in source order and never overlap, so one walk
        // finds each comment's owner.
        size_t li = 0;
        for (const auto& c : f.comments) {
            while (li < nl && f.logicals[li].end < c.pos.line) ++li;
            if (li < nl && f.logicals[li].start <= c.pos.line)
                owned[li].push_back(c);
            else
                events.push_back(Event{false, 0, c.pos.line, c});
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.line < b.line; });
    size_t ne = events.size();
    std::vector<int64_t> last_line(ne), prev(ne), lead(ne), note_depth(ne, 0);
    std::vector<bool> gap(ne, false), attached(ne, false);
    for (size_t k = 0; k < ne; ++k) {
        last_line[k] = events[k].code ? f.logicals[size_t(events[k].idx)].end : events[k].line;
        // True when at least one source line lies between two events: after a line ending at 5, an
        // event at 7 has a gap and one at 6 has none.
        gap[k] = k > 0 && events[k].line > last_line[k - 1] + 1;
    }
    int64_t running = -1;
    for (size_t k = 0; k < ne; ++k) {
        prev[k] = running;
        if (events[k].code) running = events[k].idx;
    }
    running = -1;
    // Walks backwards so that a comment learns which code line follows it. The reset comes after
    // `lead[k]` is set: a gap above event k cuts off the events before it, but not k itself.
    for (size_t k = ne; k-- > 0;) {
        if (events[k].code) running = events[k].idx;
        lead[k] = running;
        if (gap[k]) running = -1;
    }
    for (size_t k = 0; k < ne; ++k) {
        if (events[k].code) continue;
        // The code before a comment limits how deep it may sit and the code it leads how shallow;
        // its own column decides in between. Between two adjoining lines of depth 1, the first
        // opening no block, both bounds are 1, so a comment in column 1 moves to depth 1.
        int64_t hi = 0;
        if (prev[k] >= 0) {
            const Logical& p = f.logicals[size_t(prev[k])];
            hi = p.depth + (p.opens_block ? 1 : 0);
        }
        int64_t lo = lead[k] >= 0 ? std::min(hi, f.logicals[size_t(lead[k])].depth) : std::min<int64_t>(hi, 0);
        int64_t d = (events[k].note.pos.col - 1) / UNIT;
        d = std::min(std::max(d, lo), hi);
        note_depth[k] = d;
        attached[k] = lead[k] >= 0 && f.logicals[size_t(lead[k])].depth == d;
    }
    std::map<int64_t, Lines> rendered;
    // Spacing needs the size of a code line while the comment above it is being placed, before the
    // line itself is reached, so renderings are kept until they are written.
    auto render_of = [&](int64_t idx) -> const Lines& {
        auto found = rendered.find(idx);
        if (found == rendered.end())
            found = rendered.emplace(idx, render(f, f.logicals[size_t(idx)], owned[size_t(idx)])).first;
        return found->second;
    };
    bool last_top_multi = false, seen_top = false;
    for (size_t k = 0; k < ne; ++k) {
        bool starts_group = k == 0 || gap[k] || !attached[k - 1];
        int64_t group_lead = !events[k].code && !attached[k] ? -1 : lead[k];
        bool blank = gap[k];
        // An attribute line kept apart by a comment still sits right above
        // what it decorates.
        bool under_attribute = k > 0 && events[k - 1].code && !gap[k] &&
                               attributes_only(f.logicals[size_t(events[k - 1].idx)].toks);
        if (under_attribute) {
            blank = false;
        } else if (starts_group && group_lead >= 0) {
            const Logical& L = f.logicals[size_t(group_lead)];
            // The first line inside a block gets no blank line above it, even if the source had
            // one.
            if (prev[k] >= 0 && f.logicals[size_t(prev[k])].depth < L.depth) {
                blank = false;
            } else if (L.depth == 0 && seen_top) {
                bool multi = L.opens_block || render_of(group_lead).size() > 1;
                // One-line items at top level may stay together; a blank line is forced when the
                // item on either side takes several lines.
                blank = gap[k] || multi || last_top_multi;
            }
        }
        if (blank && !out_lines.empty()) out_lines.push_back("");
        if (!events[k].code) {
            out_lines.push_back(indent(note_depth[k]) + events[k].note.text);
            continue;
        }
        const Logical& l = f.logicals[size_t(events[k].idx)];
        const Lines& ls = render_of(events[k].idx);
        out_lines.insert(out_lines.end(), ls.begin(), ls.end());
        bool multi = l.opens_block || ls.size() > 1;
        // A nested line is part of a larger top-level item, so it counts as multi and the next
        // top-level item is set apart from the block's body.
        last_top_multi = l.depth != 0 || multi;
        if (l.depth == 0) seen_top = true;
        // `ls` refers to this entry, so it can go only after its last use.
        rendered.erase(events[k].idx);
    }
    std::string out = text::join(out_lines, "\n") + "\n";
    if (text::trim(out).empty()) return "";
    return out;
}

}  // namespace zyl::fmt
