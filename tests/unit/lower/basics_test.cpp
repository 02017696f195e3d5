// Straight-line programs: printing, literals, calls, bindings.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace lower_test {
namespace {

TEST(LowerPrint, Hello) {
    EXPECT_EQ(main_of("fn main()\n    print(\"hello\")\n"),
              "fn main() unit\n"
              "  b0:\n"
              "    v0 str = str #0\n"
              "    call rt.out_str(v0)\n"
              "    call rt.out_nl()\n"
              "    return");
}

}  // namespace
}  // namespace lower_test
