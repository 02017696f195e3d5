// The statement instrumentation's files, written for real: a program built
// with ZYL_INSTRUMENT set and run with no variable naming its files leaves
// them beside the executable, under the access policy like any file it
// writes.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "built.hpp"

using namespace zyl;

namespace {

using rt_test::Built;

// ZYL_INSTRUMENT for the builds of one test; the runs name no output file.
class Modes {
public:
    explicit Modes(const char* modes) {
        ::setenv("ZYL_INSTRUMENT", modes, 1);
        ::unsetenv("ZYL_INSTRUMENT_OUT");
        ::unsetenv("ZYL_TRACE_OUT");
    }
    ~Modes() { ::unsetenv("ZYL_INSTRUMENT"); }
    Modes(const Modes&) = delete;
    Modes& operator=(const Modes&) = delete;
};

// Sites 0 to 3 are lines 2 to 5; the loop's body runs three times.
const char* const PROGRAM = "fn main()\n    mut i := 0\n    while i < 3\n        i += 1\n    print(i)\n";

std::string contents(const std::string& path) {
    auto t = fs::read_text(path);
    return t ? *t : "(missing)";
}

}  // namespace

TEST(RuntimeInstr, CountsGoBesideTheProgramAndEveryRunAddsItsOwn) {
    Modes m("counts");
    Built b(PROGRAM);
    ASSERT_EQ(b.why(), "");
    for (int k = 0; k < 2; ++k) {
        proc::Output out = b.run("");
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.out, "3\n");
        EXPECT_EQ(out.err, "");
    }
    std::string one = "0\t1\n1\t1\n2\t3\n3\t1\n";
    EXPECT_EQ(contents(b.exe() + ".hits"), one + one);
    EXPECT_EQ(contents(b.exe() + ".trace"), "(missing)");
}

TEST(RuntimeInstr, StepsReplaceTheTraceOfTheRunBefore) {
    Modes m("steps");
    Built b(PROGRAM);
    ASSERT_EQ(b.why(), "");
    for (int k = 0; k < 2; ++k) ASSERT_EQ(b.run("").status, 0);
    std::string body = "step " + b.dir() + "/main.zyl:4:11\n";
    std::string head = "step " + b.dir() + "/main.zyl:";
    EXPECT_EQ(contents(b.exe() + ".trace"),
              head + "2:9\n" + head + "3:5\n" + body + body + body + head + "5:10\n");
    EXPECT_EQ(contents(b.exe() + ".hits"), "(missing)");
}

TEST(RuntimeInstr, TheHitsFileNeedsAGrantToWriteIt) {
    Modes m("lines");
    Built b(PROGRAM);
    ASSERT_EQ(b.why(), "");
    proc::Output denied = b.run("fs.read=/");
    EXPECT_EQ(denied.status, 1);
    EXPECT_EQ(denied.out, "3\n");
    EXPECT_EQ(denied.err, "trap[eff.allow.3]: fs.write of `" + b.exe() +
                              ".hits` by the instrumentation's output is not allowed; allow it with --allow "
                              "fs.write=" + b.exe() + ".hits (this run allows: fs.read=/)\n");
    EXPECT_EQ(contents(b.exe() + ".hits"), "(missing)");
    proc::Output allowed = b.run("fs.write=" + b.dir());
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_EQ(contents(b.exe() + ".hits"), "0\n1\n2\n3\n");
}

// Mode 0666 less the umask, the trace replaced through a file beside it
// and the hits appended alike.
TEST(RuntimeInstr, TraceAndHitsFilesTakeTheUmask) {
    Modes m("lines,steps");
    Built b(PROGRAM);
    ASSERT_EQ(b.why(), "");
    for (auto [mask, want] : {std::pair{0, 0666}, std::pair{077, 0600}}) {
        std::remove((b.exe() + ".hits").c_str());
        std::remove((b.exe() + ".trace").c_str());
        ::umask(mode_t(mask));
        proc::Output out = b.run("");
        ::umask(022);
        ASSERT_EQ(out.status, 0) << out.err;
        for (const char* suffix : {".hits", ".trace"}) {
            auto md = fs::metadata(b.exe() + suffix);
            ASSERT_TRUE(md.ok()) << suffix;
            EXPECT_EQ(md->mode & 0777, want) << suffix << " under umask " << mask;
        }
    }
}

// Over 64 KiB of lines go out in pieces under an exclusive lock; every line
// arrives once and in order.
TEST(RuntimeInstr, ManyHitsArriveWhole) {
    Modes m("lines");
    std::string src = "fn main()\n";
    for (int k = 0; k < 20000; ++k) src += "    print(" + std::to_string(k) + ")\n";
    Built b(src);
    ASSERT_EQ(b.why(), "");
    proc::Output out = b.run("");
    ASSERT_EQ(out.status, 0) << out.err;
    std::string want;
    for (int k = 0; k < 20000; ++k) want += std::to_string(k) + "\n";
    EXPECT_EQ(contents(b.exe() + ".hits"), want);
}

// Events past the trace record's 1 MiB are dropped whole and counted: the
// summary adds up, and the trace file ends with the count.
TEST(RuntimeInstr, EventsPastTheRecordAreCounted) {
    Modes m("trace");
    Built b("fn f(n int) int\n    n + 1\n\nfn main()\n    mut i := 0\n    while i < 40000\n        i = f(i)\n    print(i)\n");
    ASSERT_EQ(b.why(), "");
    proc::Output out = b.run("");
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, "40000\n");
    int64_t shown = 0, dropped = 0;
    ASSERT_EQ(std::sscanf(out.err.c_str(), "trace: summary: %ld events shown, %ld dropped", &shown, &dropped), 2)
        << out.err;
    EXPECT_EQ(shown + dropped, 80002);
    EXPECT_GT(dropped, 0);
    std::string t = contents(b.exe() + ".trace");
    ASSERT_GT(t.size(), 1000000u);
    EXPECT_LE(t.size(), 1048576u + 24);
    EXPECT_TRUE(text::ends_with(t, "\n" + std::to_string(dropped) + "\n"));
    EXPECT_TRUE(text::starts_with(t, "call main() at 4:4\n"));
}
