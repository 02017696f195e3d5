// The native build road from the command line to a running executable, with
// the lowering answering a small MIR program: build output, the cache and
// its key, run and prepare, and the modes of what the build creates.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>

#include "build/build_cache.hpp"
#include "build/private_dirs.hpp"
#include "build/target.hpp"
#include "fixture.hpp"
#include "host/sys.hpp"
#include "main/cmd_build.hpp"
#include "main/prepare_run.hpp"
#include "mir/ir/mir_read.hpp"

using namespace zyl;
using namespace zyl::build;
using namespace zyl::main;

namespace {

// main writes string #0 to standard output and exits with STATUS.
const char* const PROGRAM = R"(# MIR (unstable) of app.zyl

fn rt.init() unit
  b0:
    return

fn rt.exit(v0 int) unit
  b0(v0 int):
    v1 int = const 60
    v2 int = prim syscall(v1, v0)
    unreachable

fn main() unit
  b0:
    v0 str = str #0
    v1 int = prim str_addr(v0)
    v2 int = load v1 +0
    v3 int = const 16
    v4 int = add v1, v3
    v5 int = const 1
    v6 int = prim syscall(v5, v5, v4, v2)
    v7 int = const STATUS
    v8 unit = call rt.exit(v7)
    unreachable
)";

// Makes the module that the lowering hands back, so a test chooses what the built executable
// prints and its exit status.
mir::Module program(int status, const std::string& says) {
    std::string text = PROGRAM;
    // 6 is the length of the word STATUS, which the text must contain: without it find gives npos
    // and replace throws.
    text.replace(text.find("STATUS"), 6, std::to_string(status));
    auto m = mir::read_module(text);
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
    // A function that returns a value can't use ASSERT, so a module that fails to parse marks the
    // test as failed and an empty one goes on in its place.
    mir::Module out = m.ok() ? *m : mir::Module{};
    // The text names str #0 without defining it, so the table is filled here. main takes the
    // length from the start of the string object and the bytes from offset 16, so the text can
    // have any length.
    out.strs.resize(1);
    out.strs[0] = says;
    return out;
}

// The executables of the cache: 64 hexadecimal digits, ".exe" for Windows.
std::vector<std::string> entries_of(const std::string& dir) {
    // The list beside an entry ends in .files, which makes its name 70 characters long, so it is
    // not counted as a second entry.
    std::vector<std::string> out;
    auto names = fs::list_dir(dir);
    if (names)
        for (const std::string& n : *names)
            if (n.size() == 64 || (n.size() == 68 && n.ends_with(".exe"))) out.push_back(path::join(dir, n));
    return out;
}

// Follows links and keeps the permission bits only. A path that can't be read gives -1, which
// equals no mode a test expects.
int mode_of(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// One text serves all three runtime files: the lowering answers from standing_module, so here
// these bytes matter for the cache key and not for the program that comes out.
const char* const RUNTIME_FILE = "fn rt_one() int\n    1\n";

// A checkout (compiler/rt/native, std), a program beside a C header, a
// compiler executable of its own for the key, and a cache directory.
class BuildRoad : public ::testing::Test {
protected:
    // Must stay the first member: the variables below take their values from t.at, and members are
    // initialised in the order they are declared.
    build_test::Tree t;
    build_test::EnvVar compiler{"ZYL_COMPILER", t.at("compiler").c_str()};
    // The cache lies inside the test's own tree and is not created here, so a test can look at the
    // folders the build makes.
    build_test::EnvVar cache{"ZYL_CACHE_DIR", t.at("cache/zyl/build").c_str()};
    // The loop analysis would load the program: these tests do not need it.
    build_test::EnvVar parallel{"ZYL_PARALLEL", "0"};
    std::string app;

    void SetUp() override {
        for (const char* f : {"prim.zyl", "core.zyl", "math.zyl"})
            t.put(std::string("compiler/rt/native/") + f, RUNTIME_FILE);
        t.put("std/io/io.zyl", "fn io_one() int\n    1\n");
        // One header includes the other, so a test can change the inner one alone and see whether
        // the key follows the include.
        t.put("prog/lib.h", "#include \"inner.h\"\nint lib_one(void);\n");
        t.put("prog/inner.h", "#define INNER 1\n");
        app = t.put("prog/app.zyl", "use c \"lib.h\" as lib\n\nfn main()\n    print(1)\n");
        // A small text file takes the place of the compiler in the key, so a test can change the
        // compiler by rewriting it.
        set_key_compiler_exe(t.put("zylc", "compiler one"));
        // The module and the counter live outside the fixture and outlast it, so each test has to
        // set them again.
        build_test::standing_module() = program(3, "hi\n");
        build_test::lower_calls() = 0;
    }
    void TearDown() override {
        build_test::standing_module().reset();
        // The path set in SetUp points into this test's tree and must not stay behind for the next
        // test.
        set_key_compiler_exe("");
    }

    // Gives a build with the target set and the other fields at their defaults, which a test then
    // changes one by one.
    Build build_of(const std::string& file) const {
        Build b;
        b.file = file;
        b.target = TARGET_X64_LINUX;
        return b;
    }
};

}  // namespace

