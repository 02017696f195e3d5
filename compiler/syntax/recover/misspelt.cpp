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

std::optional<std::string> misspelt_statement_keyword(const std::string& word) {
    static const std::vector<std::string> words{"return", "while", "for",  "if",     "elif",  "else",  "match",
                                                "break",  "continue", "defer", "spawn", "select", "yield", "with"};
    return misspelt_word(word, words);
}

std::optional<std::string> misspelt_statement_word(const std::string& word) {
    auto k = misspelt_statement_keyword(word);
    if (!k) return std::nullopt;
    return "did you mean `" + *k + "`? `" + word + "` is not a keyword";
}

static const std::vector<std::string>& MISSPELT_DECL_WORDS() {
    // The words of other languages count too: `fucntion` means `function`.
    static const std::vector<std::string> words{"fn",    "struct", "enum",     "error", "unique", "trait",
                                                "impl",  "use",    "function", "func",  "class",  "import"};
    return words;
}

std::optional<std::string> misspelt_decl_keyword(const std::string& word) {
    auto k = misspelt_word(word, MISSPELT_DECL_WORDS());
    if (!k) return std::nullopt;
    // A function's header reads the same after `fn`; a class or an import
    // has more to change than its word.
    if (*k == "function" || *k == "func") return "fn";
    if (*k == "class" || *k == "import") return std::nullopt;
    return k;
}

std::optional<std::string> misspelt_decl_word(const std::string& word) {
    auto k = misspelt_word(word, MISSPELT_DECL_WORDS());
    if (!k) return std::nullopt;
    if (auto kw = foreign_decl_keyword(*k); kw && !kw->empty() && *kw != "-")
        return "did you mean `" + *kw + "`? `" + word + "` is not a keyword; " + foreign_decl_text(*k).second;
    return "did you mean `" + *k + "`? `" + word + "` is not a keyword";
}

}  // namespace zyl::syntax
