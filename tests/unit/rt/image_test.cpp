// The runtime half of start-up images, on extra bytes a test program lays
// out itself: the loader finds n words only under the image's magic and
// count, and the writer frames the words as the build accepts them or
// refuses a shape it can't image.
#include "built.hpp"

using namespace zyl;

namespace {

std::string dump_program(const std::string& path, const std::string& shapes) {
    return "use rt\n\nfn main()\n    rt.image_dump_to(\"" + path + "\", [5, -7, 42], " + shapes +
           ")\n    print(\"written\")\n";
}

}  // namespace

TEST(RtImage, LoadFindsTheWordsUnderTheMagic) {
    rt_test::Built b(
        "use rt\n\n"
        "fn main()\n"
        "    buf := rt.mem_alloc(48)\n"
        "    rt.store64(buf + 8, 11)\n"
        "    rt.store64(buf + 16, 22)\n"
        "    rt.store64(buf + 24, 33)\n"
        "    rt.store64(buf + 32, 3)\n"
        "    print(rt.image_load_at(buf + 48, 3))\n"
        "    rt.store64(buf + 40, rt.image_magic())\n"
        "    at := rt.image_load_at(buf + 48, 3)\n"
        "    print(at - buf)\n"
        "    print(rt.load64(at + 16))\n"
        "    print(rt.image_load_at(buf + 48, 2))\n"
        "    rt.store64(buf + 40, rt.image_request_magic())\n"
        "    print(rt.image_load_at(buf + 48, 3))\n"
        "    print(rt.image_size(0))\n"
        "    print(rt.image_size(4))\n"
        "    print(rt.image_size(5))\n");
    ASSERT_EQ(b.why(), "");
    auto out = b.run("");
    EXPECT_EQ(out.err, "");
    // Without the magic, with another count, or under the request: none.
    EXPECT_EQ(out.out, "0\n8\n33\n0\n0\n48\n48\n64\n");
}

TEST(RtImage, WriterFramesTheWords) {
    char tmpl[] = "/tmp/zyl-rtimage-XXXXXX";
    std::string dir = ::mkdtemp(tmpl);
    std::string path = dir + "/out.img";
    {
        rt_test::Built b(dump_program(path, "[\"i\", \"f\", \"b\"]"));
        ASSERT_EQ(b.why(), "");
        auto out = b.run("");
        EXPECT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.out, "written\n");
        auto bytes = fs::read_bytes(path);
        ASSERT_TRUE(bytes.ok());
        ASSERT_EQ(bytes->size(), 48u);
        EXPECT_EQ(bytes->substr(40), "ZYLIMG01");
        auto word = [&](size_t at) {
            int64_t v = 0;
            for (int i = 7; i >= 0; i--) v = v << 8 | uint8_t((*bytes)[at + size_t(i)]);
            return v;
        };
        EXPECT_EQ(word(32), 3);
        EXPECT_EQ(word(8), 5);
        EXPECT_EQ(word(16), -7);
        EXPECT_EQ(word(24), 42);
        EXPECT_EQ(word(0), 0);
        // The file is created anew: a second run finds it there and refuses.
        auto again = b.run("");
        EXPECT_EQ(again.status, 1);
        EXPECT_EQ(again.err, "can't create the image file " + path + "\n");
    }
    {
        rt_test::Built b(dump_program(dir + "/other.img", "[\"i\", \"Li\", \"b\"]"));
        ASSERT_EQ(b.why(), "");
        auto out = b.run("");
        EXPECT_EQ(out.status, 1);
        EXPECT_EQ(out.err, "only numbers and truth values are imaged, not a constant of shape Li\n");
        EXPECT_FALSE(fs::exists(dir + "/other.img"));
    }
    std::filesystem::remove_all(dir);
}
