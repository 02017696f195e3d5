// The syntax report: which diagnostics show and how each is written.
#include <gtest/gtest.h>

#include "syntax/report.hpp"

namespace zyl::syntax {
namespace {

Diag diag(const char* rule, int64_t line, int64_t col, const char* help = "", const char* fix = "") {
    Diag d;
    d.rule = rule;
    d.pos = {line, col};
    d.message = std::string("m") + std::to_string(col);
    d.help = help;
    d.fix = fix;
    return d;
}

TEST(Report, ShownKeepsLeftmostPerLineAndEveryStringDiag) {
    std::vector<Diag> in = {diag("a.b.1", 1, 9), diag("a.b.1", 1, 3), diag("lex.str.2", 1, 1),
                            diag("lex.str.2", 1, 12), diag("a.b.2", 1, 3), diag("a.b.1", 2, 7)};
    std::vector<Diag> got = shown_diags(in);
    std::vector<std::pair<int64_t, int64_t>> where;
    for (const Diag& d : got) where.push_back({d.pos.line, d.pos.col});
    std::vector<std::pair<int64_t, int64_t>> want = {{1, 3}, {1, 1}, {1, 12}, {1, 3}, {2, 7}};
    EXPECT_EQ(where, want);
}

TEST(Report, Text) {
    std::string src = "fn main()\n  x = = 1\r\nend";
    EXPECT_EQ(report_text("a.zyl", src, {}), "");
    EXPECT_EQ(report_text("a.zyl", src, {diag("r.x.1", 2, 3, "do this", "do that")}),
              "a.zyl:2:3: error[r.x.1]: m3\n    " "  x = = 1\r\n" "      ^\nhelp: do this\nfix: do that");
    // A fix title equal to the help prints once; a line outside the text
    // prints no source line.
    EXPECT_EQ(report_text("b.zyl", src, {diag("r.x.1", 9, 1, "same", "same")}),
              "b.zyl:9:1: error[r.x.1]: m1\nhelp: same");
    EXPECT_EQ(report_text("b.zyl", src, {diag("r.x.1", 3, 1), diag("r.x.2", 0, 4)}),
              "b.zyl:3:1: error[r.x.1]: m1\n    end\n    ^\nb.zyl:0:4: error[r.x.2]: m4");
}

}  // namespace
}  // namespace zyl::syntax
