/*
 * Gives two trap kinds a kind of their own under certain rules, and finds the exponent of a power
 * of two.
 */
#include "codegen/traps.hpp"

#include "rules/rules.hpp"

namespace zyl::codegen {

std::optional<int64_t> stub_kind(const SiteList& sites, int64_t kind, int64_t site) {
    if (site < 0 || site >= int64_t(sites.list.size())) return std::nullopt;
    const std::string& rule = sites.list[size_t(site)].rule;
    if (kind == 0 && rule == rules::code(Rule::conc_atomic_5)) return 16;
    if (kind == 14 && rule == rules::code(Rule::std_unreachable)) return 17;
    return kind;
}

int64_t power_of_two(int64_t v) {
    // Stops at 62, as 2^63 doesn't fit int64_t; zero and negative values give -1.
    for (int64_t s = 0; s <= 62; ++s)
        if (v == int64_t(1) << s) return s;
    return -1;
}

}  // namespace zyl::codegen
