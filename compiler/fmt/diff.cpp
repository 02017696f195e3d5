// Unified differences of two texts. The common leading and trailing lines
// are set aside first; what is left is compared with the table of longest
// common subsequences while that stays small, and otherwise by walking the
// fewest edits, which costs memory by the square of the changes only.
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "fmt/cli.hpp"
#include "host/text.hpp"

namespace zyl::fmt {

namespace {

using Ids = std::vector<int32_t>;

// The kinds of the table walk, ties removing before inserting.
std::vector<char> table_walk(const Ids& a, const Ids& b) {
    // `t[i * w + j]` is the length of the longest common subsequence of `a` from i on and `b` from
    // j on. The extra row and column stay 0, so the reads at i + 1 and j + 1 need no bounds test.
    size_t n = a.size(), m = b.size(), w = m + 1;
    std::vector<int32_t> t((n + 1) * w, 0);
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            t[i * w + j] = a[i] == b[j] ? t[(i + 1) * w + j + 1] + 1 : std::max(t[(i + 1) * w + j], t[i * w + j + 1]);
    std::vector<char> kinds;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            kinds.push_back(' ');
            ++i, ++j;
        } else if (i < n && (j >= m || t[(i + 1) * w + j] >= t[i * w + j + 1])) {
            // On a tie the old line goes first: for [1, 2] against [2, 1] both neighbours hold 1,
            // so the kinds come out as '-', ' ', '+'.
            kinds.push_back('-');
            ++i;
        } else {
            kinds.push_back('+');
            ++j;
        }
    }
    return kinds;
}

// The fewest edits, forward, keeping each round's furthest reach for the
// way back; none past `limit` edits.
std::optional<std::vector<char>> fewest_edits(const Ids& a, const Ids& b, int64_t limit) {
    int64_t n = static_cast<int64_t>(a.size()), m = static_cast<int64_t>(b.size());
    // `v[d]` holds, for each diagonal k = x - y, the furthest old line x reached with d edits, at
    // index k + d. With a limit of 2000 all rounds together take at most 2001 * 2001 cells.
    std::vector<std::vector<int32_t>> v;
    auto reach = [&](int64_t d, int64_t k) -> int64_t { return v[size_t(d)][size_t(k + d)]; };
    int64_t found = -1;
    for (int64_t d = 0; d <= limit && found < 0; ++d) {
        v.emplace_back(size_t(2 * d + 1), 0);
        // One edit moves to a neighbouring diagonal, so round d visits every second k, those of
        // d's parity.
        for (int64_t k = -d; k <= d; k += 2) {
            int64_t x;
            // Coming from k + 1 inserts a line and leaves x alone; coming from k - 1 removes one
            // and adds 1 to x. The outermost diagonals have a single neighbour in round d - 1, so
            // k is tested before `reach` could be asked for a slot outside that row.
            if (d == 0)
                x = 0;
            else if (k == -d || (k != d && reach(d - 1, k - 1) < reach(d - 1, k + 1)))
                x = reach(d - 1, k + 1);
            else
                x = reach(d - 1, k - 1) + 1;
            int64_t y = x - k;
            while (x < n && y < m && a[size_t(x)] == b[size_t(y)]) ++x, ++y;
            v[size_t(d)][size_t(k + d)] = static_cast<int32_t>(x);
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) return std::nullopt;
    std::vector<char> back;
    int64_t x = n, y = m;
    for (int64_t d = found; d > 0; --d) {
        int64_t k = x - y;
        // This must be the same choice as in the forward pass, on the same stored rows, or the way
        // back would leave the path that was found.
        bool down = k == -d || (k != d && reach(d - 1, k - 1) < reach(d - 1, k + 1));
        int64_t pk = down ? k + 1 : k - 1;
        int64_t px = reach(d - 1, pk), py = px - pk;
        // The snake from the end of this edit to (x, y) is kept lines.
        int64_t mx = down ? px : px + 1;
        for (; x > mx; --x, --y) back.push_back(' ');
        back.push_back(down ? '+' : '-');
        x = px, y = py;
    }
    for (; x > 0; --x) back.push_back(' ');
    std::reverse(back.begin(), back.end());
    // Within each run of changes the removed lines come first.
    for (size_t s = 0; s < back.size();) {
        if (back[s] == ' ') {
            ++s;
            continue;
        }
        size_t e = s;
        while (e < back.size() && back[e] != ' ') ++e;
        // "+-+-" becomes "--++". The kinds carry no line numbers yet, so the order within a run
        // can change without altering the result.
        std::stable_partition(back.begin() + std::ptrdiff_t(s), back.begin() + std::ptrdiff_t(e),
                              [](char c) { return c == '-'; });
        s = e;
    }
    return back;
}

}  // namespace

