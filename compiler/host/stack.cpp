#include "host/stack.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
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

namespace {

// Helper threads kept between calls of run_each: a build runs it for every
// sweep of the pipeline, and a thread started for each would cost more than
// a small sweep's work (its stack mapped, its heap's pages touched afresh,
// the blocks it kept given back as it ends). Never destroyed: the process
// ends with them waiting.
struct Pool {
    std::atomic<bool> busy{false};  // a run_each is served; a job's own call starts threads
    std::mutex mu;
    std::condition_variable wake, done;
    std::vector<pthread_t> threads;
    Shared* work = nullptr;
    uint64_t round = 0;
    size_t wanted = 0;    // helpers that take part in this round
    size_t finished = 0;  // of them, those that ran out of items
    pid_t pid = 0;
};

Pool& pool() {
    static Pool* p = new Pool();
    return *p;
}

struct Helper {
    Pool* pool;
    size_t index;
};

void* helper_loop(void* arg) {
    Helper h = *static_cast<Helper*>(arg);
    delete static_cast<Helper*>(arg);
    Pool& p = *h.pool;
    uint64_t seen = 0;
    while (true) {
        Shared* s = nullptr;
        {
            std::unique_lock<std::mutex> lock(p.mu);
            p.wake.wait(lock, [&] { return p.round != seen; });
            seen = p.round;
            if (h.index < p.wanted) s = p.work;
        }
        if (!s) continue;
        take_jobs(*s);
        std::lock_guard<std::mutex> lock(p.mu);
        if (++p.finished == p.wanted) p.done.notify_one();
    }
    return nullptr;
}

// Runs the round on the kept helpers, started as needed; false when none
// can serve it (the helpers serve another call, or no thread starts).
bool run_on_pool(Shared& s, size_t helpers) {
    Pool& p = pool();
    if (p.busy.exchange(true, std::memory_order_acquire)) return false;
    struct Free {
        Pool& p;
        ~Free() { p.busy.store(false, std::memory_order_release); }
    } free_pool{p};
    // A child of fork has none of its parent's threads.
    if (p.pid != getpid()) {
        p.threads.clear();
        p.pid = getpid();
    }
    while (p.threads.size() < helpers) {
        pthread_t thread;
        auto* h = new Helper{&p, p.threads.size()};
        if (!start_big(helper_loop, h, BIG_STACK, thread)) {
            delete h;
            break;
        }
        p.threads.push_back(thread);
    }
    size_t n = std::min(helpers, p.threads.size());
    if (n == 0) return false;
    {
        std::lock_guard<std::mutex> lock(p.mu);
        p.work = &s;
        p.wanted = n;
        p.finished = 0;
        ++p.round;
    }
    p.wake.notify_all();
    take_jobs(s);
    std::unique_lock<std::mutex> lock(p.mu);
    p.done.wait(lock, [&] { return p.finished == p.wanted; });
    p.work = nullptr;
    p.wanted = 0;
    return true;
}

}  // namespace

void run_each(size_t count, size_t threads, const std::function<void(size_t)>& job, size_t per_thread) {
    Shared s;
    s.job = &job;
    s.count = count;
    s.errors.resize(count);
    per_thread = std::max<size_t>(per_thread, 1);
    size_t most = std::min(threads, (count + per_thread - 1) / per_thread);
    size_t helpers = most > 1 ? most - 1 : 0;
    if (helpers == 0) {
        take_jobs(s);
    } else if (!run_on_pool(s, helpers)) {
        // Inside a job of another call, the helpers are taken: this one
        // starts threads of its own.
        std::vector<pthread_t> started;
        for (size_t k = 0; k < helpers; ++k) {
            pthread_t thread;
            // A thread that can't start leaves its share to the others.
            if (!start_big(run_share, &s, BIG_STACK, thread)) break;
            started.push_back(thread);
        }
        take_jobs(s);
        for (pthread_t t : started) pthread_join(t, nullptr);
    }
    for (const std::exception_ptr& e : s.errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace zyl::stack
