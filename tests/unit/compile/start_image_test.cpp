// Start-up images: the framing the build accepts, and runs of stand-in image
// writers (shell scripts in place of a linked program) that fail in each way
// the driver tells apart. Nothing may stay in the temporary directory.
#include <filesystem>
#include <string>

#include "compile/compile.hpp"
#include "compile/start_image.hpp"
#include "compile/target.hpp"
#include "codegen/image_tables.hpp"
#include "fixture.hpp"
#include "host/sys.hpp"
#include "obj/macho.hpp"

using namespace zyl;
using namespace zyl::compile;

namespace {

codegen::Bytes framed(size_t zeros, const std::string& tail) {
    codegen::Bytes b(zeros, 0);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

size_t entries(const std::string& dir) {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) n++;
    return n;
}

// A writer script that writes ZEROS zero bytes and then TAIL to its argument.
std::string writing(size_t zeros, const std::string& tail) {
    return "#!/bin/sh\n{ head -c " + std::to_string(zeros) + " /dev/zero; printf '" + tail + "'; } > \"$1\"\n";
}

}  // namespace

TEST(StartImage, RequestAndFraming) {
    EXPECT_EQ(image_request(), framed(8, "ZYLIMG00"));
    struct Row {
        codegen::Bytes bytes;
        bool accepted;
        std::string note;
    };
    const Row rows[] = {
        {framed(40, "ZYLIMG01"), true, ""},
        {framed(32, "ZYLIMG01"), false, "note: no start-up image: the image writer wrote 40 bytes\n"},
        {framed(48, "ZYLIMG01"), false, "note: no start-up image: the image writer wrote 56 bytes\n"},
        {framed(64, ""), false, "note: no start-up image: the file does not end as an image does\n"},
        {framed(56, "ZYLIMG00"), false, "note: no start-up image: the file does not end as an image does\n"},
        {{}, false, "note: no start-up image: the image writer wrote 0 bytes\n"},
    };
    for (const Row& r : rows) {
        testing::internal::CaptureStderr();
        codegen::Bytes got = image_list(r.bytes, true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.note) << r.bytes.size();
        EXPECT_EQ(got, r.accepted ? r.bytes : codegen::Bytes{}) << r.bytes.size();
    }
}

TEST(StartImage, NoNoteWithoutTheSwitch) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(no_image("anything", false).empty());
    EXPECT_TRUE(image_list(framed(32, "ZYLIMG01"), false).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(StartImage, StandInWriters) {
    build_test::Tree t;
    build_test::EnvVar tmp("TMPDIR", t.at("").c_str());
    struct Row {
        const char* what;
        std::string writer;
        size_t size;  // of the image accepted, 0 for none
        std::string note;
    };
    const Row rows[] = {
        {"can't start", "not a program\n", 0, "note: no start-up image: the image writer did not start\n"},
        {"exits 1 after a line", "#!/bin/sh\necho 'the constants failed' >&2\nexit 1\n", 0,
         "note: no start-up image: the image writer ended with status 1: the constants failed\n"},
        {"writes nothing", "#!/bin/sh\nexit 0\n", 0, "note: no start-up image: the image writer wrote no file\n"},
        {"40 bytes", writing(32, "ZYLIMG01"), 0, "note: no start-up image: the image writer wrote 40 bytes\n"},
        {"48 bytes", writing(40, "ZYLIMG01"), 48, ""},
        {"56 bytes", writing(48, "ZYLIMG01"), 0, "note: no start-up image: the image writer wrote 56 bytes\n"},
        {"64 bytes", writing(64, ""), 0, "note: no start-up image: the file does not end as an image does\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        testing::internal::CaptureStderr();
        codegen::Bytes got = image_run(r.writer, true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.note);
        EXPECT_EQ(got.size(), r.size);
        if (r.size) {
            EXPECT_EQ(got, framed(r.size - 8, "ZYLIMG01"));
        }
        EXPECT_EQ(entries(t.at("")), 0u);
    }
}

TEST(StartImage, OnlyAMacosHostAsksForAnImage) {
    EXPECT_EQ(target_from("", "", std::string("Darwin arm64")), "aarch64-macos");
    EXPECT_EQ(target_from("", "", std::string("Linux x86_64")), "x86_64-linux");
    ASSERT_NE(host_target(), "aarch64-macos");
    EXPECT_FALSE(wants_const_image("aarch64-macos", {}));
    EXPECT_FALSE(wants_const_image(host_target(), {}));
    EXPECT_FALSE(wants_const_image("x86_64-windows", {}));
    EXPECT_EQ(macho_name("dir/sub/tool.zyl"), "tool");
    EXPECT_EQ(macho_name("a.zyl.zyl"), "a");
    EXPECT_EQ(macho_name("prog"), "prog");
}

namespace {

// The file offset at which a Mach-O file's __LINKEDIT segment starts: the
// globals begin right after the bytes before it.
size_t linkedit_offset(const codegen::Bytes& f) {
    auto le = [&](size_t at, int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; i++) v |= uint64_t(f.at(at + size_t(i))) << (8 * i);
        return v;
    };
    size_t at = 32;
    for (uint64_t k = 0, n = le(16, 4); k < n; k++) {
        if (le(at, 4) == 0x19 && std::string(reinterpret_cast<const char*>(&f[at + 8])) == "__LINKEDIT")
            return size_t(le(at + 40, 8));
        at += size_t(le(at + 4, 4));
    }
    return 0;
}

}  // namespace

// A program looks for its image in the 16 bytes before the globals. Linked
// without one, those bytes are zeros even when the constants end exactly
// like an image (a count of 0 and the magic).
TEST(StartImage, WithoutAnImageTheWordsBeforeTheGlobalsAreZero) {
    codegen::Image img = codegen::new_image();
    for (uint32_t w : {0xD503201Fu, 0xD65F03C0u})
        for (int i = 0; i < 4; i++) img.code.push_back(uint8_t(w >> (8 * i)));
    img.funcs.set("main", 0);
    // The constants start at 832 and end with the executable segment.
    img.data = framed(2 * 16384 - 832 - 8, "ZYLIMG01");
    auto plain = obj::macho(img, "p");
    ASSERT_TRUE(plain.ok()) << plain.error().to_str();
    size_t end = linkedit_offset(*plain);
    ASSERT_EQ(end, 2u * 16384);
    EXPECT_EQ(codegen::Bytes(plain->begin() + long(end - 16), plain->begin() + long(end)), framed(8, "ZYLIMG01"));
    struct Row {
        codegen::Bytes image;
        codegen::Bytes before;  // the 16 bytes before the globals
    } rows[] = {
        {{}, codegen::Bytes(16, 0)},
        {framed(40, "ZYLIMG01"), framed(8, "ZYLIMG01")},
    };
    for (const Row& r : rows) {
        auto f = image_executable(img, "p", r.image);
        ASSERT_TRUE(f.ok()) << f.error().to_str();
        size_t link = linkedit_offset(*f);
        ASSERT_GE(link, 16u);
        EXPECT_EQ(codegen::Bytes(f->begin() + long(link - 16), f->begin() + long(link)), r.before)
            << r.image.size();
    }
}
