/*
 * Checks how two environment variables switch automatic parallelism on or off, and where the size
 * limit for verdicts ends.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "main/parallel_verdicts.hpp"

using namespace zyl::main;

TEST(ParallelVerdicts, Switches) {
    struct Case {
        const char* parallel;  // nullptr: unset
        const char* deterministic;
        bool on;
    };
    // Of the texts tried for ZYL_PARALLEL, "0" alone turns it off; "00" and "false" leave it on. A
    // non-empty ZYL_DETERMINISTIC turns it off even beside a "1", while an empty one counts as
    // unset.
    const Case cases[] = {
        {nullptr, nullptr, true}, {"0", nullptr, false}, {"0", "", false},       {"1", nullptr, true},
        {"", nullptr, true},      {"false", "", true},   {nullptr, "1", false}, {"1", "yes", false},
        {"00", nullptr, true},
    };
    for (const Case& c : cases) {
        main_test::EnvVar p("ZYL_PARALLEL", c.parallel);
        main_test::EnvVar d("ZYL_DETERMINISTIC", c.deterministic);
        EXPECT_EQ(auto_parallel(), c.on) << (c.parallel ? c.parallel : "unset") << " / "
                                         << (c.deterministic ? c.deterministic : "unset");
    }
}

TEST(ParallelVerdicts, SizeLimitCountsCharacters) {
    // The limit is inclusive.
    EXPECT_TRUE(within_verdict_limit(1500000));
    EXPECT_FALSE(within_verdict_limit(1500001));
}
