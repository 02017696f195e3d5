// Windows x86-64 executables run under wine: the two samples and Windows
// builds of run cases, which must print what their Linux builds print. One
// wine prefix serves the whole binary, since each new prefix takes about 25
// seconds. Without wine the tests skip; CI installs it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "pattern.hpp"
#include "run_limit.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

const std::string ROOT = ZYL_SOURCE_DIR;

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The exit status of a shell command.
int shell(const std::string& cmd) {
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool have(const std::string& tool) { return shell("command -v " + tool + " >/dev/null 2>&1") == 0; }

struct Ran {
    std::string out, err;
    std::string wine_err;  // standard error as wine left it, its own lines too
    int status = -1;
};

class Wine : public ::testing::Test {
protected:
    static std::string dir;
    static std::string skip;

    static void SetUpTestSuite() {
        if (!have("wine")) {
            skip = "wine is not installed (Debian packages wine and wine64): Windows executables are not run";
            return;
        }
        if (!have("x86_64-w64-mingw32-gcc")) {
            skip = "x86_64-w64-mingw32-gcc is not installed (package gcc-mingw-w64-x86-64)";
            return;
        }
        dir = zyl::test_support::make_temp_dir("zyl-wine");
        if (dir.empty()) {
            skip = "no scratch directory";
            return;
        }
        // wine 8.0 has no bcryptprimitives.dll: a stand-in exporting
        // ProcessPrng sits beside the executables.
        write(dir + "/prng.c",
              "#include <windows.h>\n"
              "BOOLEAN WINAPI SystemFunction036(PVOID, ULONG);\n"
              "__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T n) {\n"
              "    return SystemFunction036(data, (ULONG)n);\n"
              "}\n");
        if (shell("x86_64-w64-mingw32-gcc -shared -O2 -o " + quote(dir + "/bcryptprimitives.dll") + " " +
                  quote(dir + "/prng.c") + " -ladvapi32 >" + quote(dir + "/mingw.log") + " 2>&1") != 0) {
            skip = "the stand-in bcryptprimitives.dll did not build: " + read(dir + "/mingw.log");
            return;
        }
        // Makes the prefix once, quietly, and keeps one wine server for all
        // the runs (each would otherwise start and end its own). The boot's
        // own server is let go first: a second one started while it winds
        // down finds it still there and exits, leaving none. The boot links
        // the prefix's user folders (Desktop, Documents) to a home below DIR,
        // never the user's own.
        fs::create_directories(dir + "/home");
        shell("cd " + quote(dir) + " && " + env() + " HOME=" + quote(dir + "/home") +
              " wineboot -i >/dev/null 2>&1");
        shell("cd " + quote(dir) + " && " + env() + " wineserver -w >/dev/null 2>&1");
        start_server();
    }

    // A server that stays until the suite kills it. It detaches once it
    // listens, so runs after this call find it.
    static void start_server() {
        shell("cd " + quote(dir) + " && " + env() + " wineserver -p </dev/null >/dev/null 2>&1");
    }

    static void TearDownTestSuite() {
        if (dir.empty()) return;
        // The server's folder below TMPDIR too, which outlived DIR.
        shell("bash " + quote(ROOT + "/tests/wine_prefix.sh") + " --end " + quote(dir));
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void SetUp() override {
        if (!skip.empty()) GTEST_SKIP() << skip;
    }

    static std::string env() {
        // No menu builder: a run on a console starts wine's desktop, which
        // ran it and wrote menus and file types below HOME.
        return "WINEPREFIX=" + quote(dir + "/prefix") +
               " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' ";
    }

    // The hang guard of a run that could block for good, as a timeout(1)
    // command's start: on two busy cores wine's start alone may take many
    // seconds.
    static std::string limit() { return " timeout " + std::to_string(zyl::test_support::RUN_LIMIT_MS / 1000) + " "; }

    // The compiler, with a build cache of this run's own.
    static std::string zyl() { return "ZYL_CACHE_DIR=" + quote(dir + "/cache") + " " + quote(ROOT + "/zyl"); }

    // Whether wine's standard error tells of its own client or server
    // failing rather than the program's.
    static bool wine_lost(const std::string& wine_err) {
        return wine_err.find("wine client error") != std::string::npos ||
               wine_err.find("wineserver") != std::string::npos || wine_err.find("wine server") != std::string::npos;
    }

    // `vars` are extra NAME=VALUE words for the program's environment. A
    // run whose wine client lost the suite's server says so on its standard
    // error; it is run again on a fresh server (twice at most), never on the
    // program's own failure. So is a run that failed with nothing on either
    // stream: wine gave up before the program ran (now and then on a loaded
    // machine), and the programs here print before they fail.
    static Ran run_exe(const std::string& exe, const std::string& args = "", const std::string& vars = "") {
        Ran r = run_once(exe, args, vars);
        auto gave_up = [](const Ran& x) { return x.status != 0 && x.out.empty() && x.wine_err.empty(); };
        for (int again = 0; again < 2 && (wine_lost(r.wine_err) || gave_up(r)); again++) {
            if (wine_lost(r.wine_err)) start_server();
            r = run_once(exe, args, vars);
        }
        return r;
    }

    // wine's own client can note a lost server connection as threads end
    // at exit, as the case runner knows: the text without those lines.
    static std::string without_wine_notes(const std::string& text) {
        std::string kept;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("wine client error:", 0) != 0) kept += line + (lines.eof() ? "" : "\n");
        return kept;
    }

    static Ran run_once(const std::string& exe, const std::string& args, const std::string& vars) {
        Ran r;
        std::string o = dir + "/run.out", e = dir + "/run.err";
        r.status = shell("cd " + quote(dir) + " && " + env() + vars + " wine " + quote(exe) + " " + args +
                         " </dev/null >" + quote(o) + " 2>" + quote(e));
        r.out = read(o);
        // The program's text is what the tests compare.
        r.wine_err = read(e);
        r.err = without_wine_notes(r.wine_err);
        return r;
    }

    // Builds FOLDER/NAME.zyl for x86-64 Windows into DIR/NAME.exe, running
    // the compiler in FOLDER as the case runner does. Gives "" or, when the
    // build fails, its output.
    static std::string build_windows(const std::string& folder, const std::string& name) {
        std::string log = dir + "/" + name + ".build";
        int st = shell("cd " + quote(folder) + " && " + zyl() + " build --target x86_64-windows " +
                       quote(name + ".zyl") + " -o " + quote(dir + "/" + name + ".exe") + " >" + quote(log) + " 2>&1");
        return st == 0 ? "" : "build of " + name + " failed:\n" + read(log);
    }

    // Builds the hex a sample command prints into an executable.
    static std::string sample(const std::string& word) {
        std::string exe = dir + "/" + word + ".exe";
        EXPECT_EQ(shell(zyl() + " " + word + " hex | xxd -r -p >" + quote(exe)), 0);
        return exe;
    }
};

std::string Wine::dir;
std::string Wine::skip;

TEST_F(Wine, SamplesPrintHello) {
    Ran a = run_exe(sample("pe-sample"));
    EXPECT_EQ(a.out, "hello from ZYL on Windows\n");
    EXPECT_EQ(a.status, 0) << a.err;
    Ran b = run_exe(sample("pe-mir-sample"));
    EXPECT_EQ(b.out, "hello from ZYL on Windows\n");
    // The sample's main returns the number of bytes written.
    EXPECT_EQ(b.status, 26) << b.err;
}

TEST_F(Wine, SampleHeadersAsLlvmReadsThem) {
    if (!have("llvm-readobj")) GTEST_SKIP() << "llvm-readobj is not installed (package llvm)";
    std::string exe = sample("pe-sample");
    std::string txt = dir + "/readobj.txt";
    ASSERT_EQ(shell("llvm-readobj --file-headers --coff-imports --coff-basereloc " + quote(exe) + " >" + quote(txt) +
                    " 2>&1"),
              0);
    std::string r = read(txt);
    for (const char* want : {"IMAGE_FILE_MACHINE_AMD64", "SectionCount: 4", "ImageBase: 0x140000000",
                             "AddressOfEntryPoint: 0x1000", "SectionAlignment: 4096", "FileAlignment: 512",
                             "MajorOperatingSystemVersion: 6", "IMAGE_SUBSYSTEM_WINDOWS_CUI"})
        EXPECT_NE(r.find(want), std::string::npos) << want << "\n" << r;
    size_t k = r.find("Name: KERNEL32.dll"), w = r.find("Name: WS2_32.dll");
    ASSERT_NE(k, std::string::npos) << r;
    ASSERT_NE(w, std::string::npos) << r;
    EXPECT_LT(k, w);
    size_t g = r.find("GetStdHandle", k), f = r.find("WriteFile", k), x = r.find("ExitProcess", k);
    EXPECT_LT(g, f);
    EXPECT_LT(f, x);
    EXPECT_LT(x, w);
    EXPECT_NE(r.find("closesocket", w), std::string::npos);
    EXPECT_EQ(r.find("BaseReloc {"), std::string::npos) << "no base relocations";
}

// The NAME=VALUE lines of a case's .env file as shell words.
std::string case_vars(const std::string& path) {
    std::string out;
    std::istringstream in(read(path));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '-' && line.find('=') != std::string::npos)
            out += " " + line.substr(0, line.find('=') + 1) + quote(line.substr(line.find('=') + 1));
    return out;
}

// Run cases whose Windows builds must give the expected Linux results. The
// task cases run on worker threads: waits, groups, parallel loops, a
// trapped and a too-deep task on a worker's own stack, a blocked worker
// making room for a queued job, the thread count and both schedules. A
// crash inside C and C's abort() on a worker keep the output printed before
// and end with the signal's line and status, as on Linux.
TEST_F(Wine, RunCasesMatchLinux) {
    const char* cases[] = {
        "language/loop_labels", "collections/map_grow", "numbers/float_fns", "errors/defer_on_trap",
        "std/std_exit_range", "tasks/wait_results", "tasks/group_results", "par/sums", "tasks/wait_trapped",
        "tasks/deep_task", "channels/queued_job", "channels/pass_values", "tasks/threads_0", "tasks/threads_100",
        "tasks/deterministic", "tasks/random_schedule", "tasks/mutex_faults", "tasks/mutex_other_holder",
        "threads/deadlock", "ffi/c_crash", "ffi/c_abort_task", "threads/stdin_collects",
        "threads/cancel_blocked", "os/std_stdin_long_line",
    };
    for (const char* c : cases) {
        std::string base = ROOT + "/tests/cases/run/" + c;
        std::string name = fs::path(c).filename().string();
        std::string exe = dir + "/" + name + ".exe";
        ASSERT_EQ(build_windows(fs::path(base).parent_path().string(), name), "") << c;
        std::string vars = fs::exists(base + ".env") ? case_vars(base + ".env") : "";
        Ran r = run_exe(exe, "", vars);
        std::string status = fs::exists(base + ".status") ? read(base + ".status") : "0";
        EXPECT_EQ(r.out, fs::exists(base + ".out") ? read(base + ".out") : "") << c << "\n" << r.wine_err;
        std::string err = fs::exists(base + ".err") ? read(base + ".err") : "";
        EXPECT_EQ(r.err, err) << c << "\n" << r.wine_err;
        EXPECT_EQ(std::to_string(r.status), status.substr(0, status.find_first_of("\n"))) << c << "\n" << r.wine_err;
    }
}

