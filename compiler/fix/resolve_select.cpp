// Go's braced `select { case v := <-ch: ... default: ... }` as the arms of a
// `select` block: each `case` line an arm's head, its lines one level in.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

namespace {

// Only a bare ASCII name passes: `c.ch`, `v, ok`, `chs[0]` and an empty string all fail, and
// `arm_head` gives none for a receive on them.
bool plain_word(const std::string& w) {
    if (w.empty() || text::is_ascii_digit(w[0])) return false;
    for (char c : w)
        if (!(c == '_' || text::is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// The arm's head in this language, or none.
std::optional<std::string> arm_head(const std::string& t) {
    if (t == "default:") return "after 0 =>";
    // The prefix test comes first, so `t` has at least five characters by the time `back()` reads
    // it.
    if (t.compare(0, 5, "case ") != 0 || t.back() != ':') return std::nullopt;
    std::string op = text::trim(t.substr(5, t.size() - 6));
    // Receive is tried before send because `v := <- ch` holds both patterns. `case v := <-ch:`
    // becomes `v := ch.recv() =>`, while a bare `<-ch` matches neither and gives none.
    if (size_t at = op.find(" := <-"); at != std::string::npos) {
        std::string v = text::trim(op.substr(0, at)), ch = text::trim(op.substr(at + 6));
        if (plain_word(v) && plain_word(ch)) return v + " := " + ch + ".recv() =>";
        return std::nullopt;
    }
    if (size_t at = op.find(" <- "); at != std::string::npos) {
        std::string ch = text::trim(op.substr(0, at)), x = text::trim(op.substr(at + 4));
        if (plain_word(ch) && !x.empty()) return ch + ".send(" + x + ") =>";
    }
    return std::nullopt;
}

// Depth in levels: a tab or four spaces each.
int64_t levels(const Line& l) {
    // Two tabs give 2 and six spaces give 1, since a remainder under four spaces is dropped.
    int64_t spaces = 0, tabs = 0;
    for (char32_t c : l) {
        if (c == U'\t') ++tabs;
        else if (c == U' ') ++spaces;
        else break;
    }
    return tabs + spaces / 4;
}

// The braces of a line outside its strings.
int64_t brace_change(const Line& l) {
    int64_t d = 0;
    bool quoted = false;
    for (size_t k = 0; k < l.size(); ++k) {
        if (quoted) {
            // The escaped character is stepped over, so an escaped quote does not end the string.
            if (l[k] == U'\\') ++k;
            else if (l[k] == U'"') quoted = false;
        } else if (l[k] == U'"') quoted = true;
        else if (l[k] == U'{') ++d;
        else if (l[k] == U'}') --d;
    }
    return d;
}

}  // namespace

std::optional<Edit> resolve_go_select(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t indent = lead_spaces(line);
    if (indent < (int64_t)line.size() && line[size_t(indent)] == U'\t') return std::nullopt;
    if (text::trim(text_of(line, 0, (int64_t)line.size())) != "select {") return std::nullopt;
    std::string pad(size_t(indent), ' ');
    std::string out = pad + "select";
    // `depth` starts at 1 for the select's own brace. `e.pos.line` counts from 1, so as an index
    // it is already the line below.
    int64_t count = static_cast<int64_t>(lines.size()), depth = 1, head_level = -1, k = e.pos.line;
    bool arms = false;
    for (; k < count; ++k) {
        const Line& l = lines[size_t(k)];
        std::string t = text::trim(text_of(l, 0, (int64_t)l.size()));
        depth += brace_change(l);
        if (depth == 0) {
            if (t != "}") return std::nullopt;
            break;
        }
        if (t.empty()) {
            out += "\n";
            continue;
        }
        // At depth 2 or more a `case` belongs to a nested block and is copied as work.
        if (depth == 1 && (t == "default:" || t.compare(0, 5, "case ") == 0)) {
            auto h = arm_head(t);
            if (!h) return std::nullopt;
            head_level = levels(l);
            out += "\n" + pad + "    " + *h;
            arms = true;
            continue;
        }
        // Work one level below its head gets 8 spaces after `pad`, and each further level 4 more:
        // a head at one tab with work at three tabs gives `deeper` 1, so 12 spaces.
        int64_t deeper = levels(l) - head_level - 1;
        if (head_level < 0 || deeper < 0 || text::contains(t, "#")) return std::nullopt;
        out += "\n" + pad + std::string(size_t(8 + 4 * deeper), ' ') + t;
    }
    // Either the lines ran out with the brace still open, or the block held no arm.
    if (k >= count || !arms) return std::nullopt;
    return exact(ast::Pos{e.pos.line, 1}, ast::Pos{k + 1, (int64_t)lines[size_t(k)].size() + 1}, out);
}

}  // namespace zyl::fix
