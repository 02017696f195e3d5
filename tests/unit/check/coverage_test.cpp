// The line ranges that a gapped check leaves out of coverage: a function up
// to the next declaration of any kind or the end of its file, one line per
// impl line, invariant and constant.
#include <gtest/gtest.h>

#include "ast/lines.hpp"
#include "check/checker.hpp"

using namespace zyl;

namespace {

ast::Program two_files() {
    ast::Program p;
    p.files = {ast::SourceFile{"main.zyl", "", 0}, ast::SourceFile{"m/a.zyl", "m", ast::FILE_LINES}};
    auto fn = [](int64_t line) {
        ast::FnDecl f;
        f.pos = ast::Pos{line, 1};
        return f;
    };
    p.fns = {fn(1), fn(10), fn(ast::FILE_LINES + 3), fn(ast::PRELUDE_BASE + 7)};
    ast::StructDecl s;
    s.pos = ast::Pos{6, 1};
    ast::Contract inv;
    inv.pos = ast::Pos{7, 5};
    s.invariants = {inv, inv};
    p.structs = {s};
    ast::ConstDecl k;
    k.pos = ast::Pos{ast::FILE_LINES + 1, 1};
    p.consts = {k};
    return p;
}

}  // namespace

TEST(Coverage, SkippedRanges) {
    ast::Program p = two_files();
    check::Checked c;
    c.gapped_fns = {0, 1, 2, 3};
    c.gapped_impl_lines = {4};
    c.gapped_structs = {0};
    c.gapped_consts = {0};
    const std::vector<check::Skip> want{
        {"main.zyl", 1, 5},                    // up to the struct on line 6
        {"main.zyl", 10, ast::FILE_LINES - 1},  // the next declaration is in the next file
        {"m/a.zyl", 3, ast::FILE_LINES - 1},    // the last declaration of a file
        {"", ast::PRELUDE_BASE + 7, 2147483647},
        {"main.zyl", 4, 4},
        {"main.zyl", 7, 7},
        {"main.zyl", 7, 7},
        {"m/a.zyl", 1, 1},
    };
    EXPECT_EQ(check::skipped(p, c), want);
    EXPECT_TRUE(check::skipped(p, check::Checked{}).empty());
}
