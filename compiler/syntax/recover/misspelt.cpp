// Keywords written with a typo (`retrun`, `whlie`, `esle`, `fucntion`):
// the help of the error they cause names the keyword meant.
#include <algorithm>
#include <vector>

#include "host/text.hpp"
#include "syntax/recover/habits.hpp"

namespace zyl::syntax {

namespace {

// Edits between two words, a swap of neighbours counting as one.
int64_t typo_distance(const std::u32string& a, const std::u32string& b) {
    size_t n = a.size(), m = b.size();
    std::vector<std::vector<int64_t>> d(n + 1, std::vector<int64_t>(m + 1, 0));
    for (size_t i = 0; i <= n; ++i) d[i][0] = (int64_t)i;
    for (size_t j = 0; j <= m; ++j) d[0][j] = (int64_t)j;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            int64_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

}  // namespace

std::optional<std::string> misspelt_word(const std::string& word, const std::vector<std::string>& meant) {
    std::u32string w;
    for (char32_t c : text::chars(word)) w.push_back(c);
    if (w.size() < 3) return std::nullopt;
    // A short word may be one edit off, a longer one two.
    int64_t most = w.size() <= 4 ? 1 : 2;
    std::optional<std::string> best;
    int64_t best_d = most + 1;
    for (const std::string& k : meant) {
        if (k == word) return std::nullopt;
        std::u32string kw;
        for (char32_t c : text::chars(k)) kw.push_back(c);
        int64_t d = typo_distance(w, kw);
        if (d < best_d) {
            best_d = d;
            best = k;
        }
    }
    return best;
}

std::optional<std::string> misspelt_statement_word(const std::string& word) {
    static const std::vector<std::string> words{"return", "while", "for",  "if",     "elif",  "else",  "match",
                                                "break",  "continue", "defer", "spawn", "select", "yield", "with"};
    auto k = misspelt_word(word, words);
    if (!k) return std::nullopt;
    return "did you mean `" + *k + "`? `" + word + "` is not a keyword";
}

std::optional<std::string> misspelt_decl_word(const std::string& word) {
    // The words of other languages count too: `fucntion` means `function`.
    static const std::vector<std::string> words{"fn",    "struct", "enum",     "error", "unique", "trait",
                                                "impl",  "use",    "function", "func",  "class",  "import"};
    auto k = misspelt_word(word, words);
    if (!k) return std::nullopt;
    if (auto kw = foreign_decl_keyword(*k); kw && !kw->empty() && *kw != "-")
        return "did you mean `" + *kw + "`? `" + word + "` is not a keyword; " + foreign_decl_text(*k).second;
    return "did you mean `" + *k + "`? `" + word + "` is not a keyword";
}

}  // namespace zyl::syntax
