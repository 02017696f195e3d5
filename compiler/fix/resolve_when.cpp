// Kotlin's `when`: with no subject, its arms `cond -> stmt` are tried in
// order and the first that holds runs, as an `if`/`elif`/`else` chain does;
// `when (x)` over literal values, ending in `else`, is a `match x`. An arm's
// work is the rest of its line or a braced block below it; arms laid out
// without braces, indented below the `when`, take the rest of the line only.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

namespace {

// The index of the arm's top-level `->`, outside strings and brackets.
std::optional<int64_t> arm_arrow(const Line& l, int64_t from, int64_t to) {
    int64_t depth = 0;
    for (int64_t k = from; k + 1 < to; ++k) {
        char32_t c = l[size_t(k)];
        if (c == U'"') {
            k = skip_quoted(l, k) - 1;
            continue;
        }
        if (c == U'(' || c == U'[' || c == U'{') ++depth;
        if (c == U')' || c == U']' || c == U'}') --depth;
        if (depth == 0 && c == U'-' && l[size_t(k + 1)] == U'>') return k;
    }
    return std::nullopt;
}

// A literal a `match` arm can test: a whole number, a plain string, a character, a bool.
bool literal_value(const std::string& v) {
    if (v == "true" || v == "false") return true;
    Line cs = text::chars(v);
    if (cs.empty()) return false;
    size_t k = cs[0] == U'-' ? 1 : 0;
    bool digits = k < cs.size();
    for (size_t j = k; j < cs.size(); ++j) digits = digits && text::is_ascii_digit(cs[j]);
    if (digits) return true;
    if (cs.size() >= 2 && (cs.front() == U'"' || cs.front() == U'\'') && cs.back() == cs.front()) {
        for (size_t j = 1; j + 1 < cs.size(); ++j)
            if (cs[j] == cs.front() || cs[j] == U'{' || cs[j] == U'\\') return false;
        return true;
    }
    return false;
}

}  // namespace

std::optional<Edit> resolve_when(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t indent = e.pos.col - 1, end = code_end(line), count = static_cast<int64_t>(lines.size());
    if (lead_spaces(line) != indent || !starts_at(line, indent, "when") || end < indent + 4 ||
        end != static_cast<int64_t>(line.size()))
        return std::nullopt;
    // Written as this language lays out a block: the arms indented below,
    // with no braces, up to the first line that is not.
    bool laid_out = line[size_t(end - 1)] != U'{';
    std::string head = trim_text(line, indent + 4, laid_out ? end : end - 1), subject;
    if (!head.empty()) {
        Line h = text::chars(head);
        auto close = h[0] == U'(' ? skip_brackets(h, 0) : std::nullopt;
        if (!close || *close != static_cast<int64_t>(h.size())) return std::nullopt;
        subject = text::trim(text::from_chars(h, 1, h.size() - 1));
        if (subject.empty()) return std::nullopt;
    }
    std::string pad(size_t(indent), ' '), inner = pad + "    ", out;
    int64_t arm = indent + 4, k = e.pos.line, arms = 0;
    bool has_else = false;
    int64_t last = e.pos.line - 1;  // the last line the arms fill
    for (;; ++k) {
        if (k >= count && laid_out) break;
        if (k >= count) return std::nullopt;
        const Line& l = lines[size_t(k)];
        if (is_blank(l)) continue;
        int64_t s = lead_spaces(l), le = code_end(l);
        if (laid_out && s <= indent) break;
        last = k;
        if (!laid_out && s == indent && le == s + 1 && l[size_t(s)] == U'}' && le == static_cast<int64_t>(l.size())) break;
        if (s != arm || has_else || le != static_cast<int64_t>(l.size())) return std::nullopt;
        auto arrow = arm_arrow(l, s, le);
        if (!arrow) return std::nullopt;
        std::string cond = trim_text(l, s, *arrow), work = trim_text(l, *arrow + 2, le);
        if (cond.empty() || work.empty()) return std::nullopt;
        std::string header;
        if (cond == "else") {
            has_else = true;
            header = subject.empty() ? "else" : "_ =>";
        } else if (subject.empty()) {
            header = (arms == 0 ? "if " : "elif ") + cond;
        } else {
            std::vector<std::string> alts;
            for (const auto& v : text::split(cond, ",")) {
                std::string t = text::trim(v);
                if (!literal_value(t)) return std::nullopt;
                alts.push_back(t);
            }
            header = text::join(alts, " | ") + " =>";
        }
        out += (out.empty() ? "" : "\n") + (subject.empty() ? pad : inner) + header;
        ++arms;
        if (work != "{") {
            out += "\n" + inner + (subject.empty() ? "" : "    ") + work;
            continue;
        }
        if (laid_out) return std::nullopt;
        // A braced block: its lines up to the `}` on the arm's depth.
        bool closed = false;
        for (++k; k < count; ++k) {
            const Line& b = lines[size_t(k)];
            if (is_blank(b)) {
                out += "\n";
                continue;
            }
            int64_t bs = lead_spaces(b), be = code_end(b);
            if (bs == arm && be == bs + 1 && b[size_t(bs)] == U'}') {
                closed = true;
                break;
            }
            if (bs < arm + 4) return std::nullopt;
            // The block sits two levels below the `when`: under `if` one, under a `match` arm two.
            std::string t = text_of(b, subject.empty() ? 4 : 0, static_cast<int64_t>(b.size()));
            out += "\n" + t;
        }
        if (!closed) return std::nullopt;
    }
    if (arms == 0 || (!subject.empty() && !has_else)) return std::nullopt;
    if (!subject.empty()) out = pad + "match " + subject + "\n" + out;
    if (laid_out) k = last;
    return exact(ast::Pos{e.pos.line, 1}, ast::Pos{k + 1, static_cast<int64_t>(lines[size_t(k)].size()) + 1}, out);
}

}  // namespace zyl::fix
