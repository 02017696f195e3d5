/*
 * Rounds address ranges to page or 2 MiB boundaries and passes what is left to madvise on Linux;
 * elsewhere the functions change nothing. The range is rounded inward, so bytes outside the
 * caller's buffer are not touched.
 */
#include "host/memory.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zyl::mem {

void prefer_large_pages(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t LARGE = uintptr_t(2) << 20;
    // A range of 4 MiB holds at least one aligned 2 MiB page wherever it starts; a shorter one may
    // hold none.
    if (bytes < 2 * LARGE) return;
    uintptr_t start = (reinterpret_cast<uintptr_t>(data) + LARGE - 1) & ~(LARGE - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(LARGE - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void* return_pages(void* from, void* to) {
#if defined(__linux__)
    constexpr uintptr_t STRETCH = uintptr_t(2) << 20;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t start = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    // The end goes down to a 2 MiB boundary, while the start goes up only to a page: with 4 KiB
    // pages, 0x1234 becomes 0x2000.
    uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~(STRETCH - 1);
    if (end <= start || STRETCH % page != 0) return from;
    // On failure the answer is `from`, so the caller doesn't take unreleased bytes for zeros.
    if (madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) != 0) return from;
    return reinterpret_cast<void*>(end);
#else
    (void)to;
    return from;
#endif
}

void return_heap_pages(void* from, void* to) {
#if defined(__linux__)
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t start = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
#else
    (void)from;
    (void)to;
#endif
}

void* page_after(void* p) {
#if defined(__linux__)
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1));
#else
    return p;
#endif
}

}  // namespace zyl::mem
