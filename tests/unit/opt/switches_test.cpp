// The switch record built from passes.def, as the driver reads it once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "host/sys.hpp"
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
    // Parts of words, words of no row and names of passes turn nothing off,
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
    unsetenv("ZYL_CHECK_GAPS");
    OptSwitches read = OptSwitches::read(zyl::env::get);
    unsetenv("ZYL_OPT_OFF");
    unsetenv("ZYL_VERIFY_PASSES");
    setenv("ZYL_CHECK_GAPS", "", 1);
    // The value holds what the environment said when it was read.
    EXPECT_TRUE(read.off("mul3"));
    EXPECT_EQ(read.off_text, "mul3");
    EXPECT_TRUE(read.verify_each);
    EXPECT_FALSE(read.check_gaps);
    OptSwitches later = OptSwitches::read(zyl::env::get);
    unsetenv("ZYL_CHECK_GAPS");
    EXPECT_TRUE(later.none_off());
    EXPECT_FALSE(later.verify_each);
    EXPECT_TRUE(later.check_gaps);
}

namespace {

// The variables a settings test reads, through a plain function as a
// command's lookup is.
const std::map<std::string, std::string>* g_vars = nullptr;
std::optional<std::string> var_of(const std::string& name) {
    auto at = g_vars->find(name);
    if (at == g_vars->end()) return std::nullopt;
    return at->second;
}

}  // namespace

// The settings beside the switches, each from its variable.
TEST(OptSwitches, SettingsFromTheirVariables) {
    const std::map<std::string, std::string> none;
    g_vars = &none;
    OptSwitches plain = OptSwitches::read(var_of);
    EXPECT_FALSE(plain.instrumented());
    EXPECT_FALSE(plain.explaining());
    EXPECT_FALSE(plain.race());
    EXPECT_FALSE(plain.random_schedule());
    EXPECT_TRUE(plain.auto_parallel);
    EXPECT_TRUE(plain.build_check);
    EXPECT_FALSE(plain.image_why);
    EXPECT_FALSE(plain.check_gaps);
    EXPECT_GE(plain.threads, 1u);
    EXPECT_LE(plain.threads, 8u);
    const std::map<std::string, std::string> set{
        {"ZYL_INSTRUMENT", "trace"}, {"ZYL_INSTRUMENT_SITES", "s.txt"}, {"ZYL_PERF_EXPLAIN", "main"},
        {"ZYL_SANITIZE", "race"},    {"ZYL_SCHEDULE", "random:7"},      {"ZYL_PARALLEL", "0"},
        {"ZYL_BUILD_CHECK", "0"},    {"ZYL_IMAGE_WHY", "1"},            {"ZYL_BUILD_THREADS", "3"},
        {"ZYL_CHECK_GAPS", "1"}};
    g_vars = &set;
    OptSwitches s = OptSwitches::read(var_of);
    EXPECT_EQ(s.instrument, "trace");
    EXPECT_EQ(s.instrument_sites, "s.txt");
    EXPECT_EQ(s.explain, "main");
    EXPECT_TRUE(s.race());
    EXPECT_TRUE(s.random_schedule());
    EXPECT_FALSE(s.auto_parallel);
    EXPECT_FALSE(s.build_check);
    EXPECT_TRUE(s.image_why);
    EXPECT_TRUE(s.check_gaps);
    EXPECT_EQ(s.threads, 3u);
    // Another sanitizer is not the race one; a set ZYL_DETERMINISTIC keeps loops on one thread.
    // A thread count below one or not a number runs on one thread. The gap
    // trace asks only that its variable be there, empty or not.
    const std::map<std::string, std::string> other{
        {"ZYL_SANITIZE", "race,leak"}, {"ZYL_DETERMINISTIC", "1"}, {"ZYL_BUILD_THREADS", "0"}, {"ZYL_CHECK_GAPS", ""}};
    g_vars = &other;
    OptSwitches o = OptSwitches::read(var_of);
    EXPECT_TRUE(o.check_gaps);
    EXPECT_FALSE(o.race());
    EXPECT_FALSE(o.auto_parallel);
    EXPECT_EQ(o.threads, 1u);
    g_vars = nullptr;
}

TEST(OptSwitches, RowsAreDistinctAndTheRunListHoldsEveryKeepingWord) {
    std::set<std::string> listed;
    for (const std::string& w : text::split(words_keeping_output(), ",")) EXPECT_TRUE(listed.insert(w).second) << w;
    for (size_t k = 0; k < SWITCH_COUNT; ++k) {
        const SwitchRow& r = SWITCH_ROWS[k];
        // Only a pass that always runs has no word.
        if (!r.optional) {
            EXPECT_LT(k, PASS_COUNT);
            continue;
        }
        // A word is one strategy's, or shared by passes alone.
        int64_t first = switch_index(r.word);
        if (first != int64_t(k)) {
            EXPECT_LT(k, PASS_COUNT) << r.word;
            EXPECT_LT(size_t(first), PASS_COUNT) << r.word;
            continue;
        }
        bool want = r.keeps;
        EXPECT_EQ(listed.count(r.word) > 0, want) << r.word;
        // Each listed word turns off its row and no other.
        if (want) {
            EXPECT_EQ(OptSwitches::parse(r.word).off_rows.count(), 1u) << r.word;
        }
    }
    // A pass row is its Pass's row.
    for (Pass p : PIPELINE()) EXPECT_STREQ(SWITCH_ROWS[size_t(p)].word, pass_info(p).off);
}

TEST(OptSwitches, AWordLeavesOutEveryPassThatSharesIt) {
    OptSwitches sw = OptSwitches::parse("sroa");
    for (Pass p : {Pass::fieldcalls, Pass::allocinline, Pass::sroa, Pass::lateinline}) EXPECT_TRUE(sw.skips(p));
    for (Pass p : {Pass::expand, Pass::tidy, Pass::unroll, Pass::simplify}) EXPECT_FALSE(sw.skips(p));
    // The name of a pass is not its word unless the row says so.
    EXPECT_TRUE(OptSwitches::parse("tidy").none_off());
    EXPECT_FALSE(OptSwitches::parse("share").skips(Pass::share));
    EXPECT_TRUE(OptSwitches::parse("stack").skips(Pass::share));
    EXPECT_TRUE(OptSwitches::parse("stack").skips(Pass::stackify));
}
