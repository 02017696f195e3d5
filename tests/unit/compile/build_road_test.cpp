// The native build road from the command line to a running executable, with
// the lowering answering a small MIR program: build output, the cache and
// its key, run and prepare, and the modes of what the build creates.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>

#include "compile/build_cache.hpp"
#include "compile/key_memo.hpp"
#include "compile/private_dirs.hpp"
#include "compile/target.hpp"
#include "fixture.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/cmd_build.hpp"
#include "main/prepare_run.hpp"
#include "mir/ir/mir_read.hpp"
#include "obj/link.hpp"

using namespace zyl;
using namespace zyl::compile;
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
    v2 int = prim pload32(v1)
    v3 int = const 8
    v4 int = add v1, v3
    v5 int = const 1
    v6 int = prim syscall(v5, v5, v4, v2)
    v7 int = const STATUS
    v8 unit = call rt.exit(v7)
    unreachable
)";

// The module of MIR text whose string #0 is `says`.
mir::Module module_of(const std::string& text, const std::string& says) {
    auto m = mir::read_module(text);
    // The error text is asked for only when reading failed, since a result that is ok has none to
    // give.
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
    // Text that doesn't read fails the test above, and an empty module stands in so that the
    // caller can go on.
    mir::Module out = m.ok() ? *m : mir::Module{};
    // The table is cut or grown to exactly one string, the one that `str #0` in the text refers
    // to.
    out.strs.resize(1);
    out.strs[0] = says;
    return out;
}

// The program finds the length of string #0 as 32 bits at its address and the bytes 8 further on,
// and writes that many. An empty `says` therefore prints nothing and the program just exits with
// `status`.
mir::Module program(int status, const std::string& says) {
    std::string text = PROGRAM;
    // 6 is the length of the placeholder STATUS; program(3, ...) turns `const STATUS` into `const
    // 3`.
    text.replace(text.find("STATUS"), 6, std::to_string(status));
    return module_of(text, says);
}

// Writes the prompt, reads one chunk of standard input into a mapped page,
// writes it back and exits with 7.
mir::Module echo_program(const std::string& prompt) {
    std::string text = PROGRAM;
    // The tail goes on from the values the kept part has defined: v5, the constant 1, serves again
    // as the descriptor of standard output. v13 is the new page of 4096 bytes, v14 the count that
    // the read returned, and just that many bytes are written back.
    const char* tail = R"(    v7 int = const 9
    v8 int = const 0
    v9 int = const 4096
    v10 int = const 3
    v11 int = const 34
    v12 int = const -1
    v13 int = prim syscall(v7, v8, v9, v10, v11, v12, v8)
    v14 int = prim syscall(v8, v8, v13, v9)
    v15 int = prim syscall(v5, v5, v13, v14)
    v16 int = const 7
    v17 unit = call rt.exit(v16)
    unreachable
)";
    // Everything before the line that defines v7 is kept, so the prompt is still written first.
    // The cut must fall at the start of that line, because the tail defines v7 again.
    return module_of(text.substr(0, text.find("    v7 int = const STATUS")) + tail, prompt);
}

// `zyl run` in a child process, its standard input and output on pipes; it
// reports how often it lowered on a third pipe before it runs the program.
struct Child {
    // The parent's side of the child: `in` is the end it writes to, `out` and `calls` are ends it
    // reads from. -1 marks a descriptor that isn't open.
    pid_t pid = -1;
    int in = -1, out = -1, calls = -1;

    // Returns fewer than n bytes when the child closes its output, when reading fails or when
    // nothing arrives for 20 seconds. The caller sees that as a text that doesn't match, not as a
    // test that hangs.
    std::string read_exactly(size_t n) {
        std::string got;
        char buf[256];
        while (got.size() < n) {
            struct pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) break;
            // Asks for no more than is still missing, so what the child wrote beyond n stays in
            // the pipe for the next call. With n = 6 the first read takes at most 6 bytes even if
            // more are waiting.
            ssize_t k = ::read(out, buf, std::min(sizeof buf, n - got.size()));
            if (k <= 0) break;
            got.append(buf, size_t(k));
        }
        return got;
    }
    // Reads until the child's output ends; 1 MiB is a ceiling far above what these programs print.
    std::string read_all() { return read_exactly(1 << 20); }
    // Closes the pipe after writing, so a program that reads on meets the end of its input. It can
    // therefore be called once per child.
    void answer(const std::string& s) {
        EXPECT_EQ(::write(in, s.data(), s.size()), ssize_t(s.size()));
        ::close(in);
        in = -1;
    }
    int wait() {
        // An input that answer hasn't closed is closed before waiting; otherwise a child still
        // reading and a parent waiting for it would hold each other up.
        if (in >= 0) ::close(in);
        int st = 0;
        ::waitpid(pid, &st, 0);
        ::close(out);
        // A child ended by a signal gives 128 plus the signal's number, as a shell reports it, so
        // 9 comes back as 137 and stays apart from the small statuses the tests expect.
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
};

// The first word of args is the file, or `--no-attach` with the file after it. The parent closes
// the child's ends of the pipes after the fork: if it kept the write end of `out`, read_all would
// not see the end of the output.
Child run_child(const std::vector<std::string>& args) {
    int in[2], out[2], calls[2];
    // A plain `|` makes the three calls and gives 0 only if they all returned 0.
    EXPECT_EQ(::pipe(in) | ::pipe(out) | ::pipe(calls), 0);
    Child c;
    // The child would write what the parent still buffers.
    std::fflush(stdout);
    c.pid = ::fork();
    // The child prepares the program first, so that the lowering count can be sent while this code
    // still has control. The cli_run that follows then finds the entry already stored.
    if (c.pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[1]);
        ::close(out[0]);
        ::close(calls[0]);
        (void)cli_prepare_with(args[args[0] == "--no-attach" ? 1 : 0], 0, 0, false, mir::OptSwitches::read(zyl::env::get));
        // The counter was copied at the fork and goes on from the parent's value, so it is the
        // child's own count only if the parent stood at 0.
        std::string n = std::to_string(build_test::lower_calls());
        (void)!::write(calls[1], n.data(), n.size());
        ::close(calls[1]);
        // Reached with a status only when cli_run returns instead of turning into the program.
        // _Exit leaves without running the exit handlers and buffers inherited from the test
        // process.
        std::_Exit(cli_run(args));
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(calls[1]);
    c.in = in[1];
    c.out = out[0];
    c.calls = calls[0];
    return c;
}

