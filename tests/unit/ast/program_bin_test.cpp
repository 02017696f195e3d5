// The binary form of a program: what it reads back is the program written,
// and bytes cut short, run on or out of range are refused, never half read.
#include <gtest/gtest.h>

#include "ast/program_bin.hpp"
#include "fixture.hpp"

using namespace zyl;

TEST(ProgramBin, EveryNodeReadsBackEqual) {
    ast::Program p = fixture::Build{}.program();
    std::string bytes = ast::program_bytes(p);
    auto back = ast::program_from_bytes(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == p);
    EXPECT_EQ(ast::program_bytes(*back), bytes);
    EXPECT_TRUE(*ast::program_from_bytes(ast::program_bytes(ast::Program{})) == ast::Program{});
}

TEST(ProgramBin, DamagedBytesAreRefused) {
    std::string bytes = ast::program_bytes(fixture::Build{}.program());
    // Every shorter prefix ends inside some value.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ast::program_from_bytes(std::string_view(bytes).substr(0, n)).has_value()) << n;
    EXPECT_FALSE(ast::program_from_bytes(bytes + '\0').has_value());
    // A count far past the end, and a variant index past its alternatives.
    std::string huge = bytes;
    huge[0] = char(0xff);
    huge.insert(1, "\xff\xff\xff\x0f");
    EXPECT_FALSE(ast::program_from_bytes(huge).has_value());
    std::string all_ff(64, char(0xff));
    EXPECT_FALSE(ast::program_from_bytes(all_ff).has_value());
}
