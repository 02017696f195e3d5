#pragma once
// Running work on a thread with a large stack. Trees read from user input are
// thousands of levels deep, and every walk over them recurses; the main
// thread's few megabytes would not hold them.
#include <cstddef>
#include <functional>

namespace zyl::stack {

// Reserved, not committed: only the pages a walk touches use memory.
constexpr size_t BIG_STACK = size_t(1) << 30;

// Runs `work` on a new thread with a stack of `bytes` and waits for it; an
// exception thrown by `work` is thrown again here.
int run_big(const std::function<int()>& work, size_t bytes = BIG_STACK);

// Runs job(0) .. job(count - 1) on up to `threads` threads with large
// stacks, the caller's among them (fewer for few items), and waits for all. Each index runs once;
// which thread takes it is not fixed, so a job writes only its own results.
// The first exception by index is thrown again here.
// A thread costs about as much as working on a hundred small items, and
// each takes fresh pages for its heap: a thread is taken for every
// `per_thread` items (1 for items that are large jobs each).
constexpr size_t SMALL_ITEMS = 128;
void run_each(size_t count, size_t threads, const std::function<void(size_t)>& job,
              size_t per_thread = SMALL_ITEMS);

}  // namespace zyl::stack