// How often the child's build lowered before it ran the program.
int64_t lower_calls_in(Child& c) {
    // One byte of the zeroed buffer is never filled, so the digits end in a null for atoll. The
    // read waits until the child has written or closed its end.
    char buf[32] = {};
    ssize_t k = ::read(c.calls, buf, sizeof buf - 1);
    ::close(c.calls);
    // -1 stands for a child that sent nothing, which matches no expected count. The descriptor is
    // closed by now, so a second call for the same child would not get the number again.
    return k > 0 ? std::atoll(buf) : -1;
}

// The executables of the cache: 64 hexadecimal digits, ".exe" for Windows.
std::vector<std::string> entries_of(const std::string& dir) {
    std::vector<std::string> out;
    // A folder that can't be listed gives no entries, the same as an empty one.
    auto names = fs::list_dir(dir);
    if (names)
        for (const std::string& n : *names)
            if (n.size() == 64 || (n.size() == 68 && n.ends_with(".exe"))) out.push_back(path::join(dir, n));
    return out;
}

// Follows links, keeps just the permission bits and gives -1 for a path that can't be read, which
// equals no mode.
int mode_of(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The three runtime files hold the same text. The memo test also writes it again to get a newer
// stamp on unchanged bytes.
const char* const RUNTIME_FILE = "fn rt_one() int\n    1\n";

// Takes the later of the two stamps, since setting a modification time back still moves the change
// time on. A path without metadata counts as 0, older than any real file.
int64_t newest_ns(const std::string& p) {
    auto md = fs::metadata(p);
    return md ? std::max(md->modified_ns, md->changed_ns) : 0;
}

// Waits until the file system's clock has moved on from every stamp a memo
// may have taken (its stamps move in steps of a few milliseconds), so that
// a write from now on shows.
void clock_moves_on(const build_test::Tree& t) {
    // The probe lies at the top of the tree, outside the folders that hold the sources and the
    // runtime, so writing it again and again disturbs no key. The loop stops as soon as a fresh
    // write carries a later stamp, or after 5000 tries with a millisecond between them.
    int64_t was = newest_ns(t.put("probe", "x"));
    for (int i = 0; i < 5000 && newest_ns(t.put("probe", "x")) <= was; ++i) ::usleep(1000);
}

// Memos trust the stamps of inputs as fresh as the test's own files.
struct SettleNow {
    // The settle time belongs to the whole process, so it is set to 0 for this object's lifetime
    // and to 2000 ms afterwards.
    SettleNow() { set_memo_settle_ms(0); }
    ~SettleNow() { set_memo_settle_ms(2000); }
};

// A checkout (compiler/rt/native, std), a program beside a C header, a
// compiler executable of its own for the key, and a cache directory.
class BuildRoad : public ::testing::Test {
protected:
    // The tree comes first because the variables below take their paths from it. Members are
    // destroyed in reverse order, so the variables go before the tree does.
    build_test::Tree t;
    // Points the build at the tree's own runtime and library, which the tests can then edit
    // without touching the real checkout.
    build_test::EnvVar compiler{"ZYL_COMPILER", t.at("compiler").c_str()};
    build_test::EnvVar cache{"ZYL_CACHE_DIR", t.at("cache/zyl/build").c_str()};
    // The loop analysis would load the program: these tests do not need it.
    build_test::EnvVar parallel{"ZYL_PARALLEL", "0"};
    // Nor the check, whose standard library this checkout does not hold.
    build_test::EnvVar unchecked{"ZYL_BUILD_CHECK", "0"};
    std::string app;

    void SetUp() override {
        for (const char* f : {"prim.zyl", "core.zyl", "math.zyl"})
            t.put(std::string("compiler/rt/native/") + f, RUNTIME_FILE);
        t.put("std/io/io.zyl", "fn io_one() int\n    1\n");
        t.put("prog/lib.h", "#include \"inner.h\"\nint lib_one(void);\n");
        t.put("prog/inner.h", "#define INNER 1\n");
        // The `use c` line brings lib.h, and through it inner.h, into the build's inputs.
        app = t.put("prog/app.zyl", "use c \"lib.h\" as lib\n\nfn main()\n    print(1)\n");
        // A small text file takes the compiler executable's place in the key, so a test can change
        // `the compiler` by writing a few bytes.
        set_key_compiler_exe(t.put("zylc", "compiler one"));
        // The lowering answers with this module whatever the source says. A test that edits the
        // source and expects other output must set the module as well.
        build_test::standing_module() = program(3, "hi\n");
        build_test::lower_calls() = 0;
    }
    // Both settings outlive the fixture, so they are cleared here and the next test doesn't start
    // with this one's.
    void TearDown() override {
        build_test::standing_module().reset();
        set_key_compiler_exe("");
    }

    // Reads the settings from the environment just as the tests' calls of cli_prepare_with do.
    // Without that, cache_entry(build_of(file)) would name a different path from the one those
    // calls store under.
    Build build_of(const std::string& file) const {
        Build b;
        b.file = file;
        b.target = TARGET_X64_LINUX;
        b.settings = mir::OptSwitches::read(zyl::env::get);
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
        // The copy the user asked for is open to others, 0755, while the entry in the cache is
        // kept at 0700.
        EXPECT_EQ(mode_of(out), 0755);
        auto ran = proc::run(out, {});
        ASSERT_TRUE(ran.ok());
        EXPECT_EQ(ran->status, 3);
        EXPECT_EQ(ran->out, "hi\n");
    }
    // Only the cached build left an entry.
    EXPECT_EQ(entries_of(cache_dir()).size(), 1u);
}

// The parent lowers nothing in this test, so the count each child reports is its own.
TEST_F(BuildRoad, RunPassesTheStatusThroughAndHitsTheCacheTheSecondTime) {
    for (int round = 1; round <= 2; ++round) {
        // Here the option stands after the file and so belongs to the program's own words; the
        // last run below puts it in front, where it is the driver's.
        Child c = run_child({app, "--no-attach"});
        // The output is read to its end before waiting, so the child can't be stuck on a full pipe
        // while the parent waits for it.
        EXPECT_EQ(c.read_all(), "hi\n");
        EXPECT_EQ(c.wait(), 3);
        // The second run finds the first one's entry.
        EXPECT_EQ(lower_calls_in(c), round == 1 ? 1 : 0) << "round " << round;
    }
    // A changed program is built again and its own status comes back.
    build_test::standing_module() = program(0, "");
    // The edit from print(1) to print(2) changes the key. The new module alone would not, as the
    // key is made from the files and not from what the lowering answers.
    t.put("prog/app.zyl", "use c \"lib.h\" as lib\n\nfn main()\n    print(2)\n");
    Child c = run_child({"--no-attach", app});
    EXPECT_EQ(c.read_all(), "");
    EXPECT_EQ(c.wait(), 0);
}

TEST_F(BuildRoad, RunShowsOutputAsItIsWrittenAndRunsInTheDriversPlace) {
    build_test::standing_module() = echo_program("name? ");
    Child c = run_child({app, "--no-attach"});
    // The answer is written only once the prompt has arrived: a driver that
    // held the program's output back would never show it.
    EXPECT_EQ(c.read_exactly(6), "name? ");
    // The child is blocked reading its input at this point, so /proc still shows what it runs. The
    // process id is the one fork returned, and its executable being the cache entry shows that the
    // program replaced the driver instead of running below it.
    EXPECT_EQ(fs::same_file("/proc/" + std::to_string(c.pid) + "/exe", cli_prepare_with(app, 0, 0, false, mir::OptSwitches::read(zyl::env::get))), true);
    c.answer("ada\n");
    EXPECT_EQ(c.read_all(), "ada\n");
    EXPECT_EQ(c.wait(), 7);
}

TEST_F(BuildRoad, RunRefusesWhatItCannotStart) {
    // Nothing ran: usage errors, options not built yet, a program that does not start.
    ::testing::internal::CaptureStderr();
    // No words at all, an option without a file, a timeout that isn't above 0 and an option that
    // isn't built yet: each comes back as 2 from the argument reading.
    for (auto args : std::vector<std::vector<std::string>>{{}, {"--no-attach"}, {"--timeout", "0", app}, {"--budget", app}})
        EXPECT_EQ(cli_run(args), 2) << ::testing::PrintToString(args);
    std::string said = ::testing::internal::GetCapturedStderr();
    // The refusals came before any lowering, even where the words named a file that exists.
    EXPECT_EQ(build_test::lower_calls(), 0);
    EXPECT_NE(said.find("error: `--budget` is not built yet"), std::string::npos) << said;
    build_test::standing_module() = program(0, "");
    std::string entry = cli_prepare_with(app, 0, 0, false, mir::OptSwitches::read(zyl::env::get));
    // Without its execute bits the file still serves as the entry but can't be started, so the
    // failure comes from the start and not from the build.
    ASSERT_TRUE(fs::set_mode(entry, 0644).ok());
    // The exit test runs this in a process of its own, which also guards the test program: a start
    // that worked would replace the process that called it.
    EXPECT_EXIT(std::exit(cli_run({app})), ::testing::ExitedWithCode(2),
                "error\\[native.build.3\\]: can't start .*kind: proc.ProcKind.Permission");
}

TEST_F(BuildRoad, AttachIsOffByDefault) {
    ::testing::internal::CaptureStdout();
    // The command prints the path of the entry and a line break, which is compared with the path
    // worked out for the same build with attach off.
    EXPECT_EQ(cli_prepare_cmd({app}), 0);
    std::fflush(stdout);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, cache_entry(build_of(app))->path + "\n");
    Build attached = build_of(app);
    attached.attach = true;
    // The attach flag is part of the key, so this path would differ if the command had switched
    // attach on by itself.
    EXPECT_NE(printed, cache_entry(attached)->path + "\n");
}

