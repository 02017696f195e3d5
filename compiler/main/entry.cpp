// The process entry: take the command line, run `main`, and end with its
// status. An error passed out of a command prints "error: " and its text;
// anything else that escapes one is reported as an internal error.
// Commands run on a big stack: trees of deep programs are walked recursively.
#include <malloc.h>

#include "host/stack.hpp"
#include "host/sys.hpp"
#include "main/driver.hpp"
#include "main/prepare_run.hpp"

int main(int argc, char** argv) {
    // The trees of a build grow the heap by tens of megabytes: in big steps
    // it takes a handful of system calls instead of thousands.
    mallopt(M_TOP_PAD, 64 << 20);
    zyl::env::set_args(argc, argv);
    // A cached program starts at once. Whatever else happens comes back
    // here, a failure too: the whole road reports it.
    try {
        zyl::main::run_when_cached(zyl::env::args());
    } catch (...) {
    }
    int status = zyl::stack::run_big([] {
        const auto& args = zyl::env::args();
        int status = zyl::main::guarded(args.empty() ? "" : args[0], [&] { return zyl::main::run_main(args); });
        // Ended from the big stack's own thread: a thread that returns has
        // its stack handed back to the system page by page first.
        zyl::io::exit(status);
        return status;
    });
    zyl::io::exit(status);
}
