#pragma once
// Table runner for the clean-up passes: MIR text in, MIR text out, and the
// result must verify.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mir/ir/mir_read.hpp"
#include "mir/ir/text.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/passes.hpp"

namespace opt_test {

using Pass = std::function<void(zyl::mir::Func&)>;

// An empty `out` means the pass must leave the function as it was.
struct Case {
    const char* what;
    std::string in;
    std::string out;
};

// Constant folding without the value ranges, which have their own tests.
inline void fold_plain(zyl::mir::Func& f) { zyl::mir::fold_in(f, zyl::mir::OptSwitches::parse("vrange")); }

inline void run_cases(const Pass& pass, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = zyl::mir::read_func(c.in);
        ASSERT_TRUE(f.ok()) << f.error();
        pass(*f);
        EXPECT_EQ(zyl::mir::func_text(*f) + "\n", c.out.empty() ? c.in : c.out);
        EXPECT_EQ(zyl::mir::verify(*f), std::vector<std::string>{});
    }
}

}  // namespace opt_test
