// Breaking a line too wide for WIDTH: a method chain one link per line, the
// largest list one element per line, or before the weakest operators. Every
// piece is a contiguous range of the line's tokens, so the result of each
// (range, depth) is computed once.
#include <algorithm>
#include <map>
#include <tuple>

#include "fmt/fmt.hpp"
#include "host/text.hpp"

namespace zyl::fmt {

namespace {

using Lines = std::vector<std::string>;

// Past this many nested breaking steps a piece stays on one line.
constexpr int64_t NEST_LIMIT = 400;

bool too_wide(const std::string& line) {
    // Bytes bound characters from above: most lines are settled without
    // counting.
    if (static_cast<int64_t>(line.size()) <= WIDTH) return false;
    return text::char_count(line) > WIDTH;
}

int64_t list_len(const Toks& t, int64_t open, int64_t close) {
    int64_t len = 0;
    for (int64_t i = open + 1; i < close; ++i) len += text::char_count(t[size_t(i)].text) + 1;
    return len;
}

// The layout of one line's tokens; `base` is where the list that
// `layout` was given starts, for the bracket tests that look one token back.
struct Layouter {
    const Toks& t;
    std::map<std::tuple<int64_t, int64_t, int64_t>, Lines> memo;
    int64_t nest = 0;
    // The tokens before it stay on one line: the pattern of an arm with
    // alternatives, whose `|` can't start or end a line, so a break inside
    // its first variant's parentheses would only part it unevenly.
    int64_t kept_until = 0;

    bool is_list(int64_t base, int64_t i) const {
        const Token& o = t[size_t(i)];
        bool after_operand = i > base && t[size_t(i - 1)].ends_operand();
        if (o.sym("(")) return after_operand;
        if (o.sym("[")) return !after_operand;
        return o.sym("{");
    }

    bool comp(int64_t open, int64_t close) const {
        int64_t level = 0;
        for (int64_t i = open + 1; i < close; ++i) {
            const Token& k = t[size_t(i)];
            if (level == 0 && k.kw("for")) return true;
            if (k.opens()) ++level;
            if (k.closes()) --level;
        }
        return false;
    }

    bool holds_return(const Span& e) const {
        int64_t level = 0;
        for (int64_t i = e.from; i < e.to; ++i) {
            const Token& k = t[size_t(i)];
            if (level == 0 && k.kw("return")) return true;
            if (k.opens()) ++level;
            if (k.closes()) --level;
        }
        return false;
    }

    std::vector<Span> elements(int64_t open, int64_t close) const {
        bool c = comp(open, close);
        std::vector<Span> els;
        int64_t start = open + 1, level = 0;
        for (int64_t i = open + 1; i < close; ++i) {
            const Token& k = t[size_t(i)];
            if (level == 0) {
                if (c && k.kw("for")) {
                    // `par` belongs to its `for`: the part starts with both.
                    int64_t at = i > start && t[size_t(i - 1)].kw("par") ? i - 1 : i;
                    if (at > start) els.push_back(Span{start, at});
                    start = at;
                } else if (!c && k.sym(",")) {
                    els.push_back(Span{start, i});
                    start = i + 1;
                }
            }
            if (k.opens()) ++level;
            if (k.closes()) --level;
        }
        if (close > start) els.push_back(Span{start, close});
        return els;
    }

    std::vector<Group> groups(int64_t base, int64_t from, int64_t to) const {
        std::vector<Group> out;
        int64_t level = 0, opener = -1;
        for (int64_t i = from; i < to; ++i) {
            const Token& k = t[size_t(i)];
            if (k.opens()) {
                if (level == 0) opener = i;
                ++level;
            } else if (k.closes()) {
                if (level == 0) continue;
                --level;
                if (level != 0 || i <= opener + 1 || !is_list(base, opener)) continue;
                std::vector<Span> els = elements(opener, i);
                bool group = els.size() > 1;
                for (size_t e = 0; !group && e < els.size(); ++e)
                    group = !groups(base, els[e].from, els[e].to).empty();
                if (group) out.push_back(Group{opener, i, list_len(t, opener, i)});
            }
        }
        return out;
    }

    std::vector<int64_t> chain_dots(int64_t from, int64_t to) const {
        std::vector<int64_t> dots;
        int64_t level = 0;
        for (int64_t i = from; i < to; ++i) {
            const Token& k = t[size_t(i)];
            if (level == 0 && !dots.empty() && !k.sym(".") && !k.sym("?") && k.kind != WORD && !k.opens() &&
                !k.closes())
                return {};
            if (k.opens()) ++level;
            if (k.closes()) --level;
            if (level == 0 && k.sym(".") && i > from && i + 2 < to && t[size_t(i + 1)].kind == WORD &&
                t[size_t(i + 2)].sym("("))
                dots.push_back(i);
        }
        return dots;
    }

    int64_t prec(int64_t from, int64_t i) const {
        const Token& k = t[size_t(i)];
        if (k.kw("or")) return 1;
        if (k.kw("and")) return 2;
        if (k.kind != SYM) return 0;
        if (k.text == "==" || k.text == "!=" || k.text == "<=" || k.text == ">=") return 3;
        bool infix = i > from && t[size_t(i - 1)].ends_operand();
        if (!infix) return 0;
        if (k.text == "+" || k.text == "-") return 4;
        if (k.text == "*" || k.text == "/" || k.text == "%") return 5;
        return 0;
    }

