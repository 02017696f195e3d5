/*
 * Exercises the host layer that the rest of the program stands on: text by code points, paths,
 * hashing, running programs, and reading and writing files. The text, path and hash tests compare
 * results with fixed values or, for hashing, with a second implementation. The process and file
 * tests act on the real system, with files kept in a fresh temporary directory for each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/identity.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "temp_dir.hpp"

namespace text_cases {

using namespace zyl;

TEST(Text, CountsCodePoints) {
    EXPECT_EQ(text::char_count("héllo"), 5);
    // The end is exclusive and both bounds count code points. In bytes, `h` is one and `é` two,
    // which is why offset 2 is byte 3 on the next line.
    EXPECT_EQ(text::slice("héllo", 1, 3), "él");
    EXPECT_EQ(text::byte_offset("héllo", 2), 3u);
    EXPECT_EQ(text::to_lower("ÉCOLE Check"), "école check");
    EXPECT_FALSE(text::valid_utf8("\xff"));
    // A lead byte with nothing after it is a character cut short, and invalid.
    EXPECT_FALSE(text::valid_utf8("a\xc3"));
    EXPECT_TRUE(text::valid_utf8("é😀"));
    EXPECT_EQ(text::chars("😀").size(), 1u);
}

// The message is worked out from the usage line alone. A word after the option inside its brackets
// is its value, so `--timeout MS` is shown in full, and MS also brings the note on whole numbers.
TEST(Text, OptionErrorNamesTheWordAndItsValue) {
    const std::string u = "usage: zyl x [--timeout MS] [--allow LIST] [--mode-x] [--budget [N]] FILE";
    struct Case {
        const char* option;
        const char* first;
    } cases[] = {
        {"--bogus", "error: unknown option `--bogus`"},
        {"--timeout", "error: `--timeout` is written `--timeout MS`, MS a whole number above 0"},
        {"--allow", "error: `--allow` is written `--allow LIST`"},
        // `--mode` is only the start of another option; `[N]` is no value word,
        // and a flag the usage lists is one the command's reader lacks.
        {"--mode", "error: unknown option `--mode`"},
        {"--budget", "error: `--budget` can't be used here"},
        {"--mode-x", "error: `--mode-x` can't be used here"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::option_error(c.option, u), std::string(c.first) + "\n" + u) << c.option;
}

// White space beyond ASCII takes several bytes, such as U+3000 with three, so trimming has to step
// by code points. Spaces inside the text stay.
TEST(Text, TrimTakesUnicodeWhiteSpace) {
    EXPECT_EQ(text::trim("\u00a0 a b\u3000\t"), "a b");
    EXPECT_EQ(text::trim_end("é\u2028"), "é");
    EXPECT_EQ(text::trim_start("\u0085x "), "x ");
    EXPECT_EQ(text::trim("\u00a0"), "");
}

// Upper means an upper-case letter only. The titlecase U+01C5 is a letter but not upper, and the
// Roman numeral U+2160 is a number and so neither. Digits of other scripts, emoji and unassigned
// code points are neither as well.
TEST(Text, LettersFollowTheUnicodeCategories) {
    struct Case {
        char32_t c;
        bool alpha;
        bool upper;
    } cases[] = {
        {U'a', true, false},     {U'Q', true, true},      {U'_', false, false},    {U'7', false, false},
        {0xAA, true, false},     {0xC9, true, true},      {0xD7, false, false},    {0x1C5, true, false},
        {0x9DC, true, false},    {0x1700, true, false},   {0x1711, true, false},   {0x860, true, false},
        {0x13F8, true, false},   {0x13F0, true, true},    {0x10D0, true, false},   {0x1F600, false, false},
        {0x1D7CE, false, false}, {0x10FB, false, false},  {0x0966, false, false},  {0x0378, false, false},
        {0x3000, false, false},  {0x2160, false, false},  {0x1D400, true, true},   {0x10FFFF, false, false},
        {0x20000, true, false},  {0x2FFFF, false, false}, {0x1E900, true, true},   {0x1E922, true, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(text::is_alpha(c.c), c.alpha) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(text::is_upper(c.c), c.upper) << std::hex << static_cast<uint32_t>(c.c);
    }
}

// A newline ends a line and doesn't start another, so a final one adds no empty entry, while an
// empty line in the middle is kept. A `\r` before the newline goes with it.
TEST(Text, Lines) {
    EXPECT_EQ(text::lines("a\r\nb\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(text::lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(text::lines("").empty());
}

// An absolute second part replaces the first when joining. A trailing slash means an empty last
// name: the base of `a/` is empty and the dir of `a/b/` is `a/b`. A stem loses only its last
// extension, and a leading dot doesn't start one.
TEST(Path, Operations) {
    struct Case {
        const char* fn;
        const char* a;
        const char* b;
        const char* want;
    } cases[] = {
        {"join", "a", "/etc", "/etc"}, {"join", "a/", "b", "a/b"},   {"join", "a", "b", "a/b"},
        {"join", "", "b", "b"},        {"join", "a", "", "a/"},      {"dir", "a", "", "."},
        {"dir", "/a", "", "/"},        {"dir", "a/b/", "", "a/b"},   {"base", "a/b.txt", "", "b.txt"},
        {"base", "a/", "", ""},        {"stem", "a/b.tar.gz", "", "b.tar"}, {"stem", ".profile", "", ".profile"},
        {"stem", "a.d/file", "", "file"},
    };
    for (auto& c : cases) {
        // Any name but the three tested runs stem, so a row for another function needs a branch of
        // its own. Only join reads `b`.
        std::string got = std::string(c.fn) == "join"  ? path::join(c.a, c.b)
                          : std::string(c.fn) == "dir" ? path::dir(c.a)
                          : std::string(c.fn) == "base" ? path::base(c.a)
                                                        : path::stem(c.a);
        EXPECT_EQ(got, c.want) << c.fn << "(" << c.a << ", " << c.b << ")";
    }
}

// Paths as the user standing in the working folder names them: a `..`
// that comes back into it goes, with the name that comes back.
TEST(Path, Tidy) {
    std::vector<std::string> here = text::split(env::cwd(), "/");
    if (here.size() < 3) GTEST_SKIP() << "the working folder needs two folders above it";
    // The expected texts depend on where the test runs, so the names come from the real folder. In
    // `/w/zyl`, for example, `../zyl/x.zyl` must become `x.zyl`, and `../../w/zyl/g/x.zyl` must
    // become `g/x.zyl`.
    std::string me = here.back(), up = here[here.size() - 2];
    struct Case {
        std::string in, want;
    } cases[] = {
        {"./x.zyl", "x.zyl"},
        {".", "."},
        {"a/./b//c", "a/b/c"},
        {"../" + me + "/x.zyl", "x.zyl"},
        {"../" + me, "."},
        {"../../" + up + "/" + me + "/g/x.zyl", "g/x.zyl"},
        {"../../" + up + "/zz_other/x.zyl", "../zz_other/x.zyl"},
        {"../zz_other/x.zyl", "../zz_other/x.zyl"},
        // A `..` inside stays: the folder before it may be a link.
        {"a/../b", "a/../b"},
        {"/abs/./x", "/abs/./x"},
    };
    for (auto& c : cases) EXPECT_EQ(path::tidy(c.in), c.want) << c.in;
}

// Known digests, in lower-case hex. The 56-letter text is the one that needs the extra block: with
// the marker byte and the eight length bytes it comes to 65, one more than a block holds.
TEST(Hash, Sha256) {
    EXPECT_EQ(hash::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hash::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hash::sha256(std::string(1000, 'a')).size(), 64u);
    // Padding that needs a block of its own, and many whole blocks.
    EXPECT_EQ(hash::sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hash::sha256(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(hash::sha256_portable("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The processor's instructions, where it has them, agree with the portable
// rounds at every length around the block and padding edges.
TEST(Hash, Sha256InstructionsAgree) {
    std::string bytes;
    // A fixed start gives the same bytes on every run; the unsigned product wraps by definition.
    uint32_t x = 12345;
    for (int i = 0; i < 4200; ++i) {
        x = x * 1103515245u + 12345u;
        bytes += static_cast<char>(x >> 24);
    }
    // 55 bytes is the longest text whose padding still fits in its block, as 55 + 1 + 8 is 64, and
    // 119 is the same edge one block later. 4200 ends in a partial block after many whole ones.
    for (size_t n : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 4096u, 4200u})
        EXPECT_EQ(hash::sha256(bytes.substr(0, n)), hash::sha256_portable(bytes.substr(0, n))) << n;
}

TEST(Errors, DisplayTexts) {
    EXPECT_EQ((fs::IoError{"a\tb", fs::IoKind::NotFound}).to_str(),
              "fs.IoError(path: \"a\\tb\", kind: fs.IoKind.NotFound)");
    EXPECT_EQ((proc::ProcError{"git", proc::ProcKind::TimedOut}).to_str(),
              "proc.ProcError(cmd: \"git\", kind: proc.ProcKind.TimedOut)");
}

// A program that ran is a success whatever its exit status, so callers must look at the status
// too. Only a program that couldn't be run comes back as an error.
TEST(Proc, RunsAndCaptures) {
    auto r = proc::run("sh", {"-c", "echo out; echo err >&2; exit 3"});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->status, 3);
    EXPECT_EQ(r->out, "out\n");
    EXPECT_EQ(r->err, "err\n");
    proc::Options o;
    // `cat` ends when its input does, so this also needs the pipe to be closed after the text is
    // written.
    o.input = "piped";
    auto c = proc::run("cat", {}, o);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->out, "piped");
    auto missing = proc::run("/no/such/program", {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, proc::ProcKind::NotFound);
}

namespace {

// A fresh directory no other run can know the name of.
std::string private_dir() {
    // Empty on failure, so callers check it before they build paths on it. The caller also removes
    // the directory.
    return zyl::test_support::make_temp_dir("zyl-host");
}

}  // namespace

TEST(Fs, ReadWriteAndErrors) {
    std::string dir = private_dir();
    ASSERT_FALSE(dir.empty());
    // Makes the missing parent `x` along with `y`.
    ASSERT_TRUE(fs::make_dir(path::join(dir, "x/y")).ok());
    ASSERT_TRUE(fs::write_text(path::join(dir, "x/y/f.zyl"), "fn main()\n").ok());
    ASSERT_TRUE(fs::write_text(path::join(dir, "a.zyl"), "").ok());
    // Runs before the files below are written, as they would be in the same directory. The walk
    // goes into subfolders and gives full paths of files in sorted order, without the folders
    // themselves.
    auto w = fs::walk(dir);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(*w, (std::vector<std::string>{dir + "/a.zyl", dir + "/x/y/f.zyl"}));
    EXPECT_EQ(*fs::read_text(path::join(dir, "x/y/f.zyl")), "fn main()\n");
    EXPECT_EQ(fs::read_text(path::join(dir, "none")).error().kind, fs::IoKind::NotFound);
    EXPECT_EQ(fs::read_text(dir).error().kind, fs::IoKind::IsDir);
    // Written as bytes because the content isn't valid UTF-8, which is what read_text has to
    // notice.
    ASSERT_TRUE(fs::write_bytes(path::join(dir, "bad"), "\xff").ok());
    EXPECT_EQ(fs::read_text(path::join(dir, "bad")).error().kind, fs::IoKind::InvalidUtf8);
    // A byte-order mark goes only at the very start; bytes keep it.
    ASSERT_TRUE(fs::write_bytes(path::join(dir, "bom"), "\xEF\xBB\xBF" "a\xEF\xBB\xBF").ok());
    EXPECT_EQ(*fs::read_text(path::join(dir, "bom")), "a\xEF\xBB\xBF");
    // Three bytes for each mark and one for the letter.
    EXPECT_EQ(fs::read_bytes(path::join(dir, "bom"))->size(), 7u);
    proc::run("rm", {"-rf", dir});
}

// Devices and pipes would be read without end or wait for a writer forever;
// a file past the bound is refused before it is read.
TEST(Fs, ReadsOnlyRegularFilesUpToTheBound) {
    std::string dir = private_dir();
    ASSERT_FALSE(dir.empty());
    std::string fifo = path::join(dir, "fifo"), big = path::join(dir, "big.zyl");
    // Nothing ever opens the other end, so a plain open for reading would hang the test here.
    ASSERT_EQ(proc::run("mkfifo", {fifo})->status, 0);
    // Sets the size without writing the content; one byte over is the smallest file to be refused.
    ASSERT_EQ(proc::run("truncate", {"-s", std::to_string(fs::MAX_READ_BYTES + 1), big})->status, 0);
    struct Case {
        std::string path;
        std::string want;
    } cases[] = {
        {"/dev/zero", "fs.IoError(path: \"/dev/zero\", kind: fs.IoKind.Other): not a regular file"},
        {fifo, "fs.IoError(path: \"" + fifo + "\", kind: fs.IoKind.Other): not a regular file"},
        {big, "fs.IoError(path: \"" + big + "\", kind: fs.IoKind.Other): bigger than 256 MiB"},
    };
    for (auto& c : cases) {
        auto r = fs::read_text(c.path);
        ASSERT_FALSE(r.ok()) << c.path;
        // The reason follows the closing bracket, and it alone tells these cases apart, as all
        // three have the kind Other.
        EXPECT_EQ(r.error().to_str(), c.want);
    }
    proc::run("rm", {"-rf", dir});
}

}  // namespace text_cases
