// Close-name suggestions and the built-in standard module names.
#include <algorithm>

#include "host/text.hpp"
#include "load/resolve.hpp"

namespace zyl::load {

static int64_t distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    std::vector<int64_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = int64_t(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int64_t diag = row[0];
        row[0] = int64_t(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            int64_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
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
