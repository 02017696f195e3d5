#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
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

// The helpers kept between calls serve round after round of every size; a
// job's own call, and a call from another thread while the helpers are
// taken, run on threads of their own, each index still once.
TEST(RunEach, KeptHelpersRoundsAndNestedCalls) {
    for (size_t round = 0; round < 50; ++round) {
        size_t count = (round * 97) % 700, threads = 1 + round % 6;
        std::vector<std::atomic<int>> runs(count);
        stack::run_each(count, threads, [&](size_t i) { runs[i].fetch_add(1); });
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << round << " " << i;
    }
    std::vector<std::atomic<int>> inner(300 * 300);
    stack::run_each(300, 4, [&](size_t i) {
        stack::run_each(300, 3, [&](size_t j) { inner[i * 300 + j].fetch_add(1); });
    });
    for (size_t k = 0; k < inner.size(); ++k) ASSERT_EQ(inner[k].load(), 1) << k;
    std::vector<std::atomic<int>> a(2000), b(2000);
    std::thread other([&] {
        for (int r = 0; r < 20; ++r) stack::run_each(100, 4, [&](size_t i) { b[i * 20 + size_t(r)].fetch_add(1); });
    });
    for (int r = 0; r < 20; ++r) stack::run_each(100, 4, [&](size_t i) { a[i * 20 + size_t(r)].fetch_add(1); });
    other.join();
    for (size_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k].load() + b[k].load() * 10, 11) << k;
}