TEST_F(BuildRoad, EveryInputOfTheBuildIsInTheKey) {
    // Each round writes texts of its own, so that its edits change something.
    struct Case {
        // `misses` says whether the edit has to lead to a new key and one more lowering, or has to
        // leave both as they are.
        const char* name;
        std::function<void(const std::string& n)> edit;
        bool misses;
    };
    std::vector<Case> cases{
        {"the source", [&](auto n) { t.put("prog/app.zyl", "use c \"lib.h\" as lib\n\nfn main()\n    print(" + n + ")\n"); }, true},
        {"a folder beside it that no `use` names",
         [&](auto n) { t.put("prog/more/unused.zyl", "fn f() int\n    " + n + "\n"); }, false},
        {"the runtime", [&](auto n) { t.put("compiler/rt/native/core.zyl", "fn rt_two() int\n    " + n + "\n"); }, true},
        {"the standard library", [&](auto n) { t.put("std/io/io.zyl", "fn io_two() int\n    " + n + "\n"); }, true},
        {"the compiler executable", [&](auto n) { t.put("zylc", "compiler " + n); }, true},
        {"the C header", [&](auto n) { t.put("prog/lib.h", "#include \"inner.h\"\nint lib_" + n + "(void);\n"); }, true},
        {"a header the C header includes", [&](auto n) { t.put("prog/inner.h", "#define INNER " + n + "\n"); }, true},
        {"zyl.pkg", [&](auto n) { t.put("prog/zyl.pkg", "name app" + n + "\n"); }, true},
        {"zyl.lock", [&](auto n) { t.put("prog/zyl.lock", "lock " + n + "\n"); }, true},
        {"a file of another kind", [&](auto n) { t.put("prog/notes.txt", "notes " + n + "\n"); }, false},
    };
    // Once with the memos of the toolchain and the compiler trusted, as on
    // a checkout whose files have settled: they must see every edit too.
    for (bool memos : {false, true}) {
        // The optional keeps the short settle time alive for the whole second round, and the first
        // round goes without it.
        std::optional<SettleNow> settle;
        if (memos) settle.emplace();
        // The edits are not undone, so each case starts from the tree the earlier ones left.
        // zyl.pkg, zyl.lock and notes.txt are new files in the first round and changed files in
        // the second.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (memos ? " (memos trusted)" : ""));
            std::string before = cli_prepare_with(app, 0, 0, false, mir::OptSwitches::read(zyl::env::get));
            // Taken after the first call, which may itself have had to build, so that the
            // difference below counts the lowering after the edit alone.
            int64_t calls = build_test::lower_calls();
            // A memo compares stamps, and an edit within the same clock step as the memo's own
            // reading could look unchanged.
            if (memos) clock_moves_on(t);
            // The header inner.h, for instance, goes from `INNER 1` to 2 in the first round and to
            // 3 in the second.
            c.edit(memos ? "3" : "2");
            std::string after = cli_prepare_with(app, 0, 0, false, mir::OptSwitches::read(zyl::env::get));
            // The path of an entry follows from its key, so a changed path means a changed key.
            EXPECT_EQ(before != after, c.misses);
            EXPECT_EQ(build_test::lower_calls(), calls + (c.misses ? 1 : 0));
            EXPECT_TRUE(fs::exists(after));
        }
    }
}

