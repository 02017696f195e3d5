// The runtime half of start-up images, on extra bytes a test program lays
// out itself: the loader finds n words only under the image's magic and
// count, and the writer frames the words as the build accepts them or
// refuses a shape it can't image.
#include "built.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace {

std::string dump_program(const std::string& path, const std::string& shapes) {
    return "use rt\n\nfn main()\n    rt.image_dump_to(\"" + path + "\", [5, -7, 42], " + shapes +
           ")\n    print(\"written\")\n";
}

}  // namespace

// The loader over a file's bytes read into memory: the image's words lie
// 16 bytes into the bytes object (8 of its counts, 8 of padding).
TEST(RtImage, LoadFindsTheWordsUnderTheMagic) {
    std::string dir = zyl::test_support::make_temp_dir("zyl-rtimage");
    std::string image(8, '\0');
    auto word = [](int64_t v) {
        std::string w;
        for (int i = 0; i < 8; i++) w += char(uint8_t(uint64_t(v) >> (8 * i)));
        return w;
    };
    image += word(11) + word(22) + word(33) + word(3);
    ASSERT_TRUE(fs::write_bytes(dir + "/good.img", image + "ZYLIMG01").ok());
    ASSERT_TRUE(fs::write_bytes(dir + "/request.img", image + "ZYLIMG00").ok());
    rt_test::Built b("use rt\n\n"
                     "fn main()\n"
                     "    g := rt.file_read_bytes(\"" + dir + "/good.img\")\n"
                     "    print(rt.image_load_at(g + 56, 3) - g)\n"
                     "    print(rt.image_load_at(g + 56, 2))\n"
                     "    r := rt.file_read_bytes(\"" + dir + "/request.img\")\n"
                     "    print(rt.image_load_at(r + 56, 3))\n"
                     "    print(rt.image_size(0))\n"
                     "    print(rt.image_size(4))\n"
                     "    print(rt.image_size(5))\n");
    ASSERT_EQ(b.why(), "");
    auto out = b.run("");
    EXPECT_EQ(out.err, "");
    // With another count, or under the request: none.
    EXPECT_EQ(out.out, "16\n0\n0\n48\n48\n64\n");
    std::filesystem::remove_all(dir);
}

TEST(RtImage, WriterFramesTheWords) {
    std::string dir = zyl::test_support::make_temp_dir("zyl-rtimage");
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
