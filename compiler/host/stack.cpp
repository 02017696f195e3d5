#include "host/stack.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <vector>

namespace zyl::stack {

namespace {

struct Job {
    const std::function<int()>* work = nullptr;
    int result = 0;
    std::exception_ptr error;
};

void* run_job(void* arg) {
    Job* job = static_cast<Job*>(arg);
    try {
        job->result = (*job->work)();
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

// Starts `body(arg)` on a new thread with a stack of `bytes`; false when
// the system gives no such thread.
bool start_big(void* (*body)(void*), void* arg, size_t bytes, pthread_t& thread) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    bool started = pthread_attr_setstacksize(&attr, bytes) == 0 && pthread_create(&thread, &attr, body, arg) == 0;
    pthread_attr_destroy(&attr);
    return started;
}

}  // namespace

int run_big(const std::function<int()>& work, size_t bytes) {
    Job job;
    job.work = &work;
    pthread_t thread;
    bool started = start_big(run_job, &job, bytes, thread);
    // Without a thread the work still runs, on the caller's stack.
    if (!started) return work();
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
    return job.result;
}

namespace {

struct Shared {
    const std::function<void(size_t)>* job = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors;  // by index
};

void take_jobs(Shared& s) {
    for (size_t i = s.next.fetch_add(1); i < s.count; i = s.next.fetch_add(1)) {
        try {
            (*s.job)(i);
        } catch (...) {
            s.errors[i] = std::current_exception();
        }
    }
}

void* run_share(void* arg) {
    take_jobs(*static_cast<Shared*>(arg));
    return nullptr;
}

}  // namespace

void run_each(size_t count, size_t threads, const std::function<void(size_t)>& job) {
    Shared s;
    s.job = &job;
    s.count = count;
    s.errors.resize(count);
    std::vector<pthread_t> started;
    // A thread costs about as much as working on a hundred small items, and
    // each takes fresh pages for its heap.
    constexpr size_t PER_THREAD = 128;
    size_t most = std::min(threads, (count + PER_THREAD - 1) / PER_THREAD);
    size_t helpers = most > 1 ? most - 1 : 0;
    for (size_t k = 0; k < helpers; ++k) {
        pthread_t thread;
        // A thread that can't start leaves its share to the others.
        if (!start_big(run_share, &s, BIG_STACK, thread)) break;
        started.push_back(thread);
    }
    take_jobs(s);
    for (pthread_t t : started) pthread_join(t, nullptr);
    for (const std::exception_ptr& e : s.errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace zyl::stack
