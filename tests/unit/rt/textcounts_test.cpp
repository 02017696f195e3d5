// A text's counts word: the byte length in its low half and the character
// count in its high half, each read back whole up to the most a half holds;
// a value past that stops the program with the limit's message instead of
// wrapping its counts.
#include "built.hpp"

namespace zyl::rt_test {
namespace {

TEST(RuntimeTextCounts, HalvesHoldTheirWholeRange) {
    Built b(R"(use rt

fn main()
    w := rt.alloc(8, 1)
    mut wrong := 0
    for pair in [(0, 0), (1, 1), (7, 3), (4294967295, 0), (4294967295, 4294967295), (65536, 4294967295)]
        n, c := pair
        rt.text_set_counts(w, n, c)
        if rt.text_len_at(w) != n or rt.text_count_at(w) != c
            wrong += 1
            print("{n} {c}: {rt.text_len_at(w)} {rt.text_count_at(w)}")
    rt.text_room_check(rt.text_max())
    print("{wrong} wrong")
    rt.text_room_check(rt.text_max() + 1)
    print("not reached")
)");
    ASSERT_EQ(b.why(), "");
    auto out = b.run("");
    EXPECT_EQ(out.status, 1) << out.err;
    EXPECT_EQ(out.out, "0 wrong\n");
    EXPECT_EQ(out.err,
              "trap[run.limit.2]: a text or bytes value of 4294967296 bytes is longer than the 4294967295 one can "
              "hold\n");
}

}  // namespace
}  // namespace zyl::rt_test