TEST_F(BuildRoad, BuildWritesAnExecutableThatRunsOnItsOwn) {
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "through the cache" : "--no-cache");
        std::string out = t.at(cached ? "out-cached" : "out-fresh");
        std::vector<std::string> args{app, "-o", out};
        if (!cached) args.push_back("--no-cache");
        EXPECT_EQ(build_cli(args), 0);
        // The executable handed to the user is open to everyone for reading and running, while the
        // entry in the cache is 0700.
        EXPECT_EQ(mode_of(out), 0755);
        auto ran = proc::run(out, {});
        ASSERT_TRUE(ran.ok());
        // 3 is the status the standing module was made with in SetUp, so the program really ran to
        // its own exit.
        EXPECT_EQ(ran->status, 3);
        EXPECT_EQ(ran->out, "hi\n");
    }
    // Only the cached build left an entry.
    EXPECT_EQ(entries_of(cache_dir()).size(), 1u);
}

TEST_F(BuildRoad, RunPassesTheStatusThroughAndHitsTheCacheTheSecondTime) {
    for (int round = 1; round <= 2; ++round) {
        ::testing::internal::CaptureStdout();
        int status = cli_run({app, "--no-attach"});
        std::fflush(stdout);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hi\n");
        EXPECT_EQ(status, 3);
        // The count is 1 in both rounds: the first lowers the program and the second takes the
        // executable from the cache.
        EXPECT_EQ(build_test::lower_calls(), 1) << "round " << round;
    }
    // A changed program is built again and its own status comes back.
    build_test::standing_module() = program(0, "");
    // The new module alone would go unnoticed, since the key comes from the source text. Both have
    // to change for the second program to be built.
    t.put("prog/app.zyl", "use c \"lib.h\" as lib\n\nfn main()\n    print(2)\n");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(cli_run({"--no-attach", app}), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(build_test::lower_calls(), 2);
}

TEST_F(BuildRoad, AttachIsOffByDefault) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(cli_prepare_cmd({app}), 0);
    std::fflush(stdout);
    std::string printed = ::testing::internal::GetCapturedStdout();
    // The printed path is the entry of a build with attach off. The check below shows that attach
    // would give another path, so this comparison does tell the two apart.
    EXPECT_EQ(printed, cache_entry(build_of(app)) + "\n");
    Build attached = build_of(app);
    attached.attach = true;
    EXPECT_NE(printed, cache_entry(attached) + "\n");
}

