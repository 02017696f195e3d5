/*
 * Finds the primitive that an instruction's name picks: the name is split at its first colon and
 * the part before it is looked up in a map built once from PRIM_ROWS. Compile-time checks hold the
 * rows to the rules this lookup relies on.
 */
#include "mir/ir/prims.hpp"

#include <unordered_map>

namespace zyl::mir {

namespace {

constexpr bool prim_rows_agree() {
    for (size_t k = 0; k < PRIM_COUNT; ++k) {
        const PrimInfo& r = detail::PRIM_ROWS[k];
        // A text with a colon could never be found, since prim_of cuts the name at its first
        // colon.
        if (r.text.empty() || r.text.find(':') != std::string_view::npos) return false;
        if (r.max >= 0 && r.max < r.min) return false;
        for (size_t j = 0; j < k; ++j)
            if (detail::PRIM_ROWS[j].text == r.text) return false;  // one row per name
    }
    return prim_info(Prim::Invalid).text.empty();
}

static_assert(sizeof(detail::PRIM_ROWS) / sizeof(detail::PRIM_ROWS[0]) == PRIM_COUNT + 1, "one row per primitive");
static_assert(prim_rows_agree(), "prims.def: a row breaks a rule of the table");

}  // namespace

Prim prim_by_text(std::string_view text) {
    static const std::unordered_map<std::string_view, Prim> BY_TEXT = [] {
        std::unordered_map<std::string_view, Prim> m;
        for (size_t k = 0; k < PRIM_COUNT; ++k) m.emplace(detail::PRIM_ROWS[k].text, Prim(k));
        return m;
    }();
    auto it = BY_TEXT.find(text);
    return it == BY_TEXT.end() ? Prim::Invalid : it->second;
}

std::string prim_symbol(std::string_view name) {
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(colon + 1));
}

Prim prim_of(std::string_view name) {
    size_t colon = name.find(':');
    Prim p = prim_by_text(name.substr(0, colon));
    // The colon must be there exactly when the row carries a symbol. Invalid's row carries none,
    // so an unknown text gives Invalid with or without a colon.
    return prim_info(p).sym == (colon != std::string_view::npos) ? p : Prim::Invalid;
}

}  // namespace zyl::mir