    static void add(Lines& out, Lines more) {
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }

    Lines lists(int64_t from, int64_t to, int64_t depth, const std::string& one) {
        std::vector<Group> gs = groups(from, from, to);
        gs.erase(std::remove_if(gs.begin(), gs.end(), [&](const Group& g) { return g.open < kept_until; }), gs.end());
        if (gs.empty()) return {one};
        Group g = gs.front();
        for (const auto& c : gs)
            if (c.len > g.len) g = c;
        while (true) {
            std::vector<Span> els = elements(g.open, g.close);
            if (els.empty()) break;
            Span last = els.back();
            std::optional<Group> inner;
            for (const auto& c : groups(from, last.from, last.to))
                if (c.close + 1 == last.to) {
                    inner = c;
                    break;
                }
            if (!inner) break;
            std::string head = indent(depth) + flat_range(t, from, inner->open + 1);
            if (inner->len * 2 < g.len || too_wide(head)) break;
            g = *inner;
        }
        Lines out{indent(depth) + flat_range(t, from, g.open + 1)};
        bool c = comp(g.open, g.close);
        std::vector<Span> els = elements(g.open, g.close);
        for (const auto& e : els) {
            Lines ls = layout(e.from, e.to, depth + 1);
            // The last element ending in `else return E(...)` takes no
            // trailing comma; the others need theirs to part the elements.
            if (!c && !(&e == &els.back() && holds_return(e))) ls.back() += ",";
            add(out, std::move(ls));
        }
        out.push_back(indent(depth) + flat_range(t, g.close, to));
        return out;
    }

    Lines operators(int64_t from, int64_t to, int64_t depth) {
        std::vector<std::pair<int64_t, int64_t>> points;
        int64_t level = 0;
        for (int64_t i = from; i < to; ++i) {
            const Token& k = t[size_t(i)];
            if (level == 0) {
                // A closure's body, and an `if c then a else b` value, stay on
                // one line (`then` comes as a word).
                if (k.sym("|") || (k.kind != SYM && k.text == "then")) return {};
                int64_t p = prec(from, i);
                if (p > 0) points.emplace_back(i, p);
            }
            if (k.opens()) ++level;
            if (k.closes()) --level;
        }
        if (points.empty()) return {};
        int64_t lowest = points.front().second;
        for (auto& p : points) lowest = std::min(lowest, p.second);
        std::vector<int64_t> cuts;
        for (auto& p : points)
            if (p.second == lowest && p.first != from && p.first != to - 1) cuts.push_back(p.first);
        if (cuts.empty()) return {};
        Lines out;
        int64_t start = from;
        bool first = true;
        for (int64_t cut : cuts) {
            int64_t end = t[size_t(cut)].sym("-") ? cut + 1 : cut;
            add(out, layout(start, end, first ? depth : depth + 1));
            first = false;
            start = end;
        }
        add(out, layout(start, to, depth + 1));
        return out;
    }

    Lines layout(int64_t from, int64_t to, int64_t depth) {
        std::string one = indent(depth) + flat_range(t, from, to);
        if (!too_wide(one) || nest >= NEST_LIMIT) return {one};
        auto key = std::make_tuple(from, to, depth);
        if (auto found = memo.find(key); found != memo.end()) return found->second;
        ++nest;
        Lines result;
        std::vector<int64_t> dots = chain_dots(from, to);
        if (dots.size() >= 2) {
            result = layout(from, dots[0], depth);
            for (size_t k = 0; k < dots.size(); ++k)
                add(result, layout(dots[k], k + 1 < dots.size() ? dots[k + 1] : to, depth + 1));
        } else {
            result = lists(from, to, depth, one);
            if (std::any_of(result.begin(), result.end(), too_wide)) {
                Lines split = operators(from, to, depth);
                if (!split.empty()) result = std::move(split);
            }
        }
        --nest;
        memo.emplace(key, result);
        return result;
    }
};

}  // namespace

// Where the pattern of an arm with alternatives ends (its `=>`), or 0.
static int64_t or_arm_arrow(const Toks& toks) {
    int64_t level = 0;
    bool bar = false;
    for (int64_t i = 0; i < static_cast<int64_t>(toks.size()); ++i) {
        const Token& k = toks[size_t(i)];
        if (level == 0 && k.sym("|")) bar = true;
        if (level == 0 && k.sym("=>")) return bar ? i : 0;
        if (k.opens()) ++level;
        if (k.closes()) --level;
    }
    return 0;
}

std::vector<std::string> layout(const Toks& toks, int64_t depth) {
    Layouter l{toks, {}, 0, or_arm_arrow(toks)};
    return l.layout(0, static_cast<int64_t>(toks.size()), depth);
}

std::vector<int64_t> chain_dots(const Toks& toks) {
    return Layouter{toks, {}, 0}.chain_dots(0, static_cast<int64_t>(toks.size()));
}

std::vector<Group> groups(const Toks& toks, int64_t from, int64_t to) {
    return Layouter{toks, {}, 0}.groups(0, from, to);
}

std::vector<Span> elements(const Toks& toks, int64_t open, int64_t close) {
    return Layouter{toks, {}, 0}.elements(open, close);
}

bool comprehension(const Toks& toks, int64_t open, int64_t close) {
    return Layouter{toks, {}, 0}.comp(open, close);
}

}  // namespace zyl::fmt
