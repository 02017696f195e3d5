// The figures that decide whether a parallel loop is worth its start.
#include <gtest/gtest.h>

#include "mir/lower/par.hpp"

namespace lower_test {
namespace {

using zyl::mir::par_need;

TEST(ParNeed, LeastWorthwhileCount) {
    const struct {
        int64_t work, total, need;
    } cases[] = {
        {0, 0, 65536},  {100, 0, 656},      {4095, 0, 17},           {4096, 0, 2},
        {5000, 0, 2},   {10, 1048576, 104858}, {1000000, 1048576, 2}, {-3, 0, 65536},
    };
    for (const auto& c : cases) EXPECT_EQ(par_need(c.work, c.total), c.need) << c.work << " " << c.total;
}

TEST(ParCost, ProductsAndSumsStopAtTheCap) {
    using zyl::mir::COST_CAP;
    EXPECT_EQ(zyl::mir::cost_mul(4096, 1LL << 40), COST_CAP);
    EXPECT_EQ(zyl::mir::cost_mul(INT64_MAX, INT64_MAX), COST_CAP);
    EXPECT_EQ(zyl::mir::cost_add(COST_CAP, 1), COST_CAP);
    EXPECT_EQ(zyl::mir::cost_add(INT64_MAX, INT64_MAX), COST_CAP);
    EXPECT_EQ(zyl::mir::cost_mul(16, 256), 4096);
}

}  // namespace
}  // namespace lower_test
