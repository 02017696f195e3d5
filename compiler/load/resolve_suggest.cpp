// Close-name suggestions and the built-in standard module names.
#include <algorithm>

#include "host/text.hpp"
#include "load/resolve.hpp"

namespace zyl::load {

// The edit distance that counts swapping two neighbours as one edit
// (`aera` for `area`), as the checker's suggestions count it.
static int64_t distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    size_t n = b.size();
    std::vector<int64_t> before(n + 1), prev(n + 1), cur(n + 1);
    for (size_t j = 0; j <= n; ++j) before[j] = prev[j] = int64_t(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        cur.assign(n + 1, int64_t(i));
        for (size_t j = 1; j <= n; ++j) {
            int64_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                cur[j] = std::min(cur[j], before[j - 2] + 1);
        }
        before = prev;
        prev = cur;
    }
    return prev[n];
}

std::optional<std::string> suggest(const std::string& name, const std::vector<std::string>& known) {
    auto cs = text::chars(name);
    if (cs.size() < 3) return std::nullopt;
    int64_t limit = std::max<int64_t>(1, (int64_t(cs.size()) + 1) / 3);
    std::optional<std::string> best;
    int64_t best_d = 0;
    for (auto& k : known) {
        if (k == name) continue;
        int64_t d = distance(cs, text::chars(k));
        if (d > limit) continue;
        if (!best || d < best_d || (d == best_d && k < *best)) {
            best = k;
            best_d = d;
        }
    }
    return best;
}

const std::vector<std::string>& std_module_names() {
    static const std::vector<std::string> t{"compress", "env",   "fs",   "hash", "crypto", "hw",    "mem",
                                            "io",       "net",   "os",   "path", "proc",   "random", "regex",
                                            "tensor",   "task",  "time", "tz",   "ui"};
    return t;
}

}  // namespace zyl::load
