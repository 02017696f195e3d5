// Character offsets of texts mixing one- to four-byte characters, from no
// hint and from a hint at every other position, against a walk of the
// character list; and the character index of every offset a find returns.
#include "built.hpp"

namespace zyl::rt_test {
namespace {

TEST(RuntimeTextPositions, OffsetsFromEveryHintMatchAWalk) {
    Built b(R"(use rt

fn walked(cs List[char], k int) int
    mut o := 0
    for i in 0..k
        o += rt.str_byte_len(cs[i].to_str())
    o

fn main()
    parts := ["a", "é", "€", "𝄞", "ab", "abcdefghij"]
    mut wrong := 0
    mut seed := 3
    for len in 0..30
        mut s := ""
        for i in 0..len
            seed = (seed * 1103515245 + 12345) % 2147483648
            s += parts[seed / 65536 % 6]
        cs := s.chars()
        for j in 0..cs.len() + 1
            for k in 0..cs.len() + 1
                if rt.str_offset(s, j) != walked(cs, j) or rt.str_offset(s, k) != walked(cs, k)
                    wrong += 1
        for k in 0..cs.len()
            at := s.find(cs[k].to_str(), k) else -1
            if at != k
                wrong += 1
    print("{wrong} wrong")
)");
    ASSERT_EQ(b.why(), "");
    auto out = b.run("");
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, "0 wrong\n");
}

}  // namespace
}  // namespace zyl::rt_test