// A miss keyed by the toolchain's memo asks the memo again once built: a
// runtime file written while the build ran leaves no entry under the key
// of the old bytes, and the program is built again under the key of the
// new ones. Nothing written, the build runs once, under the key it began with.
TEST_F(BuildRoad, ToolchainWrittenDuringABuild) {
    SettleNow settle;
    (void)cli_prepare_with(app, 0, 0, false, mir::OptSwitches::read(zyl::env::get));
    // The call above has left a memo of the toolchain. From here on a write to the runtime carries
    // a later stamp than the memo took.
    clock_moves_on(t);
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "untouched");
        // A source of its own for each round makes sure that the build is a miss; a hit would not
        // lower, and nothing could happen during it.
        std::string other = t.put(edit ? "prog/two.zyl" : "prog/one.zyl", "fn main()\n    print(2)\n");
        // The path under the key made before the build, which is where the entry lands if nothing
        // changes meanwhile.
        std::string began = cache_entry(build_of(other))->path;
        // The hook runs while the program is lowered, after the key was made, so the runtime
        // changes between the key and the store.
        if (edit)
            build_test::during_lowering() = [&] { t.put("compiler/rt/native/core.zyl", "fn rt_new() int\n    5\n"); };
        int64_t calls = build_test::lower_calls();
        std::string stored = cli_prepare_with(other, 0, 0, false, mir::OptSwitches::read(zyl::env::get));
        // With the edit there is one lowering under the old key and one under the new; untouched
        // there is just the first.
        EXPECT_EQ(build_test::lower_calls(), calls + (edit ? 2 : 1));
        EXPECT_EQ(stored == began, !edit);
        EXPECT_EQ(fs::exists(began), !edit);
        // The key worked out afresh from the files as they are now must lead to the entry that was
        // returned.
        EXPECT_EQ(stored, cache_entry(build_of(other))->path);
        EXPECT_TRUE(*cache_valid(stored, TARGET_X64_LINUX));
        // The round has written files and stamps of its own, so the clock must pass them before
        // the next round edits the runtime.
        clock_moves_on(t);
    }
}

TEST_F(BuildRoad, KeyHeaderAndSwitches) {
    Build plain = build_of("app.zyl");
    std::string text = *cache_key_text(plain);
    // Pins the first line of the key's text, field by field and blank by blank. The two 0s and the
    // first false are the Build's own values for no limits and no attach, and `app.zyl` is the
    // name as given.
    EXPECT_EQ(text.substr(0, text.find('\n')), "zyl-native-cache-5 x86_64-linux 0 0 false app.zyl false false     false");
    std::string key = *cache_key(plain);
    EXPECT_EQ(key.size(), 64u);
    // Each call changes one thing in a fresh copy of the plain build, so a different key can come
    // from that change alone.
    auto with = [&](std::function<void(Build&)> change) {
        Build b = plain;
        change(b);
        return *cache_key(b);
    };
    EXPECT_NE(with([](Build& b) { b.ms = 100; }), key);
    EXPECT_NE(with([](Build& b) { b.attach = true; }), key);
    EXPECT_NE(with([](Build& b) { b.target = "x86_64-windows"; }), key);
    // The same file under another spelling has a key of its own: the name goes into the key as
    // written.
    EXPECT_NE(with([](Build& b) { b.file = "./app.zyl"; }), key);
    // Each setting the build follows, as the command read it.
    EXPECT_NE(with([](Build& b) { b.settings.instrument = "x"; }), key);
    EXPECT_NE(with([](Build& b) { b.settings.instrument_sites = "x"; }), key);
    EXPECT_NE(with([](Build& b) { b.settings.sanitize = "x"; }), key);
    EXPECT_NE(with([](Build& b) { b.settings.off_text = "x"; }), key);
    // The two switches are flipped, not set, because the fixture's environment has chosen their
    // value already.
    EXPECT_NE(with([](Build& b) { b.settings.build_check = !b.settings.build_check; }), key);
    EXPECT_NE(with([](Build& b) { b.settings.auto_parallel = !b.settings.auto_parallel; }), key);
    std::string random = with([](Build& b) { b.settings.schedule = "random"; });
    EXPECT_NE(random, key);
    // What follows the colon does not reach the key, so `random` and `random:7` share an entry.
    EXPECT_EQ(with([](Build& b) { b.settings.schedule = "random:7"; }), random);
}

TEST_F(BuildRoad, TrimKeepsTheSixtyFourNewest) {
    std::string dir = t.at("trim");
    ASSERT_TRUE(make_private_dirs(dir).ok());
    // Pads the number with `a` on the left to 64 characters, the length of a real entry's name: 7
    // becomes 63 times `a` and then `7`.
    auto name = [](int k) {
        std::string n = std::to_string(k);
        return std::string(64 - n.size(), 'a') + n;
    };
    int64_t now = time::now_ms();
    // Entry k was last used k minutes ago; 66 entries, one of them for Windows.
    for (int k = 0; k < 66; ++k) {
        // Entry 10 is the one with the Windows ending; at ten minutes old it lies well within
        // those to be kept.
        std::string p = t.put("trim/" + name(k) + (k == 10 ? ".exe" : ""), "x");
        ASSERT_TRUE(fs::set_modified(p, now - int64_t(k) * 60000).ok());
    }
    // Neither counted nor removed, however old.
    std::string other = t.put("trim/" + std::string(64, 'b') + ".tmp", "x");
    std::string not_exe = t.put("trim/" + std::string(64, 'c') + ".bin", "x");
    // A modification time of 0 makes both files older than any entry, so a trim that looked at age
    // without the name would take them first.
    for (const std::string& p : {other, not_exe}) ASSERT_TRUE(fs::set_modified(p, 0).ok());
    cache_trim(dir);
    auto left = fs::list_dir(dir);
    ASSERT_TRUE(left.ok());
    // 66 entries less the two oldest are 64, and the two files that aren't entries bring the count
    // back to 66.
    EXPECT_EQ(left->size(), 66u);
    EXPECT_FALSE(fs::exists(path::join(dir, name(64))));
    EXPECT_FALSE(fs::exists(path::join(dir, name(65))));
    // The boundary: entry 63 is the 64th newest and the oldest that stays, while 64 and 65 are
    // gone.
    EXPECT_TRUE(fs::exists(path::join(dir, name(63))));
    EXPECT_TRUE(fs::exists(path::join(dir, name(10) + ".exe")));
}

TEST_F(BuildRoad, WhatTheBuildCreatesIsPrivate) {
    EXPECT_EQ(build_cli({app, "-o", t.at("app")}), 0);
    // The folders in between are checked too, since the build had to make the whole path and not
    // just its last part.
    for (const char* d : {"cache", "cache/zyl", "cache/zyl/build"}) EXPECT_EQ(mode_of(t.at(d)), 0700) << d;
    auto entries = entries_of(cache_dir());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(mode_of(entries[0]), 0700);
    EXPECT_EQ(mode_of(entries[0] + ".files"), 0600);

    // Moves the temporary folder into the tree, so what is made here shows up under a known path
    // and goes away with it.
    build_test::EnvVar tmp("TMPDIR", t.at("").c_str());
    auto a = make_private_temp_dir("zyl-image-");
    auto b = make_private_temp_dir("zyl-image-");
    ASSERT_TRUE(a.ok() && b.ok());
    // The same prefix twice must still give two folders, so that two builds at once don't share
    // one.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(path::dir(*a) + "/", t.at(""));
    EXPECT_EQ(mode_of(*a), 0700);
    // A file is put inside so that the removal has to deal with a folder that isn't empty.
    t.put(path::base(*a) + "/writer", "x");
    EXPECT_TRUE(remove_private_dir(*a));
    EXPECT_FALSE(fs::exists(*a));
}

