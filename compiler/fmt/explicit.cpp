// Bare member names inside methods (outside a `par for`) written as
// explicit `self.` accesses, and a bare field passed alone to its struct's
// constructor as a named initialiser. The rewritten text must lex, parse
// and leave nothing bare.
#include <algorithm>
#include <map>
#include <set>

#include "fmt/fmt.hpp"
#include "host/text.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/rewrite/rewrite_self.hpp"

namespace zyl::fmt {

namespace {

bool name_char(char32_t c) { return c == U'_' || text::is_ascii_digit(c) || text::is_alpha(c); }
bool gap_char(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n'; }

// The lines of every `par for` statement: a body naming the receiver's
// fields bare runs in chunks, where `self.f` would keep it in order.
std::set<int64_t> par_for_lines(const std::vector<char32_t>& cs, const std::vector<int64_t>& starts) {
    std::set<int64_t> out;
    int64_t lines = static_cast<int64_t>(starts.size());
    // Gives a 1-based line's indentation in characters, a tab counting as one, and the rest of the
    // line without its "\n"; a "\r" stays.
    auto row = [&](int64_t ln) {
        int64_t from = starts[size_t(ln - 1)];
        int64_t to = ln < lines ? starts[size_t(ln)] - 1 : static_cast<int64_t>(cs.size());
        int64_t at = from;
        while (at < to && (cs[size_t(at)] == U' ' || cs[size_t(at)] == U'\t')) ++at;
        return std::pair<int64_t, std::u32string>{at - from, std::u32string(cs.begin() + at, cs.begin() + to)};
    };
    for (int64_t ln = 1; ln <= lines; ++ln) {
        auto [depth, rest] = row(ln);
        if (rest.rfind(U"par for ", 0) != 0) continue;
        out.insert(ln);
        while (ln < lines) {
            auto [d, r] = row(ln + 1);
            // Blank lines have no depth of their own and don't end the body.
            bool blank = r.empty() || r == U"\r";
            if (!blank && d <= depth) break;
            // This moves the outer loop on as well, so a nested `par for` is taken with the outer
            // body and not scanned again.
            out.insert(++ln);
        }
    }
    return out;
}

}  // namespace

Formatted self_failed(const std::string& why) {
    Formatted f;
    f.outcome = Outcome::Unsafe;
    f.why = why;
    return f;
}

std::optional<std::string> site_prefix(const std::vector<char32_t>& cs, int64_t at,
                                       const std::vector<ast::StructDecl>& structs) {
    // Returns "self.", or "name: self." for a field passed alone to its struct, or nothing when
    // the member has to stay bare. `at` is an index of characters, not bytes.
    int64_t n = static_cast<int64_t>(cs.size());
    int64_t end = at;
    while (end < n && name_char(cs[size_t(end)])) ++end;
    std::u32string member(cs.begin() + at, cs.begin() + end);
    int64_t before = at - 1;
    while (before >= 0 && gap_char(cs[size_t(before)])) --before;
    int64_t after = end;
    while (after < n && gap_char(cs[size_t(after)])) ++after;
    // The member must be a whole argument: in `f(a, b + 1)` a is alone and b isn't. Gaps include
    // line feeds, so an argument on its own line counts too.
    bool alone = before >= 0 && (cs[size_t(before)] == U'(' || cs[size_t(before)] == U',') && after < n &&
                 (cs[size_t(after)] == U')' || cs[size_t(after)] == U',');
    if (!alone) return "self.";
    int64_t count = 0;
    int64_t open = -1;
    // Walks back to the bracket that encloses the member, `count` being the closed pairs still to
    // be skipped. In `P(f(1), x)`, from the comma before x, the ")" makes it 1, the "(" of f makes
    // it 0, and the next "(" is the one. An enclosing "[" means a list element, which takes the
    // plain prefix.
    for (int64_t k = before; k >= 0; --k) {
        char32_t c = cs[size_t(k)];
        if (c == U')' || c == U']') {
            ++count;
        } else if (c == U'(' || c == U'[') {
            if (count == 0) {
                if (c == U'[') return "self.";
                open = k;
                break;
            }
            --count;
        }
    }
    if (open < 0) return "self.";
    int64_t callee_start = open;
    while (callee_start > 0 && name_char(cs[size_t(callee_start - 1)])) --callee_start;
    // Without a name before the "(", or with one that has no capital, this is grouping or an
    // ordinary call, and the plain prefix will do.
    if (callee_start == open || !text::is_upper(cs[size_t(callee_start)])) return "self.";
    std::string callee = text::from_chars(cs, size_t(callee_start), size_t(open));
    std::string name = text::from_chars(std::vector<char32_t>(member.begin(), member.end()));
    for (const auto& s : structs) {
        if (s.name != callee) continue;
        // `Point(x)` becomes `Point(x: self.x)`; a struct without a field of that name gets the
        // plain prefix.
        for (const auto& f : s.fields)
            if (f.name == name) return name + ": self.";
        return "self.";
    }
    // An upper-case callee that is no struct (an enum variant, say) can't
    // be told apart safely.
    return std::nullopt;
}

Inserted insert_self(const std::string& source, const std::vector<ast::Pos>& sites,
                     const std::vector<ast::StructDecl>& structs) {
    std::vector<char32_t> cs = text::chars(source);
    std::vector<int64_t> starts{0};
    for (size_t i = 0; i < cs.size(); ++i)
        if (cs[i] == U'\n') starts.push_back(static_cast<int64_t>(i) + 1);
    // The sites of a line in ascending column, each held once: a site listed twice mustn't get two
    // prefixes.
    std::map<int64_t, std::set<int64_t>> by_line;
    std::set<int64_t> par = par_for_lines(cs, starts);
    Inserted out;
    for (const auto& p : sites) {
        if (par.count(p.line))
            ++out.left;
        else
            by_line[p.line].insert(p.col);
    }
    std::vector<char32_t> built;
    built.reserve(cs.size() + sites.size() * 6);
    int64_t lines = static_cast<int64_t>(starts.size());
    for (int64_t ln = 1; ln <= lines; ++ln) {
        int64_t from = starts[size_t(ln - 1)];
        int64_t to = ln < lines ? starts[size_t(ln)] - 1 : static_cast<int64_t>(cs.size());
        auto found = by_line.find(ln);
        int64_t cut = from;
        if (found != by_line.end()) {
            for (int64_t col : found->second) {
                int64_t at = from + col - 1;
                if (at < cut || at > to) continue;
                // `cut` is the start of the text not yet copied. It is set to the member's own
                // start below, so the member goes out with the next piece: `x + y` with sites at
                // columns 1 and 5 gives `self.x + self.y`.
                built.insert(built.end(), cs.begin() + cut, cs.begin() + at);
                if (auto prefix = site_prefix(cs, at, structs)) {
                    std::vector<char32_t> p = text::chars(*prefix);
                    built.insert(built.end(), p.begin(), p.end());
                } else {
                    ++out.left;
                }
                cut = at;
            }
        }
        built.insert(built.end(), cs.begin() + cut, cs.begin() + to);
        // The last line has no "\n" of its own; adding one would change the end of the text.
        if (ln < lines) built.push_back(U'\n');
    }
    out.text = text::from_chars(built);
    return out;
}

Formatted explicit_self_parsed(const std::string& source, ast::Program prog) {
    // Copied before `prog` is moved into the rewrite, because `insert_self` needs the structs
    // afterwards.
    std::vector<ast::StructDecl> structs = prog.structs;
    syntax::SelfRewrite first = syntax::rewrite_self(std::move(prog));
    if (first.made_explicit.empty()) {
        Formatted f;
        f.text = source;
        return f;
    }
    Inserted ins = insert_self(source, first.made_explicit, structs);
    syntax::Lexed lexed = syntax::lex(ins.text);
    std::vector<syntax::Diag> diags = lexed.diags;
    std::optional<syntax::Parsed> parsed;
    if (diags.empty()) {
        parsed.emplace(syntax::parse_tokens(std::move(lexed.tokens)));
        diags = parsed->diags;
    }
    if (!diags.empty()) return self_failed("writing `self.` broke the file: " + diags.front().rule);
    syntax::SelfRewrite again = syntax::rewrite_self(std::move(parsed->prog));
    // `left` counts the members left bare on purpose, in a `par for` or under an unknown callee.
    // With one of those, a second bare member refuses the text.
    if (static_cast<int64_t>(again.made_explicit.size()) > ins.left)
        return self_failed("a bare member is still bare after writing `self.`");
    Formatted f;
    f.text = std::move(ins.text);
    return f;
}

}  // namespace zyl::fmt