Result<std::vector<Op>, std::string> edit_script(const std::vector<std::string>& a,
                                                 const std::vector<std::string>& b) {
    size_t n = a.size(), m = b.size();
    size_t p = 0;
    while (p < n && p < m && a[p] == b[p]) ++p;
    // The bounds leave out the prefix, so no line is counted twice: for [x] against [x, x] the
    // prefix takes one line, the suffix none, and one insertion is left.
    size_t s = 0;
    while (s < n - p && s < m - p && a[n - 1 - s] == b[m - 1 - s]) ++s;
    // The keys are views of the strings in `a` and `b`, which outlive the map.
    std::unordered_map<std::string_view, int32_t> ids;
    auto id_of = [&](const std::string& line) {
        // A line seen before keeps its first number, so equal lines get equal ids and both walks
        // compare integers.
        auto [at, fresh] = ids.emplace(line, static_cast<int32_t>(ids.size()));
        (void)fresh;
        return at->second;
    };
    Ids x, y;
    for (size_t i = p; i < n - s; ++i) x.push_back(id_of(a[i]));
    for (size_t j = p; j < m - s; ++j) y.push_back(id_of(b[j]));
    std::vector<char> kinds(p, ' ');
    int64_t cells = (static_cast<int64_t>(x.size()) + 1) * (static_cast<int64_t>(y.size()) + 1);
    std::vector<char> middle;
    if (cells <= TABLE_CELLS) {
        middle = table_walk(x, y);
    } else {
        auto found = fewest_edits(x, y, MAX_CHANGES);
        if (!found) return err("more than " + std::to_string(MAX_CHANGES) + " lines differ");
        middle = std::move(*found);
    }
    kinds.insert(kinds.end(), middle.begin(), middle.end());
    kinds.insert(kinds.end(), s, ' ');
    std::vector<Op> ops;
    ops.reserve(kinds.size());
    int64_t i = 0, j = 0;
    for (char k : kinds) {
        // i and j name the next line on each side, even on the side the op doesn't touch; the hunk
        // headers in `diff` read them from a hunk's first op.
        ops.push_back(Op{k, i, j});
        if (k != '+') ++i;
        if (k != '-') ++j;
    }
    return ops;
}

Result<std::string, std::string> diff(const std::string& path, const std::string& old_text,
                                      const std::string& new_text) {
    std::vector<std::string> a = text::lines(old_text), b = text::lines(new_text);
    bool old_nl = !old_text.empty() && old_text.back() == '\n';
    bool new_nl = !new_text.empty() && new_text.back() == '\n';
    if (a == b && old_nl == new_nl) return std::string();
    auto script = edit_script(a, b);
    if (!script) return err(script.error());
    const std::vector<Op>& ops = *script;
    std::vector<std::string> out{"--- " + path, "+++ " + path + " (formatted)"};
    std::vector<int64_t> changes;
    for (size_t c = 0; c < ops.size(); ++c)
        if (ops[c].kind != ' ') changes.push_back(static_cast<int64_t>(c));
    // The line lists are equal here, yet the check above didn't return, so the final newline is
    // what differs.
    if (changes.empty()) {
        out.push_back("\\ the files differ only in the final newline");
        return text::join(out, "\n") + "\n";
    }
    int64_t total = static_cast<int64_t>(ops.size());
    size_t h = 0;
    while (h < changes.size()) {
        int64_t c = changes[h++];
        int64_t first = c <= 3 ? 0 : c - 3;
        // `end` is exclusive: a change at 10 shows ops 7 to 13, so `end` is 14. A later change up
        // to 19 joins the hunk, which leaves no gap of just one or two lines between hunks; one at
        // 20 starts its own at 17.
        int64_t end = std::min(c + 4, total);
        while (h < changes.size() && changes[h] <= end + 5) end = std::min(changes[h++] + 4, total);
        int64_t olds = 0, news = 0;
        for (int64_t k = first; k < end; ++k) {
            if (ops[size_t(k)].kind != '+') ++olds;
            if (ops[size_t(k)].kind != '-') ++news;
        }
        out.push_back("@@ -" + std::to_string(ops[size_t(first)].i + 1) + "," + std::to_string(olds) + " +" +
                      std::to_string(ops[size_t(first)].j + 1) + "," + std::to_string(news) + " @@");
        for (int64_t k = first; k < end; ++k) {
            const Op& o = ops[size_t(k)];
            out.push_back(std::string(1, o.kind) + (o.kind == '+' ? b[size_t(o.j)] : a[size_t(o.i)]));
        }
    }
    return text::join(out, "\n") + "\n";
}

}  // namespace zyl::fmt