TEST_F(BuildRoad, EveryInputOfTheBuildIsInTheKey) {
    struct Case {
        const char* name;
        std::function<void()> edit;
        // True if the edit must lead to another entry and one more lowering; false if path and
        // count must both stay as they were.
        bool misses;
    };
    // The table needs both kinds of rows: an input missing from the key would bring back an
    // outdated executable, and one too many would cause needless builds.
    std::vector<Case> cases{
        {"the source", [&] { t.put("prog/app.zyl", "use c \"lib.h\" as lib\n\nfn main()\n    print(2)\n"); }, true},
        {"a folder beside it that no `use` names", [&] { t.put("prog/more/unused.zyl", "fn f() int\n    1\n"); },
         false},
        {"the runtime", [&] { t.put("compiler/rt/native/core.zyl", "fn rt_two() int\n    2\n"); }, true},
        {"the standard library", [&] { t.put("std/io/io.zyl", "fn io_two() int\n    2\n"); }, true},
        {"the compiler executable", [&] { t.put("zylc", "compiler two"); }, true},
        {"the C header", [&] { t.put("prog/lib.h", "#include \"inner.h\"\nint lib_two(void);\n"); }, true},
        {"a header the C header includes", [&] { t.put("prog/inner.h", "#define INNER 2\n"); }, true},
        {"zyl.pkg", [&] { t.put("prog/zyl.pkg", "name app\n"); }, true},
        {"zyl.lock", [&] { t.put("prog/zyl.lock", "lock\n"); }, true},
        {"a file of another kind", [&] { t.put("prog/notes.txt", "notes\n"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Edits stay in place from case to case, so every case first prepares the tree as the
        // earlier ones left it. The count is read after that, which leaves only the build caused
        // by this edit.
        std::string before = cli_prepare_with(app, "0", "0", false);
        int64_t calls = build_test::lower_calls();
        c.edit();
        std::string after = cli_prepare_with(app, "0", "0", false);
        EXPECT_EQ(before != after, c.misses);
        EXPECT_EQ(build_test::lower_calls(), calls + (c.misses ? 1 : 0));
        EXPECT_TRUE(fs::exists(after));
    }
}

TEST_F(BuildRoad, KeyHeaderAndSwitches) {
    // Unset first, so that the expected header doesn't depend on the environment the tests are
    // started from.
    build_test::EnvVar i("ZYL_INSTRUMENT", nullptr), s("ZYL_SANITIZE", nullptr), o("ZYL_OPT_OFF", nullptr),
        sch("ZYL_SCHEDULE", nullptr);
    Build plain = build_of("app.zyl");
    std::string text = cache_key_text(plain);
    // The spaces at the end belong to the header. The file name stands in it as it was given, so
    // app.zyl and ./app.zyl have different keys although they name the same file.
    EXPECT_EQ(text.substr(0, text.find('\n')), "zyl-native-cache-4 x86_64-linux 0 0 false app.zyl false false   ");
    std::string key = cache_key(plain);
    EXPECT_EQ(key.size(), 64u);
    // Every change is made on a new copy of plain, so it is compared with the original key alone.
    auto with = [&](std::function<void(Build&)> change) {
        Build b = plain;
        change(b);
        return cache_key(b);
    };
    EXPECT_NE(with([](Build& b) { b.ms = "100"; }), key);
    EXPECT_NE(with([](Build& b) { b.attach = true; }), key);
    EXPECT_NE(with([](Build& b) { b.target = "x86_64-windows"; }), key);
    EXPECT_NE(with([](Build& b) { b.file = "./app.zyl"; }), key);
    for (const char* var : {"ZYL_INSTRUMENT", "ZYL_SANITIZE", "ZYL_OPT_OFF"}) {
        build_test::EnvVar v(var, "x");
        EXPECT_NE(cache_key(plain), key) << var;
    }
    build_test::EnvVar r1("ZYL_SCHEDULE", "random");
    std::string random = cache_key(plain);
    EXPECT_NE(random, key);
    // The seed after the colon is not part of the key: random:7 shares its entry with random.
    build_test::EnvVar r2("ZYL_SCHEDULE", "random:7");
    EXPECT_EQ(cache_key(plain), random);
}

TEST_F(BuildRoad, TrimKeepsTheSixtyFourNewest) {
    std::string dir = t.at("trim");
    ASSERT_TRUE(make_private_dirs(dir).ok());
    // Fills the number up to 64 characters, the length of an entry's name: 10 becomes 62 times the
    // letter a followed by 10.
    auto name = [](int k) {
        std::string n = std::to_string(k);
        return std::string(64 - n.size(), 'a') + n;
    };
    int64_t now = time::now_ms();
    // Entry k was last used k minutes ago; 66 entries, one of them for Windows.
    for (int k = 0; k < 66; ++k) {
        // Entry 10 gets the Windows suffix. It is recent enough to stay, and it has to count as
        // one of the 64.
        std::string p = t.put("trim/" + name(k) + (k == 10 ? ".exe" : ""), "x");
        // The time of last change stands for the last use; 60000 milliseconds are one minute, so
        // entry 65 is 65 minutes old.
        ASSERT_TRUE(fs::set_modified(p, now - int64_t(k) * 60000).ok());
    }
    // Neither counted nor removed, however old.
    std::string other = t.put("trim/" + std::string(64, 'b') + ".tmp", "x");
    std::string not_exe = t.put("trim/" + std::string(64, 'c') + ".bin", "x");
    // Time 0 makes them older than all the entries, so they would be the first to go if trimming
    // looked at them.
    for (const std::string& p : {other, not_exe}) ASSERT_TRUE(fs::set_modified(p, 0).ok());
    cache_trim(dir);
    auto left = fs::list_dir(dir);
    ASSERT_TRUE(left.ok());
    // 68 files went in. Entries 64 and 65 are removed, which leaves 64 entries and the two other
    // files.
    EXPECT_EQ(left->size(), 66u);
    EXPECT_FALSE(fs::exists(path::join(dir, name(64))));
    EXPECT_FALSE(fs::exists(path::join(dir, name(65))));
    // Counting from 0, entry 63 is the 64th newest and so the last one kept.
    EXPECT_TRUE(fs::exists(path::join(dir, name(63))));
    EXPECT_TRUE(fs::exists(path::join(dir, name(10) + ".exe")));
}

TEST_F(BuildRoad, WhatTheBuildCreatesIsPrivate) {
    EXPECT_EQ(build_cli({app, "-o", t.at("app")}), 0);
    // None of the three folders existed before, so the mode has to be right on every level and not
    // just on the innermost.
    for (const char* d : {"cache", "cache/zyl", "cache/zyl/build"}) EXPECT_EQ(mode_of(t.at(d)), 0700) << d;
    auto entries = entries_of(cache_dir());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(mode_of(entries[0]), 0700);
    // The list is only read and written, so it needs no execute bit, unlike the entry.
    EXPECT_EQ(mode_of(entries[0] + ".files"), 0600);

    build_test::EnvVar tmp("TMPDIR", t.at("").c_str());
    auto a = make_private_temp_dir("zyl-image-");
    // The same prefix a second time must give a new folder, not the one that exists.
    auto b = make_private_temp_dir("zyl-image-");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(*a, *b);
    EXPECT_EQ(path::dir(*a) + "/", t.at(""));
    EXPECT_EQ(mode_of(*a), 0700);
    // Puts a file in the folder, so the removal has to deal with contents too.
    t.put(path::base(*a) + "/writer", "x");
    EXPECT_TRUE(remove_private_dir(*a));
    EXPECT_FALSE(fs::exists(*a));
}

TEST_F(BuildRoad, DefaultNameNeverWritesOverADirectory) {
    std::string was = env::cwd();
    // default_out is given relative paths, and prog is a directory only when seen from the tree's
    // root.
    ASSERT_EQ(::chdir(t.at("").c_str()), 0);
    // The default name drops the folders and the .zyl ending, so the executable lands in the
    // current directory.
    EXPECT_EQ(default_out("prog/app.zyl"), "app");
    EXPECT_EQ(default_out("elsewhere/tool"), "tool");
    // EXPECT_EXIT runs the call in a child process, so the exit doesn't end the test program.
    EXPECT_EXIT(default_out("prog"), ::testing::ExitedWithCode(2),
                "error\\[native.build.3\\]: can't write the executable over the directory prog: name it with -o OUT");
    // Nothing follows the last slash, so there is no name to take; this is a different error from
    // the one for prog.
    EXPECT_EXIT(default_out("prog/"), ::testing::ExitedWithCode(2), "can't name the executable after prog/");
    // The working directory belongs to the whole process, so later tests would start in a removed
    // tree without this.
    ASSERT_EQ(::chdir(was.c_str()), 0);
}

TEST_F(BuildRoad, FailuresEndTheBuild) {
    // The import names a module that doesn't exist, so the build fails while reading the program.
    Build b = build_of(t.put("prog/broken.zyl", "use missing\n\nfn main()\n    print(1)\n"));
    b.out = t.at("broken");
    b.attach = true;
    // The attach route gives up once, then the plain route reports the file.
    EXPECT_EXIT(compile_fresh(b), ::testing::ExitedWithCode(1),
                "^warning\\[attach.run.2\\]: attach is off for this run: fs.IoError\\(path: \"[^\"]*/prog/missing\", "
                "kind: fs.IoKind.NotFound\\)\n"
                "error\\[native.build.3\\]: fs.IoError\\(path: \"[^\"]*/prog/missing\", kind: fs.IoKind.NotFound\\)\n$");
    // A wrong target is found only once the program is lowered.
    Build wrong = build_of(app);
    wrong.out = t.at("wrong");
    // The space at the end is on purpose: target names are compared exactly, not trimmed.
    wrong.target = "x86_64-linux ";
    EXPECT_EXIT(compile_fresh(wrong), ::testing::ExitedWithCode(2), "unknown target `x86_64-linux `");
    // The build ran in a child process but wrote to the same file system, so a half-made output
    // would be seen here.
    EXPECT_FALSE(fs::exists(wrong.out));
}

TEST(BuildArgs, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        // The defaults let a row give only what differs: a row with just its arguments and true
        // expects no output name, a time limit of "0" and the cache on.
        const char* out = "";
        const char* ms = "0";
        bool cache = true;
    };
    // -o takes the next word as it is, even -x, and the last -o wins. A time limit must be a whole
    // number above zero, so 0, -5 and 1.5 are refused, as are a second file and a line without
    // one.
    std::vector<Case> cases{
        {{"a.zyl"}, true},
        {{"a.zyl", "-o", "-x"}, true, "-x"},
        {{"-o", "b", "a.zyl", "-o", "c"}, true, "c"},
        {{"a.zyl", "--timeout", "5000", "--no-cache"}, true, "", "5000", false},
        {{"a.zyl", "--unsafe", "driver"}, true},
        {{}, false},
        {{"a.zyl", "-o"}, false},
        {{"a.zyl", "b.zyl"}, false},
        {{"a.zyl", "--timeout", "0"}, false},
        {{"a.zyl", "--timeout", "-5"}, false},
        {{"a.zyl", "--timeout", "1.5"}, false},
        {{"a.zyl", "--max-memory", "many"}, false},
        {{"a.zyl", "--unsafe", "all"}, false},
        {{"a.zyl", "--fast"}, false},
        {{"--no-cache"}, false},
    };
    for (const Case& c : cases) {
        auto b = read_build_args(c.args);
        ASSERT_EQ(b.has_value(), c.ok) << ::testing::PrintToString(c.args);
        // A refused command line has no build to look into.
        if (!b) continue;
        EXPECT_EQ(b->file, "a.zyl");
        EXPECT_EQ(b->out, c.out);
        EXPECT_EQ(b->ms, c.ms);
        EXPECT_EQ(b->cache, c.cache);
    }
}

TEST(Targets, HostDetection) {
    struct Case {
        const char* os;
        const char* arch;
        std::optional<std::string> uname;
        const char* target;
    };
    // Windows_NT in the first column wins even over a uname that says Linux. Without it uname
    // decides, and what it doesn't settle ends as x86_64-linux, including Darwin on x86_64.
    std::vector<Case> cases{
        {"Windows_NT", "ARM64", "Linux aarch64", "aarch64-windows"},
        {"Windows_NT", "AMD64", std::nullopt, "x86_64-windows"},
        {"Windows_NT", "", std::nullopt, "x86_64-windows"},
        {"", "", "MINGW64_NT-10.0 x86_64", "x86_64-windows"},
        {"", "", "MSYS_NT-10.0 ARM64", "aarch64-windows"},
        {"", "", "CYGWIN_NT-10.0 aarch64", "aarch64-windows"},
        {"", "", "Darwin arm64", "aarch64-macos"},
        {"", "", "Darwin x86_64", "x86_64-linux"},
        {"", "", "Linux arm64", "aarch64-linux"},
        {"", "", "Linux aarch64", "aarch64-linux"},
        {"", "", "Linux x86_64", "x86_64-linux"},
        {"", "", std::nullopt, "x86_64-linux"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(target_from(c.os, c.arch, c.uname), c.target) << c.os << " " << c.uname.value_or("(none)");
    EXPECT_EQ(exe_suffix("x86_64-windows"), ".exe");
    // The suffix goes by the windows part of the name and not by a list of known targets.
    EXPECT_EQ(exe_suffix("my-windows"), ".exe");
    EXPECT_EQ(exe_suffix("aarch64-macos"), "");
}

TEST(Targets, OnlyTargetsWithABackEndWrite) {
    mir::Module m = program(0, "");
    std::string hex = executable_hex(m, "a.zyl", "x86_64-linux");
    // These are the four bytes that open every ELF file: 7f and the letters ELF.
    EXPECT_EQ(hex.substr(0, 8), "7f454c46");
    // The first line holds 128 hexadecimal digits, which is 64 bytes.
    EXPECT_EQ(hex.find('\n'), 128u);
    // aarch64-linux is a name that target_from can return, yet it is refused here as having no
    // back end. The other two differ from the accepted name by a space and by a capital letter.
    for (const char* target : {"aarch64-linux", "x86_64-linux ", "X86_64-linux"})
        EXPECT_EXIT(executable_list(m, "a.zyl", target), ::testing::ExitedWithCode(2),
                    "error\\[native.build.3\\]: unknown target `" + std::string(target) + "`") << target;
}

TEST(BuildCache, DirectoryChoice) {
    // Values of ZYL_CACHE_DIR, XDG_CACHE_HOME, LOCALAPPDATA and HOME; null unsets.
    using Vars = std::array<const char*, 4>;
    // ZYL_CACHE_DIR is used as it stands. The next two get zyl/build added and HOME gets
    // .cache/zyl/build; with none of them the cache goes under the current directory.
    std::vector<std::pair<Vars, const char*>> cases{
        {{"/c", "/x", "/l", "/h"}, "/c"},
        {{"", "/x", "/l", "/h"}, "/x/zyl/build"},
        {{nullptr, nullptr, "/l", "/h"}, "/l/zyl/build"},
        {{nullptr, "", "", "/h"}, "/h/.cache/zyl/build"},
        {{nullptr, nullptr, nullptr, nullptr}, "./.cache/zyl/build"},
    };
    for (const auto& [v, dir] : cases) {
        build_test::EnvVar a("ZYL_CACHE_DIR", v[0]), b("XDG_CACHE_HOME", v[1]), l("LOCALAPPDATA", v[2]),
            h("HOME", v[3]);
        EXPECT_EQ(cache_dir(), dir);
    }
}

// The lowering's answer printed what the source said when the build read it.
class CacheTrust : public BuildRoad {
protected:
    // Builds through the cache as `run` does and runs the entry.
    std::string run_once(const std::string& file) {
        // The path comes back whether the entry was just built or already there, so callers
        // compare lower_calls to tell which it was.
        std::string entry = cli_prepare_with(file, "0", "0", false);
        auto ran = proc::run(entry, {});
        return ran.ok() ? ran->out : "(did not run)";
    }
    // Changes the next answer of the lowering without touching the source, so the output shows
    // which build an entry came from.
    void says(const std::string& text) { build_test::standing_module() = program(0, text); }
};

TEST_F(CacheTrust, AnEditDuringTheBuildIsNotStoredUnderTheOldText) {
    says("old\n");
    std::string v1 = t.at("prog/app.zyl");
    Build b = build_of(app);
    // The key is made from the first text; the source changes before the
    // build reads it, and the build must still read the first text.
    std::string entry = cache_entry(b);
    t.put("prog/app.zyl", "use c \"lib.h\" as lib\n\nfn main()\n    print(99)\n");
    // cache_store is called directly here, so the folder has to be made by hand first.
    make_cache_dir(cache_dir());
    cache_store(b, entry);
    // Looks at the source the lowering was really given: the edit made after the key must not be
    // in it.
    EXPECT_EQ(build_test::last_call().input.at(0).text.find("print(99)"), std::string::npos);
    // The entry's list names the bytes it was built from: the new text
    // doesn't match it, the old one does.
    EXPECT_FALSE(cache_valid(entry, TARGET_X64_LINUX));
    // Writes the same bytes as SetUp did. The entry is valid again although the file is newer, so
    // the content counts and not the time.
    t.put("prog/app.zyl", "use c \"lib.h\" as lib\n\nfn main()\n    print(1)\n");
    EXPECT_TRUE(cache_valid(entry, TARGET_X64_LINUX));
}

TEST_F(CacheTrust, AModuleThroughALinkIsSeenWhenItChanges) {
    t.put("lib/real/shapes.zyl", "pub fn one() int\n    1\n");
    std::string main = t.put("linked/main.zyl", "use shapes\n\nfn main()\n    print(shapes.one())\n");
    // The module's folder is a link to a place outside the program's folder, so a change there is
    // seen only if the link is followed.
    ASSERT_EQ(::symlink(t.at("lib/real").c_str(), t.at("linked/shapes").c_str()), 0);
    says("one\n");
    EXPECT_EQ(run_once(main), "one\n");
    int64_t calls = build_test::lower_calls();
    // Nothing has changed, so this run must come from the cache and leave the count alone.
    EXPECT_EQ(run_once(main), "one\n");
    EXPECT_EQ(build_test::lower_calls(), calls);
    says("two\n");
    // The edit goes through the real path and not through the link, which is the change the key
    // has to notice.
    t.put("lib/real/shapes.zyl", "pub fn one() int\n    2\n");
    EXPECT_EQ(run_once(main), "two\n");
    EXPECT_EQ(build_test::lower_calls(), calls + 1);
}

TEST_F(CacheTrust, DamagedOrPlantedEntriesAreBuiltAgain) {
    struct Case {
        const char* name;
        std::function<void(const std::string& entry)> harm;
    };
    std::vector<Case> cases{
        {"cut short", [&](const std::string& e) { ASSERT_TRUE(fs::write_bytes(e, "\x7f" "ELF\x02\x01\x01").ok()); }},
        {"not an executable", [&](const std::string& e) { ASSERT_TRUE(fs::write_text(e, "#!/bin/sh\necho planted\n").ok()); }},
        {"without its list", [&](const std::string& e) { ASSERT_TRUE(fs::remove(e + ".files").ok()); }},
        {"writable by others", [&](const std::string& e) { ASSERT_TRUE(fs::set_mode(e, 0777).ok()); }},
        {"a link", [&](const std::string& e) {
             // The file behind the link is still the good executable, so being a link is the only
             // reason to refuse the entry.
             ASSERT_TRUE(fs::rename(e, e + ".real").ok());
             ASSERT_EQ(::symlink((e + ".real").c_str(), e.c_str()), 0);
         }},
    };
    says("whole\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a whole entry, since the case before ended by damaging it.
        std::string entry = cli_prepare_with(app, "0", "0", false);
        c.harm(entry);
        EXPECT_FALSE(cache_valid(entry, TARGET_X64_LINUX));
        // Read after the damage, so the difference below is the one build that replaces the entry.
        int64_t calls = build_test::lower_calls();
        EXPECT_EQ(run_once(app), "whole\n");
        EXPECT_EQ(build_test::lower_calls(), calls + 1);
        EXPECT_TRUE(cache_valid(entry, TARGET_X64_LINUX));
        std::string out = t.at(std::string("out-") + c.name);
        // The same damage again, this time for the road that writes an output file: build_cli must
        // not hand the damaged entry to the user.
        c.harm(entry);
        EXPECT_EQ(build_cli({app, "-o", out}), 0);
        auto ran = proc::run(out, {});
        ASSERT_TRUE(ran.ok());
        EXPECT_EQ(ran->out, "whole\n");
    }
}

TEST_F(CacheTrust, ACacheFolderOthersCanWriteIsRefused) {
    std::string dir = t.at("shared-cache");
    ASSERT_TRUE(make_private_dirs(dir).ok());
    EXPECT_EQ(cache_dir_problem(dir), std::nullopt);
    // A folder that doesn't exist yet is no problem, as the build will make it itself.
    EXPECT_EQ(cache_dir_problem(t.at("not-made-yet")), std::nullopt);
    ASSERT_TRUE(fs::set_mode(dir, 0777).ok());
    auto why = cache_dir_problem(dir);
    ASSERT_TRUE(why.has_value());
    EXPECT_NE(why->find("`" + dir + "` can be written by other users"), std::string::npos) << *why;
    // Takes the write permission of others away again, so the folder can serve as the cache below.
    ASSERT_TRUE(fs::set_mode(dir, 0700).ok());
    // The compiler's digest is remembered inside the folder, not beside it.
    build_test::EnvVar inside("ZYL_CACHE_DIR", dir.c_str());
    (void)cache_entry(build_of(app));
    EXPECT_TRUE(fs::exists(path::join(dir, "compiler.digest")));
    EXPECT_FALSE(fs::exists(path::join(t.at(""), "compiler.digest")));
}
