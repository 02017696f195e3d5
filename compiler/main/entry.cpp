// The process entry: take the command line, run `main`, and end with its
// status. An error passed out of a command prints "error: " and its text;
// anything else that escapes one is reported as an internal error.
// Commands run on a big stack: trees of deep programs are walked recursively.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "host/stack.hpp"
#include "host/sys.hpp"
#include "main/driver.hpp"
#include "main/prepare_run.hpp"

namespace {

// The trees of a build grow the heap by tens of megabytes: in big steps it
// takes a handful of system calls instead of thousands. Touching each new
// page costs more than the rest of a small build where page faults are
// dear, so the heap is grown once up front and asked for in huge pages
// (which the system grants or not), kept rather than handed back, and used
// for big blocks too. The threads that optimise and generate functions side
// by side take heaps of their own: with one lock they would wait on it.
void grow_heap() {
    mallopt(M_ARENA_MAX, 9);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    void* before = sbrk(0);
    // Through a volatile pointer: the pair would be folded away.
    void* volatile block = std::malloc(1 << 20);
    std::free(block);
    void* after = sbrk(0);
    if (before == reinterpret_cast<void*>(-1) || after == reinterpret_cast<void*>(-1)) return;
    const uintptr_t huge = uintptr_t(2) << 20;
    uintptr_t from = (reinterpret_cast<uintptr_t>(before) + huge - 1) & ~(huge - 1);
    uintptr_t to = reinterpret_cast<uintptr_t>(after) & ~(huge - 1);
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

int main(int argc, char** argv) {
    grow_heap();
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
