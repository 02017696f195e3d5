// Raw memory under a limit on the address space: the reservation behind
// `mem.alloc` shrinks to what the limit allows instead of failing.
#include "built.hpp"

namespace zyl::rt_test {
namespace {

TEST(RuntimeMem, AllocWorksUnderAnAddressSpaceLimit) {
    Built b(
        "fn main()\n"
        "    unsafe\n"
        "        p := mem.alloc(4, 8)\n"
        "        p.write(7)\n"
        "        print(p.read())\n"
        "        mem.free(p)\n");
    ASSERT_EQ(b.why(), "");
    auto out = proc::run("sh", {"-c", "ulimit -v 4194304 && exec \"$0\"", b.exe()});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->status, 0) << out->err;
    EXPECT_EQ(out->out, "7\n");
}

// Too little room to start: the program says so and ends with status 1, at
// each step of start-up that may fail (the output buffer, the scratch
// blocks, the heap), instead of ending silently or on a fault.
TEST(RuntimeMem, StartUpWithoutRoomReportsOutOfMemory) {
    Built b("fn main()\n    print(\"hi\")\n");
    ASSERT_EQ(b.why(), "");
    for (const char* kib : {"400", "1000", "8000"}) {
        auto out = proc::run("sh", {"-c", std::string("ulimit -v ") + kib + " && exec \"$0\"", b.exe()});
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out->status, 1) << kib << ": " << out->err;
        EXPECT_EQ(out->err, "trap[run.limit.2]: out of memory\n") << kib;
        EXPECT_EQ(out->out, "") << kib;
    }
}

}  // namespace
}  // namespace zyl::rt_test
