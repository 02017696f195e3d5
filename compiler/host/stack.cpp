#include "host/stack.hpp"

#include <pthread.h>

#include <exception>
#include <stdexcept>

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

}  // namespace

int run_big(const std::function<int()>& work, size_t bytes) {
    Job job;
    job.work = &work;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_t thread;
    bool started = pthread_attr_setstacksize(&attr, bytes) == 0 &&
                   pthread_create(&thread, &attr, run_job, &job) == 0;
    pthread_attr_destroy(&attr);
    // Without a thread the work still runs, on the caller's stack.
    if (!started) return work();
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
    return job.result;
}

}  // namespace zyl::stack
