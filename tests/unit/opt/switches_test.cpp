// The switch record built from passes.def, as the driver reads it once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "host/text.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

using namespace zyl;
using namespace zyl::mir;

TEST(OptSwitches, ListsNameWordsExactly) {
    OptSwitches none;
    EXPECT_TRUE(none.on("holdconst"));
    EXPECT_TRUE(none.none_off());
    OptSwitches sw = OptSwitches::parse("taildup,,jumpline");
    EXPECT_TRUE(sw.off("taildup"));
    EXPECT_TRUE(sw.off("jumpline"));
    EXPECT_TRUE(sw.on("selfuse"));
    EXPECT_EQ(sw.off_rows.count(), 2u);
    // Parts of words, words of no row and required passes turn nothing off,
    // as an unknown word always has.
    for (const char* list : {"jump", "jumplines", "", ",", "nosuch", "simplify,constfold,recurse", " flat"}) {
        EXPECT_TRUE(OptSwitches::parse(list).none_off()) << list;
        for (Pass p : PIPELINE()) EXPECT_FALSE(OptSwitches::parse(list).skips(p)) << list;
    }
    // "switch" is a word and a keyword of C++: the row's name differs.
    EXPECT_TRUE(OptSwitches::parse("switch").off("switch"));
    EXPECT_TRUE(OptSwitches::parse("matchtree").on("switch"));
}

TEST(OptSwitches, ReadOncePerBuild) {
    setenv("ZYL_OPT_OFF", "mul3", 1);
    setenv("ZYL_VERIFY_PASSES", "1", 1);
    OptSwitches read = OptSwitches::from_env();
    unsetenv("ZYL_OPT_OFF");
    unsetenv("ZYL_VERIFY_PASSES");
    // The value holds what the environment said when it was read.
    EXPECT_TRUE(read.off("mul3"));
    EXPECT_TRUE(read.verify_each);
    OptSwitches later = OptSwitches::from_env();
    EXPECT_TRUE(later.none_off());
    EXPECT_FALSE(later.verify_each);
}

TEST(OptSwitches, RowsAreDistinctAndTheRunListHoldsEveryKeepingWord) {
    std::set<std::string> words;
    for (const SwitchRow& r : SWITCH_ROWS) EXPECT_TRUE(words.insert(r.word).second) << r.word << " twice";
    std::set<std::string> listed;
    for (const std::string& w : text::split(words_keeping_output(), ",")) listed.insert(w);
    for (const SwitchRow& r : SWITCH_ROWS) {
        bool want = r.optional && r.keeps;
        EXPECT_EQ(listed.count(r.word) > 0, want) << r.word;
        // Each listed word turns off its row and no other.
        if (want) {
            EXPECT_EQ(OptSwitches::parse(r.word).off_rows.count(), 1u) << r.word;
        }
    }
    // A pass row is its Pass's row.
    for (Pass p : PIPELINE()) EXPECT_STREQ(SWITCH_ROWS[size_t(p)].word, pass_info(p).word);
}
