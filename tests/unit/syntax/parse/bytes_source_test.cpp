// The body of a bytes literal rebuilt from a bytes token's hex payload.
#include <gtest/gtest.h>

#include "syntax/parse/render.hpp"

namespace zyl::syntax {
namespace {

TEST(BytesSource, Pieces) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"41", "A"}, {"22", "\\\""}, {"5c", "\\\\"}, {"0a", "\\x0a"}, {"0A", "\\x0A"}, {"414", "A"}};
    for (const auto& [hex, want] : cases) EXPECT_EQ(bytes_source(hex), want) << hex;
}

}  // namespace
}  // namespace zyl::syntax
