// A one-character string written as a character literal, and a range used
// as a list written as a comprehension.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

std::optional<Edit> resolve_char_literal(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& src = lines[e.pos.line - 1];
    int64_t n = static_cast<int64_t>(src.size());
    int64_t i = e.pos.col - 1;
    if (i < 0 || i + 2 >= n || src[i] != U'"') return std::nullopt;
    char32_t c = src[i + 1];
    std::string body;
    int64_t close = 0;
    if (c == U'\\') {
        if (i + 3 >= n) return std::nullopt;
        char32_t x = src[i + 2];
        if (x != U'n' && x != U't' && x != U'\\') return std::nullopt;
        body = text_of(src, i + 1, i + 3);
        close = i + 3;
    } else {
        if (c == U'"' || c == U'\'' || c == U'{' || c == U'}') return std::nullopt;
        body = text_of(src, i + 1, i + 2);
        close = i + 2;
    }
    if (src[close] != U'"') return std::nullopt;
    return placed(e, i, close + 1, "'" + body + "'");
}

std::optional<Edit> resolve_range_list(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& src = lines[e.pos.line - 1];
    int64_t i = e.pos.col - 1;
    std::string method = e.anchor ? *e.anchor : "to_list";
    std::string call = method + "()";
    if (!starts_at(src, i, call)) return std::nullopt;
    if (i < 3 || src[i - 1] != U'.' || src[i - 2] != U')') return std::nullopt;
    int64_t open = -1, depth = 0;
    for (int64_t k = i - 2; k >= 0; --k) {
        char32_t c = src[k];
        if (c == U'"' || c == U'\'') return std::nullopt;
        if (c == U')') ++depth;
        if (c == U'(' && --depth == 0) {
            open = k;
            break;
        }
    }
    if (open < 0) return std::nullopt;
    std::string range = trim_text(src, open + 1, i - 2);
    if (!text::contains(range, "..")) return std::nullopt;
    bool to_list = method == "to_list";
    std::string whole = text::from_chars(src);
    std::string var;
    for (const char* cand : {"i", "k", "n", "x"}) {
        if (!uses_word(to_list ? range : whole, cand)) {
            var = cand;
            break;
        }
    }
    if (var.empty()) return std::nullopt;
    std::string t = "[" + var + " for " + var + " in " + range + "]";
    if (!to_list) t += ".reversed()";
    return placed(e, open, i + text::char_count(call), t);
}

}  // namespace zyl::fix