// The app cases against a stand-in host built for Windows, the twin of
// their host.sh: it follows the steps of HOST_PLAY ("<" logs one message
// line to HOST_LOG, "> TEXT" writes an event line, "! TEXT" writes TEXT
// without a line end and exits, "<<" logs messages to the end). The
// program's text, status and the host's log are the Linux case's.
TEST_F(Wine, AppCasesWithAStandInHost) {
    write(dir + "/app_host.zyl",
          "fn take(log str) bool\n"
          "    msg := io.read_line() else return false\n"
          "    fs.append_text(log, \"{msg}\\n\") else return false\n"
          "    true\n"
          "\n"
          "fn main()\n"
          "    play := env.get(\"HOST_PLAY\") else \"\"\n"
          "    log := env.get(\"HOST_LOG\") else \"\"\n"
          "    for step in (fs.read_text(play) else \"\").lines()\n"
          "        if step == \"<<\"\n"
          "            mut more := true\n"
          "            while more\n"
          "                more = take(log)\n"
          "            return\n"
          "        if step == \"<\"\n"
          "            if not take(log)\n"
          "                return\n"
          "        elif step.starts_with(\"> \")\n"
          "            print(step.slice(2))\n"
          "        elif step.starts_with(\"! \")\n"
          "            io.write_bytes(step.slice(2).to_bytes())\n"
          "            return\n");
    ASSERT_EQ(build_windows(dir, "app_host"), "");
    std::string cases = ROOT + "/tests/cases/run/app";
    for (const char* c : {"click", "midline", "poll", "window", "host_gone"}) {
        ASSERT_EQ(build_windows(cases, c), "") << c;
        std::string vars = case_vars(cases + "/" + c + ".env");
        vars = zyl::test_support::Pattern("@ROOT@").replace(vars, ROOT);
        vars = zyl::test_support::Pattern("@TMP@").replace(vars, dir);
        vars += " ZYL_APP_HOST=" + quote(dir + "/app_host.exe");
        fs::remove(dir + "/host.log");
        Ran r = run_exe(dir + "/" + c + ".exe", "", vars);
        std::string out = read(cases + "/" + c + ".out"), log;
        if (size_t at = out.find("== /tmp/host.log\n"); at != std::string::npos) {
            log = out.substr(at + 17);
            out = out.substr(0, at);
        }
        EXPECT_EQ(r.out, out) << c;
        EXPECT_EQ(r.err, fs::exists(cases + "/" + c + ".err") ? read(cases + "/" + c + ".err") : "") << c;
        std::string status = fs::exists(cases + "/" + c + ".status") ? read(cases + "/" + c + ".status") : "0";
        EXPECT_EQ(std::to_string(r.status), status.substr(0, status.find('\n'))) << c;
        if (!log.empty()) {
            // The host may still be writing its last line when the program
            // has ended: its input closes as the program goes.
            for (int64_t k = 0; k < zyl::test_support::RUN_LIMIT_MS / 100 && read(dir + "/host.log") != log; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(read(dir + "/host.log"), log) << c;
        }
    }
}

// An exception no handler takes that is no crash of the signals' kinds (a
// breakpoint, a foreign exception code) keeps the output printed before and
// ends with the exception's code as the status, as Windows ends it; wine
// hands on its low byte. Before, wine's debugger printed its dump instead.
TEST_F(Wine, OtherExceptionsKeepTheOutput) {
    write(dir + "/raise.zyl",
          "extern c \"kernel32\" fn DebugBreak()\n"
          "extern c \"kernel32\" fn RaiseException(code u32, flags u32, n u32, args *u8)\n"
          "\n"
          "fn main()\n"
          "    print(\"before\")\n"
          "    unsafe\n"
          "        if env.args().len() > 0\n"
          "            RaiseException(3765269347.to_u32(), 1.to_u32(), 0.to_u32(), mem.null())\n"
          "        DebugBreak()\n"
          "    print(\"after\")\n");
    ASSERT_EQ(build_windows(dir, "raise"), "");
    struct Case {
        const char* args;
        int status;
    };
    for (const Case& c : {Case{"", 0x80000003 & 255}, Case{"foreign", 0xE06D7363 & 255}}) {
        Ran r = run_exe(dir + "/raise.exe", c.args);
        // Once under load the foreign case ended with status 1, no output
        // and no message of the program's; wine's client ends a process so
        // after a line of its own, which the failure shows.
        EXPECT_EQ(r.out, "before\n") << c.args << "\n" << r.wine_err;
        EXPECT_EQ(r.err, "") << c.args;
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.wine_err;
    }
}

// Windows walks a thread's stack by the executable's unwind data, to find
// a handler of an exception and for a backtrace. Without that data every
// word of a frame was taken for a return address (a backtrace of six calls
// came out as 40 frames of stack words), and an exception raised in C
// reached the unhandled-exception filter only when no such word happened to
// look like code of a system DLL. The frames are the calls of the program,
// its entry routine, then the system's.
TEST_F(Wine, StackWalksFollowTheUnwindData) {
    write(dir + "/walk.zyl",
          "extern c \"kernel32\" fn RtlCaptureStackBackTrace(skip u32, n u32, frames *int, hash *u8) u16\n"
          "\n"
          "fn down(n int, frames *int) int\n"
          "    if n == 0\n"
          "        unsafe\n"
          "            return RtlCaptureStackBackTrace(0.to_u32(), 64.to_u32(), frames, mem.null()).to_int()\n"
          "    down(n - 1, frames) + 1\n"
          "\n"
          "fn main()\n"
          "    unsafe\n"
          "        frames := mem.alloc(64, 0)\n"
          "        n := down(5, frames) - 5\n"
          "        mut ours := 0\n"
          "        while ours < n and frames.offset(ours).read() >= 5368709120 and frames.offset(ours).read() < 5637144576\n"
          "            ours += 1\n"
          "        print(\"{ours} {frames.offset(ours).read() > 0}\")\n");
    ASSERT_EQ(build_windows(dir, "walk"), "");
    Ran r = run_exe(dir + "/walk.exe");
    ASSERT_EQ(r.status, 0) << r.err;
    int ours = std::atoi(r.out.c_str());
    // Six calls of down, main and the entry routine at least.
    EXPECT_GE(ours, 8) << r.out;
    EXPECT_LE(ours, 10) << r.out;
    EXPECT_NE(r.out.find(" true\n"), std::string::npos) << r.out;
}

// A file named as a device (con, nul, aux, com1 to com9, lpt1 to lpt9,
// conin$, conout$: in any case, in any folder, with any extension or
// trailing spaces) is an error of kind Other, as a name Windows can't keep
// is: it never reaches the console, the printer port or the keyboard, where
// a read of "con" waited for the user. Names that merely begin so are files.
TEST_F(Wine, DeviceNamesAreNoFiles) {
    struct Case {
        const char* name;
        bool file;
    };
    const Case cases[] = {
        {"con", false},        {"NUL", false},        {"aux.log", false},    {"logs/prn", false},
        {"Com1", false},       {"lpt9.tar.gz", false}, {"conin$", false},     {"CONOUT$", false},
        {"nul .txt", false},   {"console.txt", true}, {"nul_file", true},    {"com10", true},
        {"lpt0", true},        {"logs/connect", true}, {"x.con", true},      {"auxiliary", true},
    };
    // The names lie in a folder of their own, box.
    std::string src = "fn main()\n    fs.make_dir(\"box/logs\") else return\n    for name in [";
    for (const Case& c : cases) src += std::string(&c == cases ? "" : ", ") + "\"box/" + c.name + "\"";
    // Only names the folder lists are read back: a read of a console
    // device would wait.
    src += "]\n"
           "        fs.write_text(name, \"hi\") else e\n"
           "            print(\"{e}\")\n"
           "            continue\n"
           "        print(\"{name} {fs.exists(name)}\")\n"
           "    for d in [\"box\", \"box/logs\"]\n"
           "        for n in fs.list_dir(d) else []\n"
           "            if n == \"logs\"\n"
           "                continue\n"
           "            print(\"{d}/{n}: {fs.read_text(\"{d}/{n}\") else \"?\"}\")\n";
    std::string sub = dir + "/devices";
    fs::create_directories(sub);
    write(sub + "/devices.zyl", src);
    ASSERT_EQ(build_windows(sub, "devices"), "");
    Ran r = run_exe(dir + "/devices.exe");
    std::string want;
    std::set<std::string> files;
    for (const Case& c : cases) {
        std::string n = std::string("box/") + c.name;
        want += c.file ? n + " true\n" : "fs.IoError(path: \"" + n + "\", kind: fs.IoKind.Other)\n";
        if (c.file) files.insert(n + ": hi");
    }
    std::istringstream lines(r.out.substr(std::min(r.out.size(), want.size())));
    std::set<std::string> listed;
    for (std::string line; std::getline(lines, line);) listed.insert(line);
    EXPECT_EQ(r.out.substr(0, want.size()), want);
    EXPECT_EQ(listed, files);
    EXPECT_EQ(r.status, 0) << r.err;
}

// A console shows each write on its own, converted to UTF-16: a line
// longer than the 64 KiB output buffer went out in pieces cut at any byte,
// and each character cut so showed as two U+FFFD. The buffer now keeps a
// cut character's bytes for the next write. Under `script` wine's output
// is a console (a terminal), as a Windows console window is.
TEST_F(Wine, LongLinesKeepTheirCharactersOnAConsole) {
    if (!have("script")) GTEST_SKIP() << "script is not installed (package bsdutils)";
    write(dir + "/wide.zyl",
          "fn main()\n"
          "    mut s := \"a\"\n"
          "    for i in 0..1000\n"
          "        s = \"{s}é日\"\n"
          "    for err in [false, true]\n"
          "        mut t := \"\"\n"
          "        for i in 0..40\n"
          "            t = \"{t}{s}\"\n"
          "        if err\n"
          "            io.eprint(t)\n"
          "        else\n"
          "            print(t)\n");
    ASSERT_EQ(build_windows(dir, "wide"), "");
    std::string o = dir + "/wide.tty";
    shell("cd " + quote(dir) + " && " + env() + " script -qec " + quote("wine " + quote(dir + "/wide.exe")) +
          " /dev/null </dev/null >" + quote(o) + " 2>&1");
    std::string t = read(o);
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + what.size())) ++n;
        return n;
    };
    EXPECT_EQ(count("\xEF\xBF\xBD"), 0u);
    EXPECT_EQ(count("\xC3\xA9"), 80000u);
    EXPECT_EQ(count("\xE6\x97\xA5"), 80000u);
}

