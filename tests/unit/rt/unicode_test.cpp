// The runtime's packed Unicode tables are generated from the same database
// as the compiler's own: both must give the same letters and upper-case
// characters, so a table regenerated on one side only shows here.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/sys.hpp"
#include "host/text.hpp"

using namespace zyl;

namespace {

// The text literal that the runtime function `name` returns.
std::string table(const std::string& name) {
    auto src = fs::read_text(std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native/unicode.zyl");
    if (!src.ok()) return "";
    size_t at = src->find("fn " + name + "() str\n");
    if (at == std::string::npos) return "";
    size_t open = src->find('"', at);
    size_t close = src->find('"', open + 1);
    return src->substr(open + 1, close - open - 1);
}

int64_t digit(char c) {
    int64_t d = c - 32;
    for (char skipped : {'"', '\\', '{', '}'})
        if (c > skipped) d--;
    return d;
}

std::vector<std::pair<int64_t, int64_t>> ranges(const std::string& t) {
    auto num = [&](size_t off) { return digit(t[off]) * 8281 + digit(t[off + 1]) * 91 + digit(t[off + 2]); };
    std::vector<std::pair<int64_t, int64_t>> out;
    for (size_t k = 0; k + 6 <= t.size(); k += 6)
        out.push_back({num(k), num(k + 3)});
    return out;
}

bool member(const std::vector<std::pair<int64_t, int64_t>>& rs, int64_t c) {
    for (const auto& [lo, hi] : rs)
        if (c >= lo && c <= hi) return true;
    return false;
}

}  // namespace

TEST(RuntimeUnicode, TablesAgreeWithTheCompilers) {
    auto letters = ranges(table("letter_ranges"));
    auto upper = ranges(table("upper_ranges"));
    ASSERT_GT(letters.size(), 500u);
    ASSERT_GT(upper.size(), 500u);
    size_t wrong = 0;
    for (int64_t c = 0x80; c < 0x40000 && wrong < 10; c++) {
        if (member(letters, c) != text::is_alpha(char32_t(c))) {
            ADD_FAILURE() << "letter table differs at U+" << std::hex << c;
            wrong++;
        }
        if (member(upper, c) != text::is_upper(char32_t(c))) {
            ADD_FAILURE() << "upper-case table differs at U+" << std::hex << c;
            wrong++;
        }
    }
    // Sorted and disjoint, as the runtime's bisection needs.
    for (size_t k = 1; k < letters.size(); k++)
        EXPECT_LT(letters[k - 1].second, letters[k].first);
}
