/*
 * Maps an edit's one-based line and column to flat character indexes, rebuilds the text as code
 * points joined by newlines, and puts the edit's text in place of the span. A position outside the
 * text or a reversed span gives no result, never a partly edited text.
 */
#pragma once
// Applying one settled edit to a text, so resolver cases read as before/after.
#include <optional>
#include <string>

#include "fix/fix.hpp"
#include "host/text.hpp"

namespace diagtest {

inline std::optional<std::string> apply(const std::string& src, const zyl::fix::Edit& e) {
    using namespace zyl;
    fix::Lines lines = fix::split_lines(src);
    auto offset = [&](ast::Pos p) -> std::optional<size_t> {
        if (p.line < 1 || p.line > static_cast<int64_t>(lines.size())) return std::nullopt;
        // A column one past the last character passes, so an edit can append to a line.
        if (p.col < 1 || p.col - 1 > static_cast<int64_t>(lines[p.line - 1].size())) return std::nullopt;
        size_t at = 0;
        // The extra one counts the newline after each earlier line.
        for (int64_t n = 1; n < p.line; ++n) at += lines[n - 1].size() + 1;
        return at + static_cast<size_t>(p.col - 1);
    };
    auto a = offset(e.pos), b = offset(e.end);
    if (!a || !b || *b < *a) return std::nullopt;
    std::vector<char32_t> all;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (n) all.push_back(U'\n');
        all.insert(all.end(), lines[n].begin(), lines[n].end());
    }
    return text::from_chars(all, 0, *a) + e.text + text::from_chars(all, *b, all.size());
}

}  // namespace diagtest