TEST_F(BuildRoad, DefaultNameNeverWritesOverADirectory) {
    std::string was = env::cwd();
    // default_out checks relative names against the current folder, so the test moves to where
    // `prog` is a folder. The checks after this one don't leave the test when they fail, which
    // lets the last step put the old folder back.
    ASSERT_EQ(::chdir(t.at("").c_str()), 0);
    // The folder and the `.zyl` ending fall away. The second name shows that the file itself need
    // not exist.
    EXPECT_EQ(*default_out("prog/app.zyl"), "app");
    EXPECT_EQ(*default_out("elsewhere/tool"), "tool");
    EXPECT_EQ(build_test::stopped(default_out("prog")),
              "2 error[native.build.3]: can't write the executable over the directory prog: name it with -o OUT");
    EXPECT_EQ(build_test::stopped(default_out("prog/")),
              "2 error[native.build.3]: can't name the executable after prog/: name it with -o OUT");
    // The current folder belongs to the whole process, and later tests must find it as it was.
    ASSERT_EQ(::chdir(was.c_str()), 0);
}

TEST_F(BuildRoad, FailuresEndTheBuild) {
    // No module called `missing` exists, so the build stops at reading the program's files.
    Build b = build_of(t.put("prog/broken.zyl", "use missing\n\nfn main()\n    print(1)\n"));
    b.out = t.at("broken");
    b.attach = true;
    // The attach route gives up once, then the plain route reports the file.
    ::testing::internal::CaptureStderr();
    // The text from `stopped` begins with the exit status: 1 for a file that can't be read here, 2
    // for the unknown target below.
    std::string got = build_test::stopped(compile_fresh(b));
    EXPECT_TRUE(build_test::stops_with(::testing::internal::GetCapturedStderr(),
                                       "^warning\\[attach.run.2\\]: attach is off for this run: fs.IoError\\(path: "
                                       "\"[^\"]*/prog/missing\", kind: fs.IoKind.NotFound\\)\n$"));
    EXPECT_TRUE(build_test::stops_with(got, "^1 error\\[native.build.3\\]: fs.IoError\\(path: \"[^\"]*/prog/missing\", "
                                            "kind: fs.IoKind.NotFound\\)$"))
        << got;
    // A wrong target is found only once the program is lowered.
    Build wrong = build_of(app);
    wrong.out = t.at("wrong");
    // The blank at the end is meant: a target must match a known name exactly and is not trimmed.
    wrong.target = "x86_64-linux ";
    EXPECT_EQ(build_test::stopped(compile_fresh(wrong)), "2 error[native.build.3]: unknown target `x86_64-linux `");
    // A build that fails must not leave a file under the output's name.
    EXPECT_FALSE(fs::exists(wrong.out));
}

TEST(BuildArgs, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        // When `ok` is false the remaining fields are not looked at; when it is true, those left
        // out stand for a line without that option.
        bool ok;
        const char* out = "";
        int64_t ms = 0;
        bool cache = true;
    };
    // `-o` takes the next word whatever it looks like, even `-x`, and the last `-o` wins. Exactly
    // one file has to be named, and the numbers must be whole and above 0.
    std::vector<Case> cases{
        {{"a.zyl"}, true},
        {{"a.zyl", "-o", "-x"}, true, "-x"},
        {{"-o", "b", "a.zyl", "-o", "c"}, true, "c"},
        {{"a.zyl", "--timeout", "5000", "--no-cache"}, true, "", 5000, false},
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
        if (!b) continue;
        EXPECT_EQ(b->file, "a.zyl");
        EXPECT_EQ(b->out, c.out);
        EXPECT_EQ(b->ms, c.ms);
        EXPECT_EQ(b->cache, c.cache);
    }
}

