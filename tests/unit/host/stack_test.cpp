#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/stack.hpp"

using namespace zyl;

// Every index runs once whatever the thread count, with fewer items than
// threads and with none; the first failure by index comes back.
TEST(RunEach, EachIndexOnceAndTheFirstFailure) {
    const struct {
        size_t count, threads;
    } cases[] = {{0, 4}, {1, 1}, {3, 8}, {200, 1}, {200, 4}, {1000, 8}};
    for (const auto& c : cases) {
        std::vector<std::atomic<int>> runs(c.count);
        stack::run_each(c.count, c.threads, [&](size_t i) { runs[i].fetch_add(1); });
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 1) << c.count << " " << c.threads << " " << i;
    }
    for (size_t threads : {size_t(1), size_t(4)}) {
        std::atomic<int> done{0};
        try {
            stack::run_each(1000, threads, [&](size_t i) {
                done.fetch_add(1);
                if (i == 700 || i == 300) throw std::runtime_error("at " + std::to_string(i));
            });
            ADD_FAILURE() << "no failure came back";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "at 300");
        }
        // A failure stops no other index.
        EXPECT_EQ(done.load(), 1000);
    }
}
