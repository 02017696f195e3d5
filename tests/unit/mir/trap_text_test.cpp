#include <gtest/gtest.h>

#include "mir/ir/module_facts.hpp"

using namespace zyl::mir;

namespace {

// The run cases compare whole trap reports; these pin the pieces the
// lowering and the image tables both build, including the corner forms.
TEST(TrapText, HeadsAndFrames) {
    struct Row {
        std::string got, want;
    };
    const Row rows[] = {
        {trap_head("app.zyl", 3, 7, "std.index.1"), "app.zyl:3:7: trap[std.index.1]: "},
        // Without a rule the runtime writes the rest of the head.
        {trap_head("app.zyl", 3, 7, ""), "app.zyl:3:7: trap["},
        {trap_frame("", 12, 1, frame_name("main", false)), "  at 12:1 in main()\n"},
        {trap_frame("lib/geo.zyl", 4, 9, frame_name("geo.area[int].seq", true)), "  at lib/geo.zyl:4:9 in geo.area(..)\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

}  // namespace
