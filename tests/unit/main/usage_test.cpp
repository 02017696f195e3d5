// What a command word given alone prints: its command's own usage where the
// command has one for that case, the compiler's usage line for the words the
// dispatch keeps to itself, and "unknown command" for a word that is none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/driver.hpp"

namespace usage_cases {

namespace {

struct Ran {
    int status = -1;
    std::string err;
};

// Runs the dispatch in a child, which may end the process itself, with its
// standard error read back through a pipe.
Ran dispatch(const std::vector<std::string>& args, const char* root) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        setenv("ZYL_ROOT", root, 1);
        unsetenv("ZYL_COMPILER");
        unsetenv("ZYL_LAUNCHER_SOURCES");
        int st = zyl::main::run_main(args);
        std::fflush(nullptr);
        _exit(st);
    }
    close(fds[1]);
    Ran r;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.err.append(buf, size_t(n));
    close(fds[0]);
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return r;
}

const char* const COMPILER_USAGE =
    "usage: zyl run compiler (check PROGRAM.json... | tokens FILE... | parse FILE... | mir FILE | build FILE RT)\n";

}  // namespace

TEST(Usage, WordAlone) {
    struct Case {
        std::vector<std::string> args;
        std::string want;
    } cases[] = {
        {{"context"},
         "usage: zyl context PROGRAM SYMBOL [--budget N] [--json]   e.g. zyl context app.zyl pay --budget 800\n"},
        {{"review"},
         "usage: zyl review BASE..HEAD [PATH] [--budget N] [--json] [--deny-new]   e.g. zyl review main..HEAD\n"
         "       zyl review --files OLD NEW [--budget N] [--json] [--deny-new]   (two files, or two package "
         "directories)\n"},
        {{"api"}, "usage: zyl api [--outline] FILE [--text | --pretty] [--symbols]\n"},
        {{"budget"}, "usage: compiler budget --budget [N] [--from K] [--json] -- EXE ARGS...\n"},
        {{"ask"},
         "usage: zyl ask PROGRAM QUESTION... [--json]   e.g. zyl ask app.zyl who writes field total\n"
         "  questions: who writes F | who reads F | what calls f | what does f call | which effects reach f | who "
         "uses T | which tests reach X | where is X\n"
         "  no program: zyl ask NAME... (std functions and built-in methods, each in full) | zyl ask std WORDS | zyl "
         "ask how WORDS\n"},
        {{"fmt"}, "usage: zyl fmt [--check | --stdout] PATH...\n"},
        {{"pkg"}, "usage: zyl pkg update [NAME...]\n"},
        // A command of the help table says its own usage, as `zyl help WORD`.
        {{"build"},
         "usage: zyl build FILE [-o OUT] [--target T] [--no-cache] [--attach] [--timeout MS] [--max-memory MB]\n"
         "build: make a native executable\n"
         "rule: native.build.5 (zyl explain native.build.5)\n"},
        {{"header"},
         "usage: zyl header FILE|DIR [-o OUT.h]\nheader: write a C header for a program's exports\n"
         "rule: ffi.export.3 (zyl explain ffi.export.3)\n"},
        // The compiler-alone forms keep the text that names them.
        {{"tokens"}, COMPILER_USAGE},
        // A typo is no command: said so, with the nearest one when there is one.
        {{"chek"},
         "unknown command chek; did you mean `zyl check` (check a program without running it)? usage: zyl check "
         "[--json] [--summary] [--fix] [--no-fix] [--tests] [--no-tests] [--errors] [--deny CAPS] [--allow LIST] "
         "[--deterministic] [--budget [N]] FILE|DIR\n"},
        {{"frobnicate", "x"}, "unknown command frobnicate; run `zyl help`\n"},
        {{"-x", "--help"}, "unknown command -x; run `zyl help`\n"},
    };
    for (const auto& c : cases) {
        Ran r = dispatch(c.args, ZYL_SOURCE_DIR);
        EXPECT_EQ(r.err, c.want) << c.args[0];
        EXPECT_EQ(r.status, 2) << c.args[0];
    }
}

// A root set to the empty text is the current directory, not a missing
// toolchain.
TEST(Usage, EmptyRootIsTheCurrentDirectory) {
    Ran r = dispatch({"header", "/nonexistent/prog.zyl"}, "");
    EXPECT_EQ(r.err.find("can't find the `compiler/` directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 2);
}

}  // namespace usage_cases
