// What escapes a command: an error passed out of it keeps its text and
// status 1; any other exception becomes an internal error naming the
// command, never an abort.
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/fail.hpp"
#include "main/driver.hpp"

using namespace zyl;

namespace {

// Runs small bodies through `main::guarded` and compares the returned status and the exact text on
// stderr. Each case pairs a body, which returns a status or throws, with both expected results.
// The second test covers an empty command word.
struct Escape {
    const char* what;
    std::function<int()> body;
    int status;
    std::string err;
};

TEST(Guard, ReportsWhatEscapesACommand) {
    // The throwing lambdas spell out `-> int` because without a return statement they would deduce
    // `void`, which `std::function<int()>` doesn't accept.
    const std::vector<Escape> cases{
        {"a status passes through", [] { return 3; }, 3, ""},
        {"an error passed out of main", []() -> int { fail_main("can't read `x`"); }, 1, "error: can't read `x`\n"},
        {"a standard exception", []() -> int { throw std::out_of_range("vector::_M_range_check"); },
         main::INTERNAL_STATUS, "error: internal error: `zyl mir` stopped: vector::_M_range_check\n"},
        {"anything else", []() -> int { throw 7; }, main::INTERNAL_STATUS,
         "error: internal error: `zyl mir` stopped on an unknown exception\n"},
    };
    for (const auto& c : cases) {
        // Capture starts afresh for each case and ends before the checks, so one case's message
        // can't leak into the next.
        testing::internal::CaptureStderr();
        int status = main::guarded("mir", c.body);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
    }
}

TEST(Guard, NamesTheBareCommandWhenThereIsNoWord) {
    testing::internal::CaptureStderr();
    // With an empty word the message says `zyl`, with no space left before the closing backtick.
    int status = main::guarded("", []() -> int { throw std::runtime_error("boom"); });
    EXPECT_EQ(status, main::INTERNAL_STATUS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: internal error: `zyl` stopped: boom\n");
}

}  // namespace