// A reader that stops reading (`head`) is no failure of the program, as on
// Linux with the broken-pipe signal ignored: the rest of the output is
// dropped, the program runs on and ends with its own status, no message.
TEST_F(Wine, OutputToAReaderThatLeft) {
    write(dir + "/gone.zyl",
          "fn main()\n"
          "    for i in 0..200000\n"
          "        print(\"line {i}\")\n"
          "    io.eprint(\"still here\")\n");
    ASSERT_EQ(build_windows(dir, "gone"), "");
    std::string o = dir + "/gone.out", e = dir + "/gone.err", st = dir + "/gone.st";
    shell("cd " + quote(dir) + " && { " + env() + " wine " + quote(dir + "/gone.exe") + " </dev/null 2>" + quote(e) +
          "; echo $? >" + quote(st) + "; } | head -1 >" + quote(o));
    EXPECT_EQ(read(o), "line 0\n");
    EXPECT_EQ(read(st), "0\n");
    EXPECT_EQ(without_wine_notes(read(e)), "still here\n");
}

// C calls through LoadLibraryA and GetProcAddress with five and more
// arguments and floats among the first four, and a callback with mixed
// parameters that C calls through its adapter.
TEST_F(Wine, CCallsAndCallbacks) {
    write(dir + "/clib.c",
          "#include <stdint.h>\n"
          "__declspec(dllexport) double mix(double a, int64_t b, double c, int64_t d, int64_t e, double f) {\n"
          "    return a + 10 * b + 100 * c + 1000 * d + 10000 * e + 100000 * f;\n"
          "}\n"
          "__declspec(dllexport) int64_t five(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e) {\n"
          "    return a + 2 * b + 3 * c + 4 * d + 5 * e;\n"
          "}\n"
          "typedef int64_t (*cb7)(int64_t, double, int64_t, int64_t, double, int64_t, int64_t);\n"
          "__declspec(dllexport) int64_t call_back(cb7 f) { return f(1, 2.5, 3, 4, 5.5, 6, 7); }\n");
    ASSERT_EQ(shell("x86_64-w64-mingw32-gcc -shared -O2 -o " + quote(dir + "/clib.dll") + " " + quote(dir + "/clib.c")),
              0);
    write(dir + "/calls.zyl",
          "extern c \"clib\" fn mix(a float, b int, c float, d int, e int, f float) float\n"
          "extern c \"clib\" fn five(a int, b int, c int, d int, e int) int\n"
          "extern c \"clib\" fn call_back(f fn(int, float, int, int, float, int, int) int) int\n"
          "\n"
          "fn seven(a int, b float, c int, d int, e float, f int, g int) int\n"
          "    print(\"{a} {b} {c} {d} {e} {f} {g}\")\n"
          "    a + c + d + f + g\n"
          "\n"
          "fn main()\n"
          "    unsafe\n"
          "        print(mix(1.0, 2, 3.0, 4, 5, 6.0))\n"
          "        print(five(1, 2, 3, 4, 5))\n"
          "        print(call_back(seven))\n");
    std::string exe = dir + "/calls.exe";
    ASSERT_EQ(build_windows(dir, "calls"), "");
    Ran r = run_exe(exe);
    EXPECT_EQ(r.out, "654321.0\n55\n1 2.5 3 4 5.5 6 7\n21\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A C function declared without a library is looked up as the build runs
// in the exports of the DLLs a Windows program looks in (the C runtime,
// then kernel32), read from wine's: one that none has stops the build as a
// missing one does on Linux; `snprintf`, which the Windows C runtime has as
// `_snprintf` only, says so. Found ones (of either DLL) build and run.
TEST_F(Wine, CFunctionsFoundAsTheBuildRuns) {
    write(dir + "/unfound.zyl", R"(extern c fn strlen(s *u8) int
extern c fn snprintf(buf *u8, n int, f *u8, ...) i32
extern c fn zyl_no_such_function(x int) int
extern c "m" fn cbrt(x float) float

fn main()
    unsafe
        print(strlen(mem.cstr("abc")))
)");
    std::string log = dir + "/unfound.build";
    EXPECT_EQ(shell("cd " + quote(dir) + " && " + zyl() + " build --target x86_64-windows unfound.zyl -o unfound.exe >" +
                    quote(log) + " 2>&1"),
              2);
    EXPECT_EQ(read(log),
              "unfound.zyl:2:13: error[ffi.load.2]: no C library a program loads by default has a function `snprintf` "
              "(looked in msvcrt.dll, KERNEL32.dll)\n"
              "    extern c fn snprintf(buf *u8, n int, f *u8, ...) i32\n"
              "                ^\n"
              "help: the Windows C runtime has it as `_snprintf`: declare `extern c fn _snprintf(...)`, or name the "
              "library that has it: `extern c \"LIB\" fn snprintf(...)`\n"
              "next: zyl explain ffi.load.2\n"
              "unfound.zyl:3:13: error[ffi.load.2]: no C library a program loads by default has a function "
              "`zyl_no_such_function` (looked in msvcrt.dll, KERNEL32.dll)\n"
              "    extern c fn zyl_no_such_function(x int) int\n"
              "                ^\n"
              "help: name the library that has it: `extern c \"LIB\" fn zyl_no_such_function(...)`, such as \"user32\" "
              "for user32.dll\n"
              "next: zyl explain ffi.load.2\n");
    write(dir + "/found.zyl", R"(extern c fn strlen(s *u8) int
extern c fn _snprintf(buf *u8, n int, f *u8, ...) i32
extern c fn GetCurrentProcessId() u32

fn main()
    unsafe
        text := mem.alloc(64, 0.to_u8())
        n := _snprintf(text, 64, mem.cstr("%d and %.2f"), 42, 2.5)
        print("{n}: {mem.from_cstr(text)} {strlen(text)}")
        print(GetCurrentProcessId() > 0.to_u32())
)");
    ASSERT_EQ(build_windows(dir, "found"), "");
    Ran r = run_exe(dir + "/found.exe");
    EXPECT_EQ(r.out, "11: 42 and 2.50 11\ntrue\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// Structs through the Windows x64 convention: one of 1, 2, 4 or 8 bytes
// rides in an integer register or stack slot, floats inside it too; any
// other size (3, 12, 24) goes as the address of a copy that C may change;
// a float beside them takes the vector register of its position; a result
// of 8 bytes comes back in rax, a larger one through memory whose address
// is the first argument.
TEST_F(Wine, CStructArguments) {
    write(dir + "/slib.c",
          "#include <stdint.h>\n"
          "struct P2 { int32_t a, b; };\n"
          "struct F2 { float x, y; };\n"
          "struct Odd { int8_t a, b, c; };\n"
          "struct Tri { int32_t a, b, c; };\n"
          "struct Big { int64_t x, y, z; };\n"
          "struct B1 { uint8_t v; };\n"
          "__declspec(dllexport) double mixed(struct P2 p, double d, struct Big big, struct F2 f, struct Odd o,\n"
          "                                   struct B1 one, struct Tri t) {\n"
          "    double r = p.a + 10.0 * p.b + 100 * d + 1000.0 * (big.x + big.y + big.z) + f.x + f.y;\n"
          "    big.x = 0;\n"
          "    return r + 1e6 * (o.a + o.b + o.c) + 1e7 * one.v + 1e8 * (t.a + t.b + t.c);\n"
          "}\n"
          "__declspec(dllexport) int64_t bump(struct Big b) { b.x += 5; return b.x + b.y + b.z; }\n"
          "__declspec(dllexport) struct P2 make_p2(int32_t a, int32_t b) { struct P2 p = {a * 2, b * 3}; return p; }\n"
          "__declspec(dllexport) struct F2 swap_f2(struct F2 f) { struct F2 g = {f.y, f.x}; return g; }\n"
          "__declspec(dllexport) struct Big make_big(int64_t a, struct F2 f, double d) {\n"
          "    struct Big b = {a, (int64_t)(f.x * f.y), (int64_t)d}; return b;\n"
          "}\n"
          "__declspec(dllexport) struct Tri make_tri(struct Odd o) { struct Tri t = {o.a, o.b, o.c}; return t; }\n");
    ASSERT_EQ(shell("x86_64-w64-mingw32-gcc -shared -O2 -o " + quote(dir + "/slib.dll") + " " + quote(dir + "/slib.c")),
              0);
    write(dir + "/structs.zyl",
          "struct P2\n    a i32\n    b i32\n\n"
          "struct F2\n    x f32\n    y f32\n\n"
          "struct Odd\n    a i8\n    b i8\n    c i8\n\n"
          "struct Tri\n    a i32\n    b i32\n    c i32\n\n"
          "struct Big\n    x int\n    y int\n    z int\n\n"
          "struct B1\n    v u8\n\n"
          "extern c \"slib\" fn mixed(p P2, d float, big Big, f F2, o Odd, one B1, t Tri) float\n"
          "extern c \"slib\" fn bump(b Big) int\n"
          "extern c \"slib\" fn make_p2(a i32, b i32) P2\n"
          "extern c \"slib\" fn swap_f2(f F2) F2\n"
          "extern c \"slib\" fn make_big(a int, f F2, d float) Big\n"
          "extern c \"slib\" fn make_tri(o Odd) Tri\n"
          "\n"
          "fn main()\n"
          "    unsafe\n"
          "        big := Big(x: 1, y: 2, z: 3)\n"
          "        f := F2(x: 0.25.to_f32(), y: 0.5.to_f32())\n"
          "        o := Odd(a: 1.to_i8(), b: 2.to_i8(), c: 3.to_i8())\n"
          "        t := Tri(a: 1.to_i32(), b: 1.to_i32(), c: 2.to_i32())\n"
          "        print(mixed(P2(a: 1.to_i32(), b: 2.to_i32()), 3.0, big, f, o, B1(v: 4.to_u8()), t))\n"
          "        print(bump(big))\n"
          "        print(big.x)\n"
          "        p := make_p2(3.to_i32(), -4.to_i32())\n"
          "        print(\"{p.a} {p.b}\")\n"
          "        g := swap_f2(f)\n"
          "        print(\"{g.x} {g.y}\")\n"
          "        b := make_big(7, F2(x: 2.0.to_f32(), y: 4.5.to_f32()), 9.75)\n"
          "        print(\"{b.x} {b.y} {b.z}\")\n"
          "        r := make_tri(Odd(a: -1.to_i8(), b: 5.to_i8(), c: 9.to_i8()))\n"
          "        print(\"{r.a} {r.b} {r.c}\")\n");
    ASSERT_EQ(build_windows(dir, "structs"), "");
    Ran r = run_exe(dir + "/structs.exe");
    EXPECT_EQ(r.out, "446006321.75\n11\n1\n6 -12\n0.5 0.25\n7 9 9\n-1 5 9\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Files through kernel32: write, append, read, make directories, rename,
// remove, and the error of a missing file.
TEST_F(Wine, Files) {
    write(dir + "/files.zyl",
          "fn main() !\n"
          "    fs.write_text(\"a.txt\", \"one\\n\")?\n"
          "    fs.append_text(\"a.txt\", \"two\\n\")?\n"
          "    print(fs.read_text(\"a.txt\")?)\n"
          "    print(fs.exists(\"a.txt\"))\n"
          "    fs.make_dir(\"d/e\")?\n"
          "    print(fs.exists(\"d/e\"))\n"
          "    fs.rename(\"a.txt\", \"d/e/b.txt\")?\n"
          "    print(fs.exists(\"a.txt\"))\n"
          "    print(fs.read_text(\"d/e/b.txt\")?.len())\n"
          "    fs.remove(\"d/e/b.txt\")?\n"
          "    fs.remove(\"d/e\")?\n"
          "    print(fs.exists(\"d/e\"))\n"
          "    print(fs.read_text(\"missing/x\") else \"gone\")\n"
          "    fs.read_text(\"d/nope\")?\n");
    std::string exe = dir + "/files.exe";
    ASSERT_EQ(build_windows(dir, "files"), "");
    Ran r = run_exe(exe);
    EXPECT_EQ(r.out, "one\ntwo\n\ntrue\ntrue\nfalse\n8\nfalse\ngone\n");
    EXPECT_EQ(r.err,
              "error: fs.IoError(path: \"d/nope\", kind: fs.IoKind.NotFound)\n"
              "  at files.zyl:15:8\n"
              "  at files.zyl:15:27\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir + "/d/e"));
    // Confined to its folder, where each file is reached through a checked
    // handle, the program does just the same.
    Ran confined = run_exe(exe, "", "ZYL_ALLOW=fs=. ");
    EXPECT_EQ(confined.out, r.out);
    EXPECT_EQ(confined.err, r.err);
    EXPECT_EQ(confined.status, 1);
}

// Writing a file replaces it whole or not at all: with a file size limit
// stopping the write halfway the old contents stay and no stray file is
// left. Appends, and a file with another hard link, are written in place.
TEST_F(Wine, FileWriteReplacesWhole) {
    fs::create_directories(dir + "/fw/d");
    write(dir + "/fw/keep.txt", "old contents");
    write(dir + "/fw/h1.txt", "one name");
    fs::create_hard_link(dir + "/fw/h1.txt", dir + "/fw/h2.txt");
    write(dir + "/atomic.zyl",
          "fn main() ! fs.IoError\n"
          "    mut big := \"0123456789\"\n"
          "    while big.len() < 100000\n"
          "        big = \"{big}{big}\"\n"
          "    fs.write_text(\"fw/keep.txt\", big) else e\n"
          "        print(\"write failed: {e.kind}\")\n"
          "    fs.append_text(\"fw/keep.txt\", \" and more\")?\n"
          "    print(fs.read_text(\"fw/keep.txt\")?)\n"
          "    fs.write_text(\"fw/h1.txt\", \"shared\")?\n"
          "    print(fs.read_text(\"fw/h2.txt\")?)\n"
          "    fs.write_text(\"fw/new.txt\", \"fresh\")?\n"
          "    fs.write_text(\"fw/d\", \"x\") else e\n"
          "        print(\"{e.kind}\")\n"
          "    fs.write_text(\"fw/no/x\", \"x\") else e\n"
          "        print(\"{e.kind}\")\n"
          "    print(fs.list_dir(\"fw\")?)\n");
    std::string exe = dir + "/atomic.exe";
    ASSERT_EQ(build_windows(dir, "atomic"), "");
    // The limit is 1 KiB; the ignored signal turns an oversized write into an
    // error. A wine server started under it would fail, so the program must
    // find the suite's server running; should that server be gone after all,
    // one is started again and the run repeated, with the files as they were.
    std::string o = dir + "/atomic.out", e = dir + "/atomic.err";
    int st = -1;
    for (int attempt = 0; attempt < 3; attempt++) {
        write(dir + "/fw/keep.txt", "old contents");
        write(dir + "/fw/h1.txt", "one name");
        std::error_code ec;
        fs::remove(dir + "/fw/new.txt", ec);
        start_server();
        st = shell("cd " + quote(dir) + " && " + env() + " bash -c \"trap '' XFSZ; ulimit -f 1; exec wine " +
                   quote(exe) + "\" </dev/null >" + quote(o) + " 2>" + quote(e));
        if (!wine_lost(read(e))) break;
    }
    EXPECT_EQ(read(o),
              "write failed: fs.IoKind.Other\nold contents and more\nshared\nfs.IoKind.IsDir\nfs.IoKind.NotFound\n"
              "[\"d\", \"h1.txt\", \"h2.txt\", \"keep.txt\", \"new.txt\"]\n");
    EXPECT_EQ(st, 0) << read(e);
}

// Parts of files: ranges read and written at an offset, truncation and
// growth, syncing a file and a directory, their errors, and tasks on worker
// threads each writing and reading back a file of its own at once.
TEST_F(Wine, FileParts) {
    fs::create_directories(dir + "/parts");
    write(dir + "/parts/parts.zyl",
          "fn fill(i int) bool\n"
          "    mut s := \"{i}\"\n"
          "    while s.len() < 20000 + i * 3000\n"
          "        s = \"{s}{s}{i}\"\n"
          "    fs.write_text(\"p{i}.txt\", s) else e\n"
          "        return false\n"
          "    t := fs.read_text(\"p{i}.txt\") else \"\"\n"
          "    t == s\n"
          "\n"
          "fn main() !\n"
          "    fs.write_text(\"data.bin\", \"0123456789\")?\n"
          "    print(fs.read_range(\"data.bin\", 2, 3)?.to_str())\n"
          "    print(fs.read_range(\"data.bin\", 8, 100)?.to_str())\n"
          "    print(fs.read_range(\"data.bin\", 20, 5)?.len())\n"
          "    fs.write_at(\"data.bin\", 4, \"AB\".to_bytes())?\n"
          "    print(fs.read_text(\"data.bin\")?)\n"
          "    fs.write_at(\"data.bin\", 12, \"Z\".to_bytes())?\n"
          "    print(fs.read_bytes(\"data.bin\")?.hex())\n"
          "    fs.truncate(\"data.bin\", 3)?\n"
          "    print(fs.read_text(\"data.bin\")?)\n"
          "    fs.truncate(\"data.bin\", 5)?\n"
          "    print(fs.read_bytes(\"data.bin\")?.hex())\n"
          "    fs.sync(\"data.bin\")?\n"
          "    fs.sync(\".\")?\n"
          "    fs.make_dir(\"sub\")?\n"
          "    fs.truncate(\"sub\", 0) else e\n"
          "        print(\"sub: {e.kind}\")\n"
          "    fs.sync(\"missing\") else e\n"
          "        print(\"{e.path}: {e.kind}\")\n"
          "    _ := fs.read_range(\"missing\", 0, 1) else e\n"
          "        print(\"{e.path}: {e.kind}\")\n"
          "        bytes.zeros(0)\n"
          "    mut g := TaskGroup[bool]()\n"
          "    for i in 0..8\n"
          "        g.add(spawn fill(i))\n"
          "    print(g.wait_all()?)\n");
    std::string exe = dir + "/parts.exe";
    ASSERT_EQ(build_windows(dir + "/parts", "parts"), "");
    Ran r = run_exe(exe);
    EXPECT_EQ(r.out,
              "234\n89\n0\n0123AB6789\n3031323341423637383900005a\n012\n3031320000\n"
              "sub: fs.IoKind.IsDir\nmissing: fs.IoKind.NotFound\nmissing: fs.IoKind.NotFound\n"
              "[true, true, true, true, true, true, true, true]\n");
    EXPECT_EQ(r.status, 0) << r.err;
    Ran confined = run_exe(exe, "", "ZYL_ALLOW=fs=. ");
    EXPECT_EQ(confined.out, r.out);
    EXPECT_EQ(confined.status, 0) << confined.err;
}

// Processes through CreateProcessW: a command found by the system's search,
// arguments quoted so that the child splits them back unchanged, the input
// written whole (more than a default pipe holds), both outputs and the exit
// status read back, and the errors of a missing command and a time limit.
TEST_F(Wine, Processes) {
    write(dir + "/kid.zyl",
          "fn main()\n"
          "    for a in env.args()\n"
          "        print(\"[{a}]\")\n"
          "    print(\"in: {io.read_all().len()}\")\n"
          "    io.eprint(\"to stderr\")\n"
          "    io.exit(env.args().len())\n");
    write(dir + "/boss.zyl",
          "fn main() ! proc.ProcError\n"
          "    print(path.base(proc.which(\"kid\") else \"none\"))\n"
          "    print(proc.which(\"no-such-zyl\") else \"none\")\n"
          "    r := proc.run(\"kid\", [\"a b\", \"\", \"x\\\\\\\"y\", \"tail\\\\\", \"c/d\"], \"some input\\n\")?\n"
          "    print(\"{r.out}{r.err} {r.status}\")\n"
          "    mut big := \"0123456789\"\n"
          "    while big.len() < 3000000\n"
          "        big = \"{big}{big}\"\n"
          "    b := proc.run_bytes(\"kid\", [], big.to_bytes())?\n"
          "    print(\"{b.out.to_str()}{b.status}\")\n"
          "    _ := proc.run(\"no-such-zyl\", []) else e\n"
          "        print(e)\n"
          "        proc.Output(status: -1, out: \"\", err: \"\")\n"
          "    _ := proc.run(\"kid\", [], \"\", 0) else e\n"
          "        print(e)\n"
          "        proc.Output(status: -1, out: \"\", err: \"\")\n");
    for (const char* name : {"kid", "boss"}) ASSERT_EQ(build_windows(dir, name), "");
    Ran r = run_exe(dir + "/boss.exe");
    EXPECT_EQ(r.out,
              "kid.exe\nnone\n"
              "[a b]\n[]\n[x\\\"y]\n[tail\\]\n[c/d]\nin: 11\nto stderr\n 5\n"
              "in: 5242880\n0\n"
              "proc.ProcError(cmd: \"no-such-zyl\", kind: proc.ProcKind.NotFound)\n"
              "proc.ProcError(cmd: \"kid\", kind: proc.ProcKind.TimedOut)\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// wine starts a Unix program (here an executable shell script) without a
// process handle: the start fails as a start the program can't follow,
// where it once left the error unset and the program read through a null.
TEST_F(Wine, UnixProgramsAreNotStarted) {
    write(dir + "/unix.sh", "#!/bin/sh\necho from sh\n");
    fs::permissions(dir + "/unix.sh", fs::perms::owner_all);
    write(dir + "/unixer.zyl",
          "fn main()\n"
          "    p := env.get(\"UNIX_TOOL\") else \"\"\n"
          "    r := proc.run(p, []) else e\n"
          "        print(e.kind)\n"
          "        proc.Output(status: -1, out: \"\", err: \"\")\n"
          "    print(r.status)\n"
          "    c := proc.start(p, []) else e\n"
          "        print(e.kind)\n"
          "        return\n"
          "    print(c.pid)\n");
    ASSERT_EQ(build_windows(dir, "unixer"), "");
    Ran r = run_exe(dir + "/unixer.exe", "", "UNIX_TOOL=" + quote(dir + "/unix.sh"));
    EXPECT_EQ(r.out, "proc.ProcKind.Other\n-1\nproc.ProcKind.Other\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// Started children: lines of output and error on two channels, input sent
// on a third and answered while more is sent, a child blocked on its own
// output while its input is written, wait, kill and a time limit.
TEST_F(Wine, StartedChildren) {
    write(dir + "/tool.zyl",
          "fn main()\n"
          "    a := env.args()\n"
          "    if a[0] == \"lines\"\n"
          "        io.write_bytes(\"a\\r\\n\\nb\\nlast\".to_bytes())\n"
          "    elif a[0] == \"echo\"\n"
          "        while true\n"
          "            line := io.read_line() else break\n"
          "            print(\"got {line}\")\n"
          "            io.eprint(\"e {line}\")\n"
          "        io.exit(3)\n"
          "    elif a[0] == \"cat\"\n"
          "        while true\n"
          "            line := io.read_line() else break\n"
          "            print(line)\n"
          "    elif a[0] == \"sleep\"\n"
          "        time.sleep_ms(a[1].to_int() else 0)\n"
          "        print(\"late\")\n");
    write(dir + "/starter.zyl",
          "fn main() ! proc.ProcError\n"
          "    c := proc.start(\"tool\", [\"lines\"])?\n"
          "    print(c.pid > 0)\n"
          "    mut a := []\n"
          "    for line in c.out\n"
          "        a.push(line)\n"
          "    print(a)\n"
          "    print(proc.wait(move c)?)\n"
          "    t := proc.start(\"tool\", [\"echo\"])?\n"
          "    t.stdin.send(\"one\\n\")\n"
          "    print(t.out.recv())\n"
          "    t.stdin.send(\"two\\n\")\n"
          "    print(t.out.recv())\n"
          "    t.stdin.close()\n"
          "    mut b := []\n"
          "    for line in t.err\n"
          "        b.push(line)\n"
          "    print(b)\n"
          "    print(proc.wait(move t)?)\n"
          "    mut big := \"0123456789abcdef\\n\"\n"
          "    while big.len() < 4000000\n"
          "        big = \"{big}{big}\"\n"
          "    e := proc.start(\"tool\", [\"cat\"])?\n"
          "    out := e.out\n"
          "    e.stdin.send(big)\n"
          "    print(\"waited {proc.wait(move e)?}\")\n"
          "    mut n := 0\n"
          "    for line in out\n"
          "        n += 1\n"
          "    print(n)\n"
          "    s := proc.start(\"tool\", [\"sleep\", \"300\"])?\n"
          "    print(s.out.try_recv())\n"
          "    print(s.out.recv_for(60000))\n"
          "    print(proc.wait(move s)?)\n"
          "    k := proc.start(\"tool\", [\"sleep\", \"5000\"])?\n"
          "    print(proc.kill(move k))\n"
          "    z := proc.start(\"tool\", [\"sleep\", \"5000\"], 50)?\n"
          "    print(z.out.recv())\n"
          "    _ := proc.wait(move z) else err\n"
          "        print(err)\n"
          "        -1\n"
          "    r := proc.run(\"tool\", [\"cat\"], big)?\n"
          "    print(r.out.len() == big.len())\n");
    for (const char* name : {"tool", "starter"}) ASSERT_EQ(build_windows(dir, name), "");
    Ran r = run_exe(dir + "/starter.exe");
    EXPECT_EQ(r.out,
              "true\n[\"a\", \"\", \"b\", \"last\"]\n0\n"
              "got one\ngot two\n[\"e one\", \"e two\"]\n3\n"
              "waited 0\n262144\n"
              "none\nlate\n0\n"
              "137\n"
              "none\nproc.ProcError(cmd: \"tool\", kind: proc.ProcKind.TimedOut)\n"
              "true\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// The UTF-16 command line and environment reach the program in UTF-8:
// quotes, blanks, characters past the BMP, a trailing backslash, an empty
// argument, and a variable looked up without regard to case.
TEST_F(Wine, ArgumentsAndEnvironment) {
    write(dir + "/args.zyl",
          "fn main()\n"
          "    for a in env.args()\n"
          "        print(\"[{a}]\")\n"
          "    print(env.get(\"zyl_probe\") else \"unset\")\n"
          "    print(env.get(\"ZYL_NO_SUCH_VAR\") else \"unset\")\n");
    std::string exe = dir + "/args.exe";
    ASSERT_EQ(build_windows(dir, "args"), "");
    setenv("ZYL_PROBE", "h\xc3\xa9llo", 1);
    Ran r = run_exe(exe, "'a\"b' 'x y' '\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80' 'tail\\' ''");
    unsetenv("ZYL_PROBE");
    EXPECT_EQ(r.out, "[a\"b]\n[x y]\n[\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80]\n[tail\\]\n[]\nh\xc3\xa9llo\nunset\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// Arguments a program passes to another reach it exactly, through the
// command line Windows splits by its quoting rules: characters past the
// BMP, backslashes before quotes and at the end, lone and doubled quotes,
// a blank alone, an empty one, a tab, and what a shell would expand (cmd's
// % and ^ mean nothing here), for a run to completion and a started child.
TEST_F(Wine, ArgumentsReachAChildExactly) {
    write(dir + "/echoargs.zyl",
          "fn main()\n"
          "    for a in env.args()\n"
          "        print(\"[{a}]\")\n");
    write(dir + "/passer.zyl",
          "fn main() ! proc.ProcError\n"
          "    args := [\"\\u{fc} \\u{20ac}\\u{1f600}\", \"a\\\\\\\\\\\"b\", \"\\\\\\\\\", \"\\\"\", \"a\\tb\", \"x\\\\ y\", \"\\\\\\\\srv\\\\share\\\\\",\n"
          "            \"\\\"\\\"\", \"a\\\"\\\"b\", \" \", \"\\\\\\\"\", \"\", \"%PATH%\", \"^&|<>\"]\n"
          "    mut want := \"\"\n"
          "    for a in args\n"
          "        want = \"{want}[{a}]\\n\"\n"
          "    print(proc.run(\"echoargs\", args)?.out == want)\n"
          "    c := proc.start(\"echoargs\", args)?\n"
          "    mut got := \"\"\n"
          "    for line in c.out\n"
          "        got = \"{got}{line}\\n\"\n"
          "    print(got == want)\n"
          "    print(proc.wait(move c)?)\n");
    for (const char* name : {"echoargs", "passer"}) ASSERT_EQ(build_windows(dir, name), "");
    Ran r = run_exe(dir + "/passer.exe");
    EXPECT_EQ(r.out, "true\ntrue\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// A batch file runs under cmd.exe, which reads the command line itself: an
// argument holding & | < > ^ or parentheses reaches the file as one
// argument, between quotes, and runs nothing; one holding % ! or " (cmd
// expands or ends quotes even there) or a line break starts nothing.
TEST_F(Wine, BatchFileArgumentsRunNoCommand) {
    fs::create_directories(dir + "/bat");
    write(dir + "/bat/show.bat", "@echo [%1] [%2]\r\n");
    write(dir + "/bat/bat.zyl",
          "fn main()\n"
          "    for a in [\"plain\", \"a&echo.RAN\", \"a|echo.RAN\", \"a^b\", \"(x)\", \"<x>\", \"k=v\", \"a b\", \"\",\n"
          "            \"50%\", \"%PATH%\", \"hi!\", \"x\\\"&echo.RAN\", \"a\\necho.RAN\"]\n"
          "        r := proc.run(\"show.bat\", [a, \"two\"]) else e\n"
          "            print(e.kind)\n"
          "            continue\n"
          "        print(\"{r.status} {r.out.trim()}\")\n");
    ASSERT_EQ(build_windows(dir + "/bat", "bat"), "");
    // The search finds the batch file in the folder the program runs in.
    std::string o = dir + "/bat/run.out";
    shell("cd " + quote(dir + "/bat") + " && " + env() + " wine " + quote(dir + "/bat.exe") + " </dev/null >" +
          quote(o) + " 2>/dev/null");
    EXPECT_EQ(read(o),
              "0 [plain] [two]\n"
              "0 [\"a&echo.RAN\"] [two]\n"
              "0 [\"a|echo.RAN\"] [two]\n"
              "0 [\"a^b\"] [two]\n"
              "0 [\"(x)\"] [two]\n"
              "0 [\"<x>\"] [two]\n"
              "0 [\"k=v\"] [two]\n"
              "0 [\"a b\"] [two]\n"
              "0 [\"\"] [two]\n"
              "proc.ProcKind.Other\nproc.ProcKind.Other\nproc.ProcKind.Other\nproc.ProcKind.Other\n"
              "proc.ProcKind.Other\n");
}

// Path text on Windows: `\` separates as `/` does and a drive prefix is
// recognised (C:/ is a root, C:x has no folder); the program's file is
// ZYL_RUN_FILE when that holds text, as a run of the cached executable
// sets it, else the first command-line word.
TEST_F(Wine, PathTextAndProgramFile) {
    write(dir + "/paths.zyl",
          "fn main()\n"
          "    for p in [[\"a\", \"D:x\"], [\"a\\\\\", \"b\"], [\"a\", \"\\\\b\"], [\"a\", \"/etc\"]]\n"
          "        print(\"join {p[0]} {p[1]} = {path.join(p[0], p[1])}\")\n"
          "    for p in [\"C:/x\", \"C:x\", \"C:\\\\x\\\\y.txt\", \"\\\\a\", \"a.d\\\\f\"]\n"
          "        print(\"{p}: {path.dir(p)} {path.base(p)} {path.stem(p)}\")\n"
          "    print(path.base(env.program()))\n");
    ASSERT_EQ(build_windows(dir, "paths"), "");
    const char* joins_and_parts =
        "join a D:x = D:x\njoin a\\ b = a\\b\njoin a \\b = \\b\njoin a /etc = /etc\n"
        "C:/x: C:/ x x\nC:x: . C:x C:x\nC:\\x\\y.txt: C:\\x y.txt y\n\\a: \\ a a\na.d\\f: a.d f f\n";
    struct Case {
        std::string vars, program;
    };
    for (const Case& c : {Case{"", "paths.exe"}, Case{"ZYL_RUN_FILE=", "paths.exe"},
                          Case{"ZYL_RUN_FILE=src/app.zyl", "app.zyl"}}) {
        Ran r = run_exe(dir + "/paths.exe", "", c.vars);
        EXPECT_EQ(r.out, joins_and_parts + c.program + "\n") << c.vars;
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// Stubs on Windows: a file line serves every way of writing its path
// (case and separators), and counts as existing with no such file; a
// variable line serves only its exact name, so one for PATH doesn't
// serve path, which the environment itself finds without regard to case.
TEST_F(Wine, StubsMatchCanonicalPaths) {
    write(dir + "/stubs.txt", "F\tC:\\zyl_stub\\B.txt\tstubbed\nE\tPATH\tstubbed path\nE\tAPP_X\tex\n");
    write(dir + "/stubs.zyl",
          "fn main()\n"
          "    print(fs.exists(\"c:/ZYL_STUB/b.TXT\"))\n"
          "    print(fs.read_text(\"c:/zyl_stub/./B.txt\") else \"unread\")\n"
          "    print(fs.read_text(\"C:\\\\ZYL_STUB\\\\b.txt\") else \"unread\")\n"
          "    print(env.get(\"APP_X\") else \"unset\")\n"
          "    print(env.get(\"app_x\") else \"unset\")\n"
          "    p := env.get(\"path\") else \"unset\"\n"
          "    print(p == \"stubbed path\")\n");
    ASSERT_EQ(build_windows(dir, "stubs"), "");
    Ran r = run_exe(dir + "/stubs.exe", "", "ZYL_STUBS=stubs.txt");
    EXPECT_EQ(r.out, "true\nstubbed\nstubbed\nex\nunset\nfalse\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// ZYL_RECORD on Windows: each line a started child writes, escaped as
// JSON, and the end of each of its streams go to the record file. The
// child's streams are pumped side by side, so the lines are compared as a
// set.
TEST_F(Wine, RecordedChildLines) {
    write(dir + "/talker.zyl",
          "fn main()\n"
          "    print(\"a\")\n"
          "    print(\"q\\\"b\\\\\\u{1}\")\n"
          "    io.eprint(\"oops\")\n");
    write(dir + "/recorder.zyl",
          "fn main() ! proc.ProcError\n"
          "    c := proc.start(\"talker\", [])?\n"
          "    print(c.err.recv())\n"
          "    print(proc.wait(move c)?)\n");
    for (const char* name : {"talker", "recorder"}) ASSERT_EQ(build_windows(dir, name), "");
    fs::remove(dir + "/rec.jsonl");
    Ran r = run_exe(dir + "/recorder.exe", "", "ZYL_RECORD=rec.jsonl");
    EXPECT_EQ(r.out, "oops\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(read(dir + "/rec.jsonl"));
    std::set<std::string> got;
    for (std::string line; std::getline(in, line);) got.insert(line);
    EXPECT_EQ(got, (std::set<std::string>{"{\"stream\":1,\"out\":\"a\"}", "{\"stream\":1,\"out\":\"q\\\"b\\\\\\u0001\"}",
                                          "{\"stream\":1,\"err\":\"oops\"}", "{\"stream\":1,\"end\":\"out\"}",
                                          "{\"stream\":1,\"end\":\"err\"}"}));
}

// Directory listings through FindFirstFileW: sorted names without "." and
// "..", a walk below a directory, and the errors of a file and a missing
// path.
TEST_F(Wine, Directories) {
    write(dir + "/dirs.zyl",
          "fn main() !\n"
          "    fs.make_dir(\"t/sub\")?\n"
          "    fs.write_text(\"t/b.txt\", \"b\")?\n"
          "    fs.write_text(\"t/a.txt\", \"a\")?\n"
          "    fs.write_text(\"t/sub/c.txt\", \"c\")?\n"
          "    fs.write_text(\"t/\\u{e9}t\\u{e9}.txt\", \"e\")?\n"
          "    print(fs.list_dir(\"t\")?)\n"
          "    print(fs.walk(\"t\")?)\n"
          "    print(fs.list_dir(\"t/a.txt\") else [\"not a directory\"])\n"
          "    print(fs.list_dir(\"nope\") else [\"missing\"])\n"
          "    fs.make_dir(\"t/a.txt/x\") else e\n"
          "        print(\"make_dir: {e.kind}\")\n");
    std::string exe = dir + "/dirs.exe";
    ASSERT_EQ(build_windows(dir, "dirs"), "");
    Ran r = run_exe(exe);
    EXPECT_EQ(r.out,
              "[\"a.txt\", \"b.txt\", \"sub\", \"\xc3\xa9t\xc3\xa9.txt\"]\n"
              "[\"t/a.txt\", \"t/b.txt\", \"t/sub/c.txt\", \"t/\xc3\xa9t\xc3\xa9.txt\"]\n"
              "[\"not a directory\"]\n[\"missing\"]\nmake_dir: fs.IoKind.NotDir\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Confined, the listings are read from handles of the checked folders
    // and a folder is made in a handle of its parent.
    Ran confined = run_exe(exe, "", "ZYL_ALLOW=fs=. ");
    EXPECT_EQ(confined.out, r.out);
    EXPECT_EQ(confined.status, 0) << confined.err;
}

// Paths written the Windows way reach the files: backslashes and a drive
// prefix in reads, listings and globs (a glob splits its pattern at both
// separators and joins what it finds with `/`, as a walk does), and names
// past the BMP.
TEST_F(Wine, BackslashAndDrivePaths) {
    write(dir + "/bspaths.zyl",
          "fn main() !\n"
          "    fs.make_dir(\"g/sub\")?\n"
          "    fs.write_text(\"g\\\\a.txt\", \"a\")?\n"
          "    fs.write_text(\"g\\\\sub\\\\b.txt\", \"b\")?\n"
          "    fs.write_text(\"g/\\u{4e2d}\\u{1f600}.txt\", \"u\")?\n"
          "    print(fs.read_text(\"g\\\\sub\\\\b.txt\")?)\n"
          "    print(fs.list_dir(\"g\\\\sub\")?)\n"
          "    for p in [\"g\\\\*.txt\", \"g\\\\sub\\\\*\", \"g/sub\\\\*.txt\", \"g\\\\*\\\\b.txt\", \"g\\\\**\", \"g\\\\[!a]*\"]\n"
          "        print(\"{p} {fs.glob(p)}\")\n"
          "    cwd := env.cwd()\n"
          "    for f in fs.glob(\"{cwd}\\\\g\\\\*.txt\")\n"
          "        print(\"{f.starts_with(cwd.replace(\"\\\\\", \"/\"))} {path.base(f)} {fs.read_text(f)?}\")\n");
    ASSERT_EQ(build_windows(dir, "bspaths"), "");
    Ran r = run_exe(dir + "/bspaths.exe");
    const std::string u = "\xe4\xb8\xad\xf0\x9f\x98\x80.txt";
    EXPECT_EQ(r.out, "b\n[\"b.txt\"]\n"
                     "g\\*.txt [\"g/a.txt\", \"g/" + u + "\"]\n"
                     "g\\sub\\* [\"g/sub/b.txt\"]\n"
                     "g/sub\\*.txt [\"g/sub/b.txt\"]\n"
                     "g\\*\\b.txt [\"g/sub/b.txt\"]\n"
                     "g\\** [\"g\", \"g/a.txt\", \"g/sub\", \"g/sub/b.txt\", \"g/" + u + "\"]\n"
                     "g\\[!a]* [\"g/sub\", \"g/" + u + "\"]\n"
                     "true a.txt a\ntrue " + u + " u\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// Paths past Windows's 260 units through every kind of file operation:
// absolute, relative, and with `.` and `..` parts, which are made whole
// against the working directory before they take the \\?\ prefix.
TEST_F(Wine, LongPaths) {
    write(dir + "/longpaths.zyl",
          "fn main() !\n"
          "    for top in [env.cwd(), \"rel\", \"./rel2/x/..\", \"{env.cwd()}/rel3/./y/..\"]\n"
          "        mut d := \"{top}/lp\"\n"
          "        while d.len() < 300\n"
          "            d = \"{d}/abcdefghijklmnopqrstuvwxyz0123456789\"\n"
          "        fs.make_dir(d)?\n"
          "        fs.write_text(\"{d}/f.txt\", \"long\")?\n"
          "        fs.append_text(\"{d}/f.txt\", \"er\")?\n"
          "        print(\"{fs.read_text(\"{d}/f.txt\")?} {fs.exists(\"{d}/f.txt\")} {fs.metadata(\"{d}/f.txt\")?.size}\")\n"
          "        fs.rename(\"{d}/f.txt\", \"{d}/g.txt\")?\n"
          "        fs.copy(\"{d}/g.txt\", \"{d}/h.txt\")?\n"
          "        print(\"{fs.list_dir(d)?} {fs.glob(\"{d}/*.txt\").len()} {fs.walk(d)?.len()}\")\n"
          "        fs.remove(\"{d}/g.txt\")?\n"
          "        fs.remove(\"{d}/h.txt\")?\n"
          "        fs.remove(d)?\n"
          "        print(\"{fs.exists(\"{d}/g.txt\")} {fs.exists(d)}\")\n");
    ASSERT_EQ(build_windows(dir, "longpaths"), "");
    Ran r = run_exe(dir + "/longpaths.exe");
    const std::string one = "longer true 6\n[\"g.txt\", \"h.txt\"] 2 2\nfalse false\n";
    EXPECT_EQ(r.out, one + one + one + one);
    EXPECT_EQ(r.status, 0) << r.err;
}

// Windows keeps a read-only attribute, not permission bits: a mode without
// the owner's write bit sets it and reads back as 292, any other as 438; a
// copy and new contents written over it keep it, and a read-only file can
// still be removed. Modification
// times, volumes, the recycle bin and a scan go through kernel32 and
// shell32. (wine 8 makes no links: its CreateSymbolicLinkW does nothing.)
TEST_F(Wine, ModesTimesLinksAndVolumes) {
    fs::create_directories(dir + "/modes");
    fs::create_directories(dir + "/md");
    write(dir + "/modes/modes.zyl",
          "fn main() ! fs.IoError\n"
          "    fs.write_text(\"md/f.txt\", \"x\")?\n"
          "    fs.set_mode(\"md/f.txt\", 420)?\n"
          "    print(fs.mode(\"md/f.txt\")?)\n"
          "    fs.set_mode(\"md/f.txt\", 256)?\n"
          "    print(fs.mode(\"md/f.txt\")?)\n"
          "    fs.copy(\"md/f.txt\", \"md/g.txt\")?\n"
          "    print(\"{fs.read_text(\"md/g.txt\")?} {fs.mode(\"md/g.txt\")?}\")\n"
          "    fs.write_text(\"md/g.txt\", \"y\")?\n"
          "    print(\"{fs.read_text(\"md/g.txt\")?} {fs.mode(\"md/g.txt\")?}\")\n"
          "    fs.remove(\"md/f.txt\")?\n"
          "    fs.remove(\"md/g.txt\")?\n"
          "    print(fs.exists(\"md/f.txt\") or fs.exists(\"md/g.txt\"))\n"
          "    fs.write_text(\"md/t.txt\", \"tt\")?\n"
          "    fs.set_modified(\"md/t.txt\", 1500000000123)?\n"
          "    print(fs.metadata(\"md/t.txt\")?.modified_ms)\n"
          "    fs.set_modified(\"md/t.txt\", -1500)?\n"
          "    print(fs.metadata(\"md/t.txt\")?.modified_ms)\n"
          "    print(fs.mode(\"md/none\") else -1)\n"
          "    fs.set_modified(\"md/none\", 0) else e\n"
          "        print(\"{e.path}: {e.kind}\")\n"
          "    v := fs.volume(\".\")?\n"
          "    print(v.total >= v.free and v.free > 0 and fs.volume(\"md/t.txt\")?.total == v.total)\n"
          "    _ := fs.read_link(\"md/t.txt\") else e\n"
          "        print(\"not a link: {e.kind}\")\n"
          "        \"\"\n"
          "    fs.make_dir(\"md/s/a\")?\n"
          "    fs.write_text(\"md/s/a/x\", \"xyz\")?\n"
          "    fs.write_text(\"md/s/b\", \"\")?\n"
          "    for e in fs.scan(\"md/s\", true)?.entries\n"
          "        print(\"{e.path} {e.size} {e.alloc} dir {e.is_dir} link {e.is_link} {e.inode != 0}\")\n"
          "    fs.trash(\"md/t.txt\")?\n"
          "    print(fs.exists(\"md/t.txt\"))\n"
          "    fs.trash(\"md/t.txt\") else e\n"
          "        print(\"{e.path}: {e.kind}\")\n"
          "    fs.set_mode(\"md/s\", 4096)?\n");
    std::string exe = dir + "/modes.exe";
    ASSERT_EQ(build_windows(dir + "/modes", "modes"), "");
    // Should a wine build keep its recycle bin in the freedesktop trash, it
    // is one of the test's own.
    Ran r = run_exe(dir + "/modes.exe", "", "XDG_DATA_HOME=" + quote(dir + "/modes/data") + " ");
    EXPECT_EQ(r.out,
              "438\n292\nx 292\ny 292\nfalse\n1500000000123\n-1500\n-1\nmd/none: fs.IoKind.NotFound\ntrue\n"
              "not a link: fs.IoKind.Other\n"
              "md/s/a 0 0 dir true link false true\n"
              "md/s/b 0 0 dir false link false true\n"
              "md/s/a/x 3 4096 dir false link false true\n"
              "false\nmd/t.txt: fs.IoKind.NotFound\n");
    EXPECT_EQ(r.err, "trap[std.fs.29]: a mode is 0 to 4095\n  at modes.zyl:36:8\n");
    EXPECT_EQ(r.status, 1);
    // Under a grant of the folder modes, times and removals go through
    // handles of the checked entries: the same output.
    Ran confined = run_exe(dir + "/modes.exe", "", "ZYL_ALLOW=fs=. XDG_DATA_HOME=" + quote(dir + "/modes/data") + " ");
    EXPECT_EQ(confined.out, r.out);
    EXPECT_EQ(confined.err, r.err);
}

// Under a grant a new link and the recycle bin take their entry by path,
// with the checked folder held open against a rename or a link swapped in
// meanwhile: a folder that is missing or a file fails before the call. (wine
// makes no links: elsewhere its CreateSymbolicLinkW reports success.)
TEST_F(Wine, ConfinedLinksAndTrashHoldTheirFolder) {
    fs::create_directories(dir + "/held");
    fs::create_directories(dir + "/hd");
    write(dir + "/hd/f", "x");
    write(dir + "/held/held.zyl",
          "fn main() ! fs.IoError\n"
          "    for p in [\"hd/none/l\", \"hd/f/l\"]\n"
          "        fs.symlink(\"f\", p) else e\n"
          "            print(\"{e.path}: {e.kind}\")\n"
          "    fs.trash(\"hd/f\")?\n"
          "    print(fs.exists(\"hd/f\"))\n");
    ASSERT_EQ(build_windows(dir + "/held", "held"), "");
    Ran r = run_exe(dir + "/held.exe", "", "ZYL_ALLOW=fs=hd XDG_DATA_HOME=" + quote(dir + "/held/data") + " ");
    EXPECT_EQ(r.out, "hd/none/l: fs.IoKind.NotFound\nhd/f/l: fs.IoKind.NotDir\nfalse\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The Windows form of paths the access policy compares: drive, separators,
// case, `.` and `..`, and trailing dots and spaces are made one form;
// shares, device and drive-relative paths, streams and device names have
// none and are refused even where every file is granted. Every row runs
// with a grant that covers no file, so the denial shows the form.
TEST_F(Wine, PolicyPathForms) {
    fs::create_directories(dir + "/PData");
    write(dir + "/pol.zyl",
          "fn main()\n"
          "    print(fs.exists(env.args()[0]))\n");
    ASSERT_EQ(build_windows(dir, "pol"), "");
    std::string here = "z:";
    for (char c : dir) here += char(std::tolower((unsigned char)c));
    std::string back;
    for (char c : dir) back += c == '/' ? '\\' : c;
    const std::string refused = "";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"a.txt", here + "/a.txt"},
        {"A.TXT", here + "/a.txt"},
        {"PDATA/New.Txt", here + "/pdata/new.txt"},
        {"PData\\..\\.\\a.txt", here + "/a.txt"},
        {"..\\" + fs::path(dir).filename().string() + "\\a.txt", here + "/a.txt"},
        {"Z:" + back + "\\a.txt", here + "/a.txt"},
        {"z:" + dir + "/a.txt", here + "/a.txt"},
        {dir + "/a.txt", here + "/a.txt"},
        {"a.txt. .", here + "/a.txt"},
        {"pdata. /b", here + "/pdata/b"},
        {"com0.txt", here + "/com0.txt"},
        {"console.txt", here + "/console.txt"},
        {"C:a.txt", refused},
        {"\\\\server\\share\\a.txt", refused},
        {"//server/share/a.txt", refused},
        {"\\\\?\\C:\\a.txt", refused},
        {"\\\\.\\NUL", refused},
        {"nul", refused},
        {"NUL.txt", refused},
        {"con", refused},
        {"PData/aux.log", refused},
        {"com1.txt", refused},
        {"LPT9", refused},
        {"conout$", refused},
        {"a.txt:stream", refused},
        {"a.txt::$DATA", refused},
        {"a*.txt", refused},
        {"what?", refused},
        {"a<b", refused},
        {"a|b", refused},
        {"...", refused},
    };
    for (const auto& [path, form] : rows) {
        Ran r = run_exe(dir + "/pol.exe", quote(path), "ZYL_ALLOW=env=NONE ");
        EXPECT_EQ(r.out, "") << path;
        if (form.empty()) {
            EXPECT_NE(r.err.find("fs.read of `" + path + "` by fs.exists is not allowed: the path can't be resolved"),
                      std::string::npos)
                << path << ": " << r.err;
        } else {
            EXPECT_EQ(r.err, "trap[eff.allow.3]: fs.read of `" + form +
                                 "` by fs.exists is not allowed; allow it with --allow fs.read=" + form +
                                 " (this run allows: env=NONE)\n  at 2:14 in main()\n")
                << path;
        }
        EXPECT_EQ(r.status, 1) << path;
    }
    // A granted folder covers what lies below it, in any spelling, and no
    // folder that merely begins with its name.
    const std::string grant = "ZYL_ALLOW=" + quote("fs.read=" + back + "\\PDATA") + " ";
    EXPECT_EQ(run_exe(dir + "/pol.exe", "pdata/x", grant).out, "false\n");
    EXPECT_EQ(run_exe(dir + "/pol.exe", quote(back + "\\pdata"), grant).out, "true\n");
    EXPECT_EQ(run_exe(dir + "/pol.exe", "PData", grant).out, "true\n");
    Ran other = run_exe(dir + "/pol.exe", "pdatabase", grant);
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("fs.read of `" + here + "/pdatabase`"), std::string::npos) << other.err;
}

// Every kind of blocked wait ends at the run's time limit with its trap,
// the Windows twin of the case threads/timeout_waits: a driver starts a
// program built with a limit of 150 ms once per kind, holding its input
// open, and shows the first line of its standard error and its status. The
// children it waits for are a program built without a limit. A read of
// standard input is cut too when it comes from a pipe of wine's Unix side,
// which can't be peeked, and from a console.
TEST_F(Wine, TimeLimitEndsWaits) {
    write(dir + "/sleeper.zyl", "fn main()\n    time.sleep_ms(10000)\n");
    write(dir + "/waits.zyl", R"(fn nap(ms int) int
    time.sleep_ms(ms)
    ms

fn send_late(c Channel[int])
    time.sleep_ms(30000)
    c.send(1)

fn hold(m Mutex[int], ready Channel[int]) int
    v := m.lock()
    ready.send(1)
    time.sleep_ms(30000)
    m.unlock(v)
    v

fn main() ! proc.ProcError
    kind := env.args()[0]
    if kind == "sleep"
        time.sleep_ms(30000)
    elif kind == "task"
        t := spawn nap(30000)
        print(t.wait() else -1)
    elif kind == "group"
        mut g := TaskGroup[int]()
        for n in 0..3
            g.add(spawn nap(30000 + n))
        print(g.wait_all() else [])
    elif kind == "recv"
        c := Channel[int](1)
        t := spawn send_late(c)
        print(c.recv() else -1)
        t.wait() else return
    elif kind == "recv_for"
        c := Channel[int](1)
        print(c.recv_for(30000) else -1)
    elif kind == "select"
        c := Channel[int](1)
        select
            v := c.recv() =>
                print(v)
            after 30000 =>
                print("after")
            closed =>
                print("closed")
    elif kind == "mutex"
        m := Mutex(1)
        ready := Channel[int](1)
        t := spawn hold(m, ready)
        # The lock below waits for the holder.
        _ := ready.recv() else 0
        v := m.lock()
        m.unlock(v)
        print(t.wait() else -1)
    elif kind == "run"
        print(proc.run("sleeper", [])?.status)
    elif kind == "wait"
        c := proc.start("sleeper", [])?
        print(proc.wait(move c)?)
    elif kind == "lines"
        c := proc.start("sleeper", [])?
        for line in c.out
            print(line)
        print(proc.wait(move c)?)
    elif kind == "stdin"
        print(io.read_line() else "none")
    elif kind == "accept"
        l := net.listen("127.0.0.1:0") else return
        _ := l.accept() else return
    print("{kind} ended")
)");
    write(dir + "/driver.zyl", R"(fn main() ! proc.ProcError
    for kind in ["sleep", "task", "group", "recv", "recv_for", "select", "mutex", "run", "wait", "lines", "stdin", "accept"]
        c := proc.start("waits", [kind], 120000)?
        mut first := ""
        for line in c.err
            if first == ""
                first = line
        status := proc.wait(move c) else e
            -1
        print("{kind}: {status} {first}")
)");
    for (const char* name : {"sleeper", "driver"}) ASSERT_EQ(build_windows(dir, name), "");
    std::string log = dir + "/waits.build";
    ASSERT_EQ(shell("cd " + quote(dir) + " && " + zyl() + " build --target x86_64-windows --timeout 150 waits.zyl -o waits.exe >" +
                    quote(log) + " 2>&1"),
              0)
        << read(log);
    Ran r = run_exe(dir + "/driver.exe");
    EXPECT_EQ(r.out, read(ROOT + "/tests/cases/run/threads/timeout_waits.out"));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string trap = "trap[run.limit.1]: run took longer than --timeout 150 ms (raise it, or find the loop)";
    // The writer of the pipe, holding none of the test's own streams, stays
    // until the run has ended (its time-out, or the hang guard's).
    std::string fifo = dir + "/stdin.fifo";
    ASSERT_EQ(shell("rm -f " + quote(fifo) + " && mkfifo " + quote(fifo)), 0);
    std::string err = dir + "/stdin.err";
    int st = shell("cd " + quote(dir) + " && { sleep 3600 >" + quote(fifo) + " 2>/dev/null </dev/null & w=$!; } && " +
                   env() + limit() + "wine waits.exe stdin <" + quote(fifo) + " >/dev/null 2>" + quote(err) +
                   "; st=$?; kill $w; exit $st");
    EXPECT_EQ(st, 1);
    EXPECT_EQ(read(err).substr(0, trap.size()), trap);
    if (!have("script")) GTEST_SKIP() << "script (util-linux) is not installed: no console for the read";
    std::string out = dir + "/console.out";
    // script's own input stays open too: at its end script hands the console
    // an end of input, which on a busy machine came before the time limit.
    std::string held = dir + "/console.fifo";
    ASSERT_EQ(shell("rm -f " + quote(held) + " && mkfifo " + quote(held)), 0);
    st = shell("cd " + quote(dir) + " && { sleep 3600 >" + quote(held) + " 2>/dev/null </dev/null & w=$!; } && " + env() +
               limit() + "script -qec " + quote("wine waits.exe stdin 2>" + quote(err)) + " /dev/null <" + quote(held) +
               " >" + quote(out) + "; st=$?; kill $w; exit $st");
    EXPECT_EQ(st, 1) << read(out);
    EXPECT_EQ(read(err).substr(0, trap.size()), trap);
}

// Console control events reach a signal channel, Ctrl+C and Ctrl+Break
// between two looks as one INT; once no channel listens, Ctrl+C ends the
// program with status 130 after writing what it printed, as SIGINT does
// elsewhere. The events need a console: the runs get one from script(1).
TEST_F(Wine, ConsoleSignals) {
    if (!have("script")) GTEST_SKIP() << "script (util-linux) is not installed: no console for the runs";
    write(dir + "/sig.zyl",
          "extern c \"kernel32\" fn GenerateConsoleCtrlEvent(ev int, group int) int\n"
          "\n"
          "fn main()\n"
          "    ch := os.signals([\"INT\", \"TERM\"])\n"
          "    print(ch.try_recv())\n"
          "    closing := env.args().len() > 0\n"
          "    if closing\n"
          "        ch.close()\n"
          "        print(\"closed\")\n"
          "    unsafe\n"
          "        GenerateConsoleCtrlEvent(0, 0)\n"
          "        GenerateConsoleCtrlEvent(1, 0)\n"
          "    if not closing\n"
          "        print(ch.recv_for(10000))\n"
          "        print(ch.recv_for(50))\n"
          "        return\n"
          "    # The handler runs on a thread of its own, and ends the program; the\n"
          "    # sleep only keeps a run where it doesn't from going on for good.\n"
          "    time.sleep_ms(600000)\n"
          "    print(\"not reached\")\n");
    ASSERT_EQ(build_windows(dir, "sig"), "");
    auto on_console = [&](const std::string& args) {
        Ran r;
        std::string o = dir + "/sig.out";
        r.status = shell("cd " + quote(dir) + " && " + env() + " script -qec " +
                         quote("wine " + quote(dir + "/sig.exe") + " " + args) + " /dev/null </dev/null >" + quote(o));
        // The console's cursor codes and carriage returns are no part of the
        // text, nor are wine's own notes, which the console merges into it.
        for (char c : zyl::test_support::Pattern("\x1b\\[\\?25[lh]").replace(read(o), ""))
            if (c != '\r') r.out += c;
        r.out = without_wine_notes(r.out);
        return r;
    };
    Ran heard = on_console("");
    EXPECT_EQ(heard.out, "none\nINT\nnone\n");
    EXPECT_EQ(heard.status, 0);
    Ran ended = on_console("closed");
    EXPECT_EQ(ended.out, "none\nclosed\n");
    EXPECT_EQ(ended.status, 130);
}

// Ctrl+C with standard output a full pipe that nobody reads and a line still
// in the buffer: Windows has no wait for room in a pipe, so the handler's
// flush would block for good; the process ends with the interrupt's status
// two seconds after the event instead. (No other output: standard error's
// first write would flush the buffer, and wait, before the event.)
TEST_F(Wine, CtrlCOnFullPipe) {
    if (!have("script")) GTEST_SKIP() << "script (util-linux) is not installed: no console for the runs";
    write(dir + "/full.zyl",
          "extern c \"kernel32\" fn GenerateConsoleCtrlEvent(ev int, group int) int\n"
          "\n"
          "fn main()\n"
          "    print(\"waits in the buffer\")\n"
          "    unsafe\n"
          "        GenerateConsoleCtrlEvent(0, 0)\n"
          "    time.sleep_ms(100000)\n");
    ASSERT_EQ(build_windows(dir, "full"), "");
    // The FIFO is held open for both ends here and filled (64 KiB, a pipe's
    // room); a run still there past the hang guard is ended, so the test fails.
    std::string fifo = dir + "/full.fifo", o = dir + "/full.out";
    shell("rm -f " + quote(fifo));
    int st = shell("cd " + quote(dir) + " && mkfifo " + quote(fifo) + " && exec 3<>" + quote(fifo) +
                   " && head -c 65536 /dev/zero >&3 && " + env() + limit() + "script -qec " +
                   quote("wine " + quote(dir + "/full.exe") + " >" + quote(fifo) + "; echo status $?") +
                   " /dev/null </dev/null >" + quote(o));
    std::string out;
    for (char c : zyl::test_support::Pattern("\x1b\\[\\?25[lh]").replace(read(o), ""))
        if (c != '\r') out += c;
    EXPECT_EQ(out, "status 130\n");
    EXPECT_EQ(st, 0);
}

// Text on a console reaches it as the characters printed: a console shows
// what WriteFile gives it in its own code page (here 437, so "é" came out
// as "├⌐"), so the runtime writes console text as UTF-16. Standard output,
// standard error and a line longer than one console write. (wine's console
// keeps one UTF-16 unit a cell, so a character past the BMP doesn't survive
// it whatever the program writes.)
TEST_F(Wine, ConsoleShowsUnicodeText) {
    if (!have("script")) GTEST_SKIP() << "script (util-linux) is not installed: no console for the runs";
    write(dir + "/uni.zyl",
          "fn main()\n"
          "    print(\"caf\\u{e9} \\u{4e2d}\\u{6587} \\u{3a9}\")\n"
          "    io.eprint(\"\\u{fc}\\u{20ac}\")\n"
          "    mut long := \"\\u{e9}\"\n"
          "    while long.len() < 9000\n"
          "        long = \"{long}{long}\"\n"
          "    print(\"{long.len()} {long}\")\n");
    ASSERT_EQ(build_windows(dir, "uni"), "");
    std::string o = dir + "/uni.out";
    int st = shell("cd " + quote(dir) + " && " + env() + " LANG=C.UTF-8 LC_ALL=C.UTF-8 script -qec " +
                   quote("wine " + quote(dir + "/uni.exe")) + " /dev/null </dev/null >" + quote(o));
    std::string out;
    for (char c : zyl::test_support::Pattern("\x1b\\[\\?25[lh]").replace(read(o), ""))
        if (c != '\r') out += c;
    const std::string head = "caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xce\xa9\n\xc3\xbc\xe2\x82\xac\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    // The console wraps the long line at its width.
    std::string long_line = "16384 ", rest;
    for (int i = 0; i < 16384; ++i) long_line += "\xc3\xa9";
    for (char c : out.substr(std::min(head.size(), out.size())))
        if (c != '\n') rest += c;
    EXPECT_EQ(rest, long_line);
    EXPECT_EQ(st, 0);
}
// Text typed on a console reaches the program in UTF-8: ReadFile would give
// it in the console's code page ("é" as a byte that is no UTF-8, "中" as
// "?"), so standard input on a console is read as UTF-16. wine's console
// drops what comes before it is ready, so the line is typed again every
// half second until the program has read one.
TEST_F(Wine, ConsoleInputArrivesAsTyped) {
    if (!have("script")) GTEST_SKIP() << "script (util-linux) is not installed: no console for the runs";
    write(dir + "/typed.zyl",
          "fn main() !\n"
          "    fs.write_text(\"typing.txt\", \"\")?\n"
          "    line := io.read_line() else \"none\"\n"
          "    print(\"[{line}] {line.len()}\")\n"
          "    fs.write_text(\"typed.txt\", \"\")?\n");
    ASSERT_EQ(build_windows(dir, "typed"), "");
    std::string o = dir + "/typed.out";
    int st = shell("cd " + quote(dir) +
                   " && rm -f typing.txt typed.txt && (for i in $(seq 120); do [ -e typed.txt ] && break;"
                   " [ -e typing.txt ] && printf 'h\\303\\251llo \\344\\270\\255\\r'; sleep 0.5; done) | " +
                   env() + " LANG=C.UTF-8 LC_ALL=C.UTF-8 script -qec " + quote("wine " + quote(dir + "/typed.exe")) +
                   " /dev/null >" + quote(o));
    EXPECT_NE(read(o).find("[h\xc3\xa9llo \xe4\xb8\xad] 7"), std::string::npos) << read(o);
    EXPECT_EQ(st, 0);
}

}  // namespace