TEST(RunArgs, CommandLine) {
    using Words = std::vector<std::string>;
    struct Case {
        Words args;
        const char* error;  // "" when the line is taken
        int64_t ms = 0;
        int64_t mb = 0;
        const char* allow = "";
        Words rest = {};
    };
    // Expected errors are compared by their beginning, so this prefix is enough for the usage text
    // and the options it goes on to list.
    const char* usage = "usage: zyl run [";
    // The driver's options end at the file: `--timeout 5` after a.zyl goes to the program and
    // leaves ms at 0. Several `--allow` lists are joined with commas, and lists that hold nothing
    // but blanks and commas come out as `none`.
    std::vector<Case> cases{
        {{"a.zyl", "x", "--timeout", "5"}, "", 0, 0, "", {"x", "--timeout", "5"}},
        {{"--timeout", "300", "--max-memory", "64", "a.zyl"}, "", 300, 64},
        {{"--allow", "fs=.", "--allow", "env=HOME", "a.zyl"}, "", 0, 0, "fs=.,env=HOME"},
        {{"--allow", "", "a.zyl"}, "", 0, 0, "none"},
        {{"--allow", " , ", "--allow", "", "a.zyl"}, "", 0, 0, "none"},
        {{"--no-attach", "a.zyl", "--no-attach"}, "", 0, 0, "", {"--no-attach"}},
        {{}, usage},
        {{"--no-attach"}, usage},
        {{"--timeout", "0", "a.zyl"}, "error: `--timeout` is written `--timeout MS`, MS a whole number above 0\nusage: zyl run ["},
        {{"--max-memory", "lots", "a.zyl"}, "error: `--max-memory` is written `--max-memory MB`"},
        {{"--allow"}, "error: `--allow` is written `--allow LIST`"},
        {{"--fast", "a.zyl"}, "error: unknown option `--fast`\nusage: zyl run ["},
        {{"--budget", "a.zyl"}, "error: `--budget` is not built yet"},
        // An item the check's list refuses would grant nothing at run time.
        {{"--allow", "fs=.", "--allow", "evn=HOME", "a.zyl"}, "error: `evn` is not something `--allow` takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        RunLine r = read_run_args(c.args);
        EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
        if (!r.error.empty() || *c.error) continue;
        EXPECT_EQ(r.file, "a.zyl");
        EXPECT_EQ(r.ms, c.ms);
        EXPECT_EQ(r.mb, c.mb);
        EXPECT_EQ(r.allow, c.allow);
        // An empty `--allow` still counts as given: it yields `none`, which differs from the empty
        // text that stands for no `--allow` at all.
        EXPECT_EQ(r.allow_given, *c.allow != 0);
        EXPECT_EQ(r.args, c.rest);
    }
}

TEST_F(BuildRoad, OutputNeverReplacesASource) {
    std::string lib = t.put("prog/more/lib.zyl", "fn lib_one() int\n    1\n");
    // source_at answers with the source that a path leads to, or with nothing if writing there
    // would hit no source.
    EXPECT_EQ(source_at(app, app), app);
    // The path is resolved before it is compared, so a detour through `..` doesn't hide the
    // source.
    EXPECT_EQ(source_at(app, t.at("prog/../prog/app.zyl")), app);
    // A `.zyl` file in a folder beside the program counts even though app.zyl has no `use` for it,
    // and it counts as well when the program is given as a folder.
    EXPECT_EQ(source_at(app, lib), lib);
    EXPECT_EQ(source_at(t.at("prog"), lib), lib);
    // A C header isn't counted as a source here, and neither is a path where no file exists yet.
    EXPECT_EQ(source_at(app, t.at("prog/lib.h")), std::nullopt);
    EXPECT_EQ(source_at(app, t.at("prog/new")), std::nullopt);
    std::string before = *fs::read_text(app);
    for (bool cached : {true, false}) {
        std::vector<std::string> args{app, "-o", lib};
        if (!cached) args.push_back("--no-cache");
        EXPECT_EXIT(build_cli(args), ::testing::ExitedWithCode(2),
                    "can't write the executable over `[^`]*/prog/more/lib.zyl`, a source of the program");
    }
    EXPECT_EQ(*fs::read_text(app), before);
    EXPECT_EQ(build_test::lower_calls(), 0);
}

// The check before the build, with the checkout's own standard library.
TEST(CheckedBuild, ErrorsStopTheBuildBeforeAnythingIsStoredAndWarningsDoNot) {
    build_test::Tree t;
    // The check needs a real standard library, so this test takes the checkout's own compiler
    // folder in place of a small tree.
    build_test::EnvVar compiler("ZYL_COMPILER", (std::string(ZYL_SOURCE_DIR) + "/compiler").c_str());
    build_test::EnvVar cache("ZYL_CACHE_DIR", t.at("cache").c_str());
    mir::OptSwitches settings;
    // Switches off the loop analysis, which this test doesn't need. The check stays as the
    // settings have it by default and is turned off further down.
    settings.auto_parallel = false;
    set_key_compiler_exe(t.put("zylc", "compiler"));
    build_test::standing_module() = program(0, "");
    build_test::lower_calls() = 0;
    std::string bad = t.put("bad.zyl", "fn main()\n    n := 1\n    n = 2\n    print(n)\n");
    EXPECT_EXIT(cli_prepare_with(bad, 0, 0, false, settings), ::testing::ExitedWithCode(2),
                "bad.zyl:3:5: error\\[expr.bind.3\\]: `n` is immutable");
    EXPECT_EQ(entries_of(t.at("cache")), std::vector<std::string>{});
    // The sources stay as they were: the build writes no fixes.
    EXPECT_EQ(*fs::read_text(bad), "fn main()\n    n := 1\n    n = 2\n    print(n)\n");
    // `else 0 + 1` can be read in two ways, which is worth a warning but doesn't stop the build.
    std::string warned = t.put("warned.zyl", "fn main()\n    xs := [1]\n    v := xs.first() else 0 + 1\n    print(v)\n");
    ::testing::internal::CaptureStderr();
    std::string entry = cli_prepare_with(warned, 0, 0, false, settings);
    std::string said = ::testing::internal::GetCapturedStderr();
    // Only the warning's code is looked for, so its wording can change without breaking the test;
    // the next step compares the full text.
    EXPECT_NE(said.find("warning[expr.prec.1]"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_EQ(build_test::lower_calls(), 1);
    // A hit is not checked again, but shows what the check said.
    ::testing::internal::CaptureStderr();
    // The same path, the same warnings and an unchanged lowering count together show a hit that
    // replays what was said when the entry was built.
    EXPECT_EQ(cli_prepare_with(warned, 0, 0, false, settings), entry);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), said);
    EXPECT_EQ(build_test::lower_calls(), 1);
    // Switched off, the check lets the refused program through.
    settings.build_check = false;
    // The standing module answers for this source too, so the build can finish although the text
    // itself would be refused.
    EXPECT_TRUE(fs::exists(cli_prepare_with(bad, 0, 0, false, settings)));
    EXPECT_EQ(build_test::lower_calls(), 2);
    // This test doesn't use the BuildRoad fixture, so it clears the process-wide settings itself.
    build_test::standing_module().reset();
    set_key_compiler_exe("");
}

TEST(Targets, HostDetection) {
    struct Case {
        const char* os;
        const char* arch;
        std::optional<std::string> uname;
        const char* target;
    };
    // `Windows_NT` as the system decides before uname is looked at, which is why the first case is
    // Windows in spite of a Linux uname. Pairs that aren't recognised, and a missing uname, fall
    // back to x86_64-linux, and Darwin on x86_64 is among them.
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
    // The ending `-windows` alone decides the suffix, so even a name that is no target gets
    // `.exe`.
    EXPECT_EQ(exe_suffix("my-windows"), ".exe");
    EXPECT_EQ(exe_suffix("aarch64-macos"), "");
}

TEST(Targets, EveryTargetOfTheTableWrites) {
    mir::Module m = program(0, "");
    std::string hex = *executable_hex(m, "a.zyl", "x86_64-linux", {});
    // The first line break after 128 digits means 64 bytes to a line, at two digits a byte.
    EXPECT_EQ(hex.find('\n'), 128u);
    // The file's magic and where its machine field lies (in bytes).
    struct Case {
        const char* target;
        const char* magic;
        // Counted in bytes. The expected digits are in file order, low byte first: 183 is 0xb7 and
        // appears as `b700`, and 0x8664 appears as `6486`.
        size_t machine_at;
        const char* machine;
    } cases[] = {
        // ELF e_machine: 62 for x86-64, 183 for AArch64.
        {"x86_64-linux", "7f454c46", 18, "3e00"},
        {"aarch64-linux", "7f454c46", 18, "b700"},
        // Mach-O cputype: arm64.
        {"aarch64-macos", "cffaedfe", 4, "0c000001"},
        // PE machine after the "PE\0\0" signature at 0x80.
        {"x86_64-windows", "4d5a", 0x84, "6486"},
        {"aarch64-windows", "4d5a", 0x84, "64aa"},
    };
    for (const Case& c : cases) {
        std::string h = obj::hex(*executable_list(m, "src/app.zyl", c.target, {}));
        // The line breaks are taken out so that byte k starts at digit 2k. The ELF field at byte
        // 18 is then at digit 36, while a break left in would shift the PE field at 0x84, digit
        // 264.
        h.erase(std::remove(h.begin(), h.end(), '\n'), h.end());
        EXPECT_EQ(h.substr(0, std::string(c.magic).size()), c.magic) << c.target;
        EXPECT_EQ(h.substr(2 * c.machine_at, std::string(c.machine).size()), c.machine) << c.target;
    }
    // Near misses: a blank at the end, a capital letter and another name for macOS are refused
    // like any unknown word.
    for (const char* target : {"x86_64-linux ", "X86_64-linux", "aarch64-darwin"})
        EXPECT_EQ(build_test::stopped(executable_list(m, "a.zyl", target, {})),
                  "2 error[native.build.3]: unknown target `" + std::string(target) + "`");
}

TEST(BuildCache, DirectoryChoice) {
    // Values of ZYL_CACHE_DIR, XDG_CACHE_HOME, LOCALAPPDATA and HOME; null unsets.
    using Vars = std::array<const char*, 4>;
    // The first of the four that is set and not empty wins. ZYL_CACHE_DIR is taken as it stands,
    // the next two get `zyl/build` added, and HOME gets `.cache/zyl/build`. With none of them set
    // the folder is relative to the current one.
    std::vector<std::pair<Vars, const char*>> cases{
        {{"/c", "/x", "/l", "/h"}, "/c"},
        {{"", "/x", "/l", "/h"}, "/x/zyl/build"},
        {{nullptr, nullptr, "/l", "/h"}, "/l/zyl/build"},
        {{nullptr, "", "", "/h"}, "/h/.cache/zyl/build"},
        {{nullptr, nullptr, nullptr, nullptr}, "./.cache/zyl/build"},
    };
    for (const auto& [v, dir] : cases) {
        // The variables last for one round of the loop, so a case doesn't see what the one before
        // it set.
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
        std::string entry = cli_prepare_with(file, 0, 0, false, mir::OptSwitches::read(zyl::env::get));
        auto ran = proc::run(entry, {});
        // The text for a failed start equals none of the outputs expected, so the failure shows in
        // the comparison.
        return ran.ok() ? ran->out : "(did not run)";
    }
    void says(const std::string& text) { build_test::standing_module() = program(0, text); }
};

TEST_F(CacheTrust, AnEditDuringTheBuildIsNotStoredUnderTheOldText) {
    says("old\n");
    std::string v1 = t.at("prog/app.zyl");
    Build b = build_of(app);
    // The key is made from the first text; the source changes before the
    // build reads it, and the build must still read the first text.
    CacheEntry asked = *cache_entry(b);
    // The path is copied out first, because the entry itself is moved into cache_store below.
    std::string entry = asked.path;
    t.put("prog/app.zyl", "use c \"lib.h\" as lib\n\nfn main()\n    print(99)\n");
    // The steps of a prepare are taken one at a time here to fit the edit in between, so the
    // folder for the entry has to be made by hand.
    ASSERT_TRUE(make_cache_dir(cache_dir()).ok());
    ASSERT_TRUE(cache_store(b, std::move(asked)).ok());
    // What the lowering was given must be the text the key was made from, not the text now on
    // disk.
    EXPECT_EQ(build_test::last_call().input.at(0).text.find("print(99)"), std::string::npos);
    // The entry's list names the bytes it was built from: the new text
    // doesn't match it, the old one does.
    EXPECT_FALSE(*cache_valid(entry, TARGET_X64_LINUX));
    t.put("prog/app.zyl", "use c \"lib.h\" as lib\n\nfn main()\n    print(1)\n");
    // Writing the old text back gives the file a new stamp, yet the entry is valid again: the list
    // is held against the bytes.
    EXPECT_TRUE(*cache_valid(entry, TARGET_X64_LINUX));
}

TEST_F(CacheTrust, AModuleThroughALinkIsSeenWhenItChanges) {
    t.put("lib/real/shapes.zyl", "pub fn one() int\n    1\n");
    std::string main = t.put("linked/main.zyl", "use shapes\n\nfn main()\n    print(shapes.one())\n");
    // `use shapes` resolves to a folder that is a link to lib/real, so the file edited below lies
    // outside the program's own folder.
    ASSERT_EQ(::symlink(t.at("lib/real").c_str(), t.at("linked/shapes").c_str()), 0);
    says("one\n");
    EXPECT_EQ(run_once(main), "one\n");
    int64_t calls = build_test::lower_calls();
    EXPECT_EQ(run_once(main), "one\n");
    // The second run was a hit, so the module behind the link is not a reason to build again while
    // it stays the same.
    EXPECT_EQ(build_test::lower_calls(), calls);
    says("two\n");
    // The answer and the file change together: the file has to cause the miss, and the new answer
    // shows that the entry was built again.
    t.put("lib/real/shapes.zyl", "pub fn one() int\n    2\n");
    EXPECT_EQ(run_once(main), "two\n");
    EXPECT_EQ(build_test::lower_calls(), calls + 1);
}

TEST_F(CacheTrust, DamagedOrPlantedEntriesAreBuiltAgain) {
    struct Case {
        const char* name;
        std::function<void(const std::string& entry)> harm;
    };
    // Another program's entry, whole and with its list, to copy over.
    says("planted\n");
    std::string other = cli_prepare_with(t.put("prog/other.zyl", "fn main()\n    print(2)\n"), 0, 0, false,
                                         mir::OptSwitches::read(zyl::env::get));
    // Gives the copy mode 0700, so that nothing but its content speaks against it. The ASSERTs
    // leave the lambda and not the test.
    auto copy = [](const std::string& from, const std::string& to) {
        auto bytes = fs::read_bytes(from);
        ASSERT_TRUE(bytes.ok());
        ASSERT_TRUE(fs::replace_file(to, *bytes, 0700).ok());
    };
    // Each harm leaves as much as it can in order, so that one property at a time is put to the
    // test. In the cut-short case the string is split after \x7f because the E of ELF would
    // otherwise be read as one more hex digit.
    std::vector<Case> cases{
        {"changed at the same size", [&](const std::string& e) {
             auto bytes = fs::read_bytes(e);
             ASSERT_TRUE(bytes.ok() && bytes->size() > 200);
             (*bytes)[200] = char((*bytes)[200] ^ 1);
             ASSERT_TRUE(fs::replace_file(e, *bytes, 0700).ok());
         }},
        {"another entry copied over", [&](const std::string& e) { copy(other, e); }},
        {"another entry copied over with its list", [&](const std::string& e) {
             // The copied file and its list agree with each other, so only their not belonging to
             // this key gives them away.
             copy(other, e);
             copy(other + ".files", e + ".files");
             ASSERT_TRUE(fs::set_mode(e + ".files", 0600).ok());
         }},
        {"cut short", [&](const std::string& e) { ASSERT_TRUE(fs::write_bytes(e, "\x7f" "ELF\x02\x01\x01").ok()); }},
        {"not an executable", [&](const std::string& e) { ASSERT_TRUE(fs::write_text(e, "#!/bin/sh\necho planted\n").ok()); }},
        {"without its list", [&](const std::string& e) { ASSERT_TRUE(fs::remove(e + ".files").ok()); }},
        {"writable by others", [&](const std::string& e) { ASSERT_TRUE(fs::set_mode(e, 0777).ok()); }},
        {"a link", [&](const std::string& e) {
             // The bytes behind the link are still the right ones, and the entry is refused for
             // being a link.
             ASSERT_TRUE(fs::rename(e, e + ".real").ok());
             ASSERT_EQ(::symlink((e + ".real").c_str(), e.c_str()), 0);
         }},
    };
    // Set after the other entry was built, so that a planted file served by mistake prints
    // `planted` and not `whole`.
    says("whole\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with a valid entry, since the case before it ended with a harmed one
        // that the build had to replace.
        std::string entry = cli_prepare_with(app, 0, 0, false, mir::OptSwitches::read(zyl::env::get));
        c.harm(entry);
        EXPECT_FALSE(*cache_valid(entry, TARGET_X64_LINUX));
        int64_t calls = build_test::lower_calls();
        EXPECT_EQ(run_once(app), "whole\n");
        // Exactly one lowering more: the damaged entry was noticed and replaced once.
        EXPECT_EQ(build_test::lower_calls(), calls + 1);
        EXPECT_TRUE(*cache_valid(entry, TARGET_X64_LINUX));
        std::string out = t.at(std::string("out-") + c.name);
        // The harm is done a second time because `build -o` takes its file from the cache by
        // another way than `run`, and it must not hand out a damaged one.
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
    // A folder that doesn't exist yet is no problem, as the build will make it with private modes.
    EXPECT_EQ(cache_dir_problem(t.at("not-made-yet")), std::nullopt);
    ASSERT_TRUE(fs::set_mode(dir, 0777).ok());
    auto why = cache_dir_problem(dir);
    ASSERT_TRUE(why.has_value());
    // The message must name the folder, so that the user knows which one to change.
    EXPECT_NE(why->find("`" + dir + "` can be written by other users"), std::string::npos) << *why;
    ASSERT_TRUE(fs::set_mode(dir, 0700).ok());
    // The digests of the compiler and the toolchain are remembered inside
    // the folder, not beside it.
    SettleNow settle;
    // Takes the place of the fixture's cache folder until the end of the test. The entry asked for
    // below builds nothing, so the memos are all that appears in it.
    build_test::EnvVar inside("ZYL_CACHE_DIR", dir.c_str());
    (void)cache_entry(build_of(app));
    auto names = fs::list_dir(dir);
    ASSERT_TRUE(names.ok());
    std::vector<std::string> memos;
    // Keeps the part of a name before its first `-`, which tells the kind of memo; what follows is
    // left out of the comparison.
    for (const std::string& n : *names) memos.push_back(n.substr(0, n.find('-')));
    // Compared as a whole list, so a further file in the folder would fail the test too.
    EXPECT_EQ(memos, (std::vector<std::string>{"compiler", "toolchain"}));
    for (const std::string& n : *names) EXPECT_EQ(mode_of(path::join(dir, n)), 0600) << n;
}

TEST_F(CacheTrust, AMemoServesOnlyWhileItIsPrivateAndEveryInputHolds) {
    std::string memo = path::join(cache_dir(), "toolchain-test.digest");
    // The three lists are files whose stamps must hold, folders whose content must hold, and paths
    // that must stay absent.
    MemoInputs from{{t.at("compiler/rt/native/core.zyl")}, {t.at("compiler/rt/native")}, {t.at("prog/none.h")}};
    const std::string digest(64, 'd');
    // Inputs written a moment ago may be written again unseen.
    memo_write(memo, digest, from);
    // The short settle time isn't in force yet, so the files that SetUp has just written are too
    // fresh and no memo is stored.
    EXPECT_FALSE(fs::exists(memo));
    struct Case {
        const char* name;
        std::function<void()> harm;
    };
    std::vector<Case> cases{
        {"nothing", [] {}},
        {"an input written with the same bytes", [&] { t.put("compiler/rt/native/core.zyl", RUNTIME_FILE); }},
        {"an input whose time was set back", [&] { ASSERT_TRUE(fs::set_modified(from.files[0], 1000).ok()); }},
        {"a file added to a folder", [&] { t.put("compiler/rt/native/more.zyl", RUNTIME_FILE); }},
        {"an absent path made", [&] { t.put("prog/none.h", "int none;\n"); }},
        {"the memo writable by others", [&] { ASSERT_TRUE(fs::set_mode(memo, 0666).ok()); }},
        {"the memo a link", [&] {
             ASSERT_TRUE(fs::rename(memo, memo + ".real").ok());
             ASSERT_EQ(::symlink((memo + ".real").c_str(), memo.c_str()), 0);
         }},
        {"the memo's digest damaged", [&] {
             std::string text = *fs::read_text(memo);
             // Cuts one character from the digest and leaves the rest of the memo alone, so the
             // length of 63 is what gives it away.
             ASSERT_TRUE(fs::write_text(memo, text::replace_all(text, digest, digest.substr(1))).ok());
         }},
    };
    // Must come after the check above, which needs the longer settle time.
    SettleNow settle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)fs::remove(memo);
        (void)fs::remove(t.at("compiler/rt/native/more.zyl"));
        (void)fs::remove(t.at("prog/none.h"));
        // The memo is written again after the extra files of the earlier cases are gone, so it
        // records the inputs as they are now.
        memo_write(memo, digest, from);
        // Shows that the memo serves before the harm; otherwise a memo that is refused for another
        // reason would pass as well.
        ASSERT_EQ(memo_read(memo), digest);
        // Lets the clock pass the stamps in the memo, so that writing the same bytes again is sure
        // to give a different one.
        clock_moves_on(t);
        c.harm();
        // The first case does no harm and must still get the digest, which shows that the refusals
        // come from the harm and not from the time that passed.
        EXPECT_EQ(memo_read(memo), std::string(c.name) == "nothing" ? std::optional(digest) : std::nullopt);
    }
}
