// Keywords written with a typo (`retrun`, `whlie`, `esle`, `fucntion`):
// the help of the error they cause names the keyword meant.
#include <algorithm>
#include <vector>

#include "host/near.hpp"
#include "host/text.hpp"
#include "syntax/recover/habits.hpp"

namespace zyl::syntax {

std::optional<std::string> misspelt_word(const std::string& word, const std::vector<std::string>& meant) {
    std::vector<char32_t> w = text::chars(word);
    if (w.size() < 3) return std::nullopt;
    // A short word may be one edit off, a longer one two.
    int64_t most = w.size() <= 4 ? 1 : 2;
    std::optional<std::string> best;
    int64_t best_d = most + 1;
    for (const std::string& k : meant) {
        if (k == word) return std::nullopt;
        int64_t d = text::edit_distance(w, text::chars(k));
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
