// A program stopped by a signal writes out what waits in its output buffer
// first, and still ends by the signal. Run for real: the program prints, then
// sleeps in the system until the test sends the signals of a case.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "built.hpp"
#include "run_limit.hpp"

namespace signals_cases {
namespace {

using zyl::rt_test::Built;

// Whether the process waits in a sleep of the system (nanosleep or
// clock_nanosleep on x86-64).
bool sleeping(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
    long nr = -1;
    f >> nr;
    return nr == 35 || nr == 230;
}

// Up to the run limit: on a busy machine the start alone may take long.
bool wait_sleeping(pid_t pid) {
    for (int64_t k = 0; k < zyl::test_support::RUN_LIMIT_MS / 5; ++k) {
        if (sleeping(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string text_of(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Case {
    int ignored;  // started with this signal ignored; 0 for none
    std::vector<int> sent;
    int ends_by;
};

}  // namespace

TEST(RuntimeSignals, PendingOutputIsWrittenBeforeTheSignalEndsTheProgram) {
    Built b("use rt\nfn main()\n    print(\"started\")\n    rt.time_sleep_ms(600000)\n    print(\"late\")\n");
    ASSERT_EQ(b.why(), "");
    const std::vector<Case> cases{
        {0, {SIGINT}, SIGINT},
        {0, {SIGTERM}, SIGTERM},
        {0, {SIGHUP}, SIGHUP},
        {0, {SIGPIPE}, SIGPIPE},
        // A signal the program was started with ignored stays ignored.
        {SIGHUP, {SIGHUP, SIGTERM}, SIGTERM},
    };
    for (const Case& c : cases) {
        std::string out = b.dir() + "/out.txt";
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            for (int s : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) ::signal(s, s == c.ignored ? SIG_IGN : SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execl(b.exe().c_str(), b.exe().c_str(), (char*)nullptr);
            ::_exit(127);
        }
        for (int s : c.sent) {
            EXPECT_TRUE(wait_sleeping(pid)) << "signal " << s;
            ::kill(pid, s);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.ends_by)
            << "ended with status " << status << ", expected signal " << c.ends_by;
        EXPECT_EQ(text_of(out), "started\n") << "signal " << c.ends_by;
    }
}

}  // namespace signals_cases
