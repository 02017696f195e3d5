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

}  // namespace
}  // namespace zyl::rt_test
