#pragma once
// Resolver cases: source lines, an edit placed at the first occurrence of a
// needle on its line, and the whole text after the settled edit (or none).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fix/fix.hpp"
#include "host/text.hpp"

namespace fixcase {

using namespace zyl;

struct Case {
    std::vector<std::string> src;
    std::string at;  // the edit sits where this first stands on line `line`; "" is column 1
    std::optional<std::string> want;
    std::optional<std::string> anchor = std::nullopt;
    std::string text = "";
    int64_t line = 1;
};

inline int64_t col_of(const std::string& line, const std::string& needle) {
    if (needle.empty()) return 1;
    size_t at = line.find(needle);
    EXPECT_NE(at, std::string::npos) << needle << " not in " << line;
    return text::char_count(line.substr(0, at)) + 1;
}

// Settles the edit through the kind dispatch and applies it to the text.
inline std::optional<std::string> settle(const std::vector<std::string>& src, const fix::Edit& e) {
    std::string whole = text::join(src, "\n");
    fix::Lines lines = fix::split_lines(whole);
    auto r = fix::resolve(e, lines);
    if (!r) return std::nullopt;
    EXPECT_EQ(r->kind, "exact");
    EXPECT_FALSE(r->anchor.has_value());
    auto offset = [&](ast::Pos p) {
        int64_t at = 0;
        for (int64_t k = 0; k + 1 < p.line; ++k) at += static_cast<int64_t>(lines[k].size()) + 1;
        return at + p.col - 1;
    };
    std::vector<char32_t> cs = text::chars(whole);
    int64_t from = offset(r->pos), to = offset(r->end);
    EXPECT_LE(from, to);
    EXPECT_LE(to, static_cast<int64_t>(cs.size()));
    std::vector<char32_t> repl = text::chars(r->text);
    cs.erase(cs.begin() + from, cs.begin() + to);
    cs.insert(cs.begin() + from, repl.begin(), repl.end());
    return text::from_chars(cs);
}

inline void run_cases(const std::string& kind, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Lines above the statement are left empty.
        std::vector<std::string> src(static_cast<size_t>(c.line - 1), "");
        src.insert(src.end(), c.src.begin(), c.src.end());
        fix::Edit e{ast::Pos{c.line, col_of(c.src[0], c.at)}, {}, c.anchor, kind, c.text};
        e.end = e.pos;
        auto got = settle(src, e);
        std::optional<std::string> want;
        if (c.want) want = std::string(static_cast<size_t>(c.line - 1), '\n') + *c.want;
        EXPECT_EQ(got, want) << kind << " on: " << text::join(c.src, " / ");
    }
}

inline std::string lines(const std::vector<std::string>& ls) { return text::join(ls, "\n"); }

}  // namespace fixcase
