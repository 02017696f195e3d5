/*
 * Measures how far apart two names are with a row-by-row edit table, and picks the nearest known
 * name from it. Texts are split into code points first, so an accented letter stored as several
 * bytes can count as one edit.
 */
#include "host/near.hpp"

#include <algorithm>

#include "host/text.hpp"

namespace zyl::text {

int64_t edit_distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b, bool swaps) {
    size_t n = b.size();
    // Three rows: the one before the previous serves the swaps.
    std::vector<int64_t> before(n + 1), prev(n + 1), cur(n + 1);
    // Row 0: reaching the first j characters of b from nothing takes j insertions.
    for (size_t j = 0; j <= n; ++j) before[j] = prev[j] = int64_t(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = int64_t(i);
        for (size_t j = 1; j <= n; ++j) {
            int64_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            if (swaps && i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                cur[j] = std::min(cur[j], before[j - 2] + 1);
        }
        // Rotates the three rows without copying; cur receives the oldest one, which the next pass
        // overwrites. The finished row is therefore in prev, also when a is empty.
        std::swap(before, prev);
        std::swap(prev, cur);
    }
    return prev[n];
}

int64_t edit_distance(const std::string& a, const std::string& b, bool swaps) {
    return edit_distance(chars(a), chars(b), swaps);
}

std::optional<std::string> suggest(const std::string& name, const std::vector<std::string>& known) {
    std::vector<char32_t> x = chars(name);
    int64_t c = int64_t(x.size());
    if (c < 3) return std::nullopt;
    // Length 3 or 4 allows one edit, 5 to 7 two, 8 three.
    int64_t limit = (c + 1) / 3;
    std::optional<std::string> best;
    int64_t best_d = 0;
    for (const std::string& k : known) {
        if (k == name) continue;
        std::vector<char32_t> y = chars(k);
        // The distance is at least the difference of the lengths.
        int64_t gap = int64_t(y.size()) - c;
        if (gap > limit || -gap > limit) continue;
        int64_t d = edit_distance(x, y);
        if (d > limit) continue;
        // Ties go to the smaller text, so the order of `known` doesn't affect the answer.
        if (!best || d < best_d || (d == best_d && k < *best)) {
            best_d = d;
            best = k;
        }
    }
    return best;
}

}  // namespace zyl::text
