#pragma once
// The checker's tests on programs parsed from text: the diagnostics found,
// one "rule line:col message" a row, and the first one whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/checker.hpp"
#include "parse_program.hpp"

namespace checker_cases {

using namespace zyl;

inline ast::Program parse(const std::string& src) { return check_test::parse_program(src); }

// "rule line:col message", one per diagnostic in the checker's order.
inline std::vector<std::string> found(const std::string& src) {
    std::vector<std::string> out;
    for (const auto& d : check::analyze_dump(parse(src), false).diags)
        out.push_back(d.rule + " " + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col) + " " + d.message);
    return out;
}

inline const char* const MAIN = "fn main()\n    print(1)\n";

struct Case {
    const char* what;
    std::string src;
    std::vector<std::string> want;
};

// The diagnostic that the given source reports first.
inline check::Diag first(const std::string& src) {
    auto ds = check::analyze_dump(parse(src), false).diags;
    EXPECT_FALSE(ds.empty()) << src;
    return ds.empty() ? check::Diag{} : ds[0];
}

}  // namespace checker_cases
