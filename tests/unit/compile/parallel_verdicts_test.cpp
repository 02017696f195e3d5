#include <gtest/gtest.h>

#include "compile/parallel_verdicts.hpp"
#include "fixture.hpp"
#include "host/sys.hpp"
#include "load/load.hpp"
#include "mir/opt/switches.hpp"

using namespace zyl::compile;

TEST(ParallelVerdicts, Switches) {
    struct Case {
        const char* parallel;  // nullptr: unset
        const char* deterministic;
        bool on;
    };
    const Case cases[] = {
        {nullptr, nullptr, true}, {"0", nullptr, false}, {"0", "", false},       {"1", nullptr, true},
        {"", nullptr, true},      {"false", "", true},   {nullptr, "1", false}, {"1", "yes", false},
        {"00", nullptr, true},
    };
    for (const Case& c : cases) {
        build_test::EnvVar p("ZYL_PARALLEL", c.parallel);
        build_test::EnvVar d("ZYL_DETERMINISTIC", c.deterministic);
        EXPECT_EQ(zyl::mir::OptSwitches::read(zyl::env::get).auto_parallel, c.on) << (c.parallel ? c.parallel : "unset") << " / "
                                         << (c.deterministic ? c.deterministic : "unset");
    }
}

TEST(ParallelVerdicts, SizeLimitCountsCharacters) {
    EXPECT_TRUE(within_verdict_limit(1500000));
    EXPECT_FALSE(within_verdict_limit(1500001));
}

namespace {

// A loop over a list it fills element by element, a sequential loop whose
// head calls a heavy function, and two heavy calls that may run together.
const char* const SITES = R"(fn heavy(n int) int
    mut t := 0
    for k in 0..n
        t += k
    t

fn main()
    for i in 0..4
        v := heavy(i)
        print(v)
    mut out := [0, 0, 0, 0]
    for i in 0..4
        out[i] = i
    a := heavy(10)
    b := heavy(20)
    print("{out.len()} {a} {b}")
)";

const std::string STD_DIR = std::string(ZYL_SOURCE_DIR) + "/std";

}  // namespace

TEST(ParallelVerdicts, KeysOfLoopsForksAndSplits) {
    build_test::EnvVar p("ZYL_PARALLEL", nullptr);
    build_test::EnvVar d("ZYL_DETERMINISTIC", nullptr);
    build_test::Tree t;
    std::string path = t.put("sites.zyl", SITES);
    auto at = [&](const std::string& pos) { return path + ":" + pos; };
    EXPECT_EQ(loop_verdicts(path, STD_DIR), (std::set<std::string>{at("3:5"), at("12:5"), at("8:5"), at("14:10#F"),
                                                                   at("15:10#C"), at("8:5#S1")}));
    // The program the build's check loaded gives the same keys.
    auto loaded = zyl::load::load(path, STD_DIR);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loop_verdicts(path, STD_DIR, &*loaded), loop_verdicts(path, STD_DIR));
    EXPECT_EQ(loop_verdicts_for(path, STD_DIR, 1500001), std::set<std::string>{});
    // A build whose settings turn parallel loops off.
    EXPECT_EQ(loop_verdicts(path, STD_DIR, nullptr, false), std::set<std::string>{});
}

TEST(ParallelVerdicts, NoneForProgramsThatDontLoadCleanly) {
    build_test::EnvVar p("ZYL_PARALLEL", nullptr);
    build_test::EnvVar d("ZYL_DETERMINISTIC", nullptr);
    build_test::Tree t;
    // The same independent loop, alone and beside a syntax error.
    const char* loop = "fn main()\n    mut out := [0, 0]\n    for i in 0..2\n        out[i] = i\n    print(out)\n";
    EXPECT_EQ(loop_verdicts(t.put("ok.zyl", loop), STD_DIR).size(), 1u);
    EXPECT_EQ(loop_verdicts(t.put("bad.zyl", std::string(loop) + "fn broken(\n"), STD_DIR), std::set<std::string>{});
    EXPECT_EQ(loop_verdicts(t.at("missing.zyl"), STD_DIR), std::set<std::string>{});
    // It loads, but the checker rejects a body.
    EXPECT_EQ(loop_verdicts(t.put("typed.zyl", std::string(loop) + "fn wrong() int\n    \"text\"\n"), STD_DIR),
              std::set<std::string>{});
}
