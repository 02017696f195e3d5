// The compiler's own operator new and delete: small blocks that a thread
// lets go are kept on lists of that thread, by size, and handed out again
// to its next requests of that size. A build makes and drops hundreds of
// millions of strings, vector buffers and map nodes in bursts (a tree or a
// module freed at once, then built again), and the C library's allocator
// keeps seven blocks of a size per thread before it takes its heap's lock
// and walks its bins. A list holds a bounded number of blocks; the rest,
// and a list's blocks when its thread ends, go back to the C library.
// Only with the GNU C library, whose blocks tell their usable size; under
// a sanitizer every block is the library's, so that misuse is still caught.
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ZYL_SMALL_BLOCKS 1
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#undef ZYL_SMALL_BLOCKS
#endif
#endif
#endif

#ifdef ZYL_SMALL_BLOCKS
#include <malloc.h>

#include <cstdint>

// Named, not anonymous: unity builds join this file with others.
namespace zyl::small_blocks {

// The C library's blocks are 16-byte chunks with an 8-byte header: usable
// sizes 24, 40, 56, ... A kept block's list is that of its usable size.
constexpr size_t SMALLEST = 24;
constexpr size_t STEP = 16;
constexpr size_t SIZES = 16;
constexpr size_t LARGEST = SMALLEST + STEP * (SIZES - 1);
constexpr uint32_t KEEP = 2048;

struct Kept {
    Kept* next;
};

// Trivially destructible, so usable until the thread's very end; `gone`
// turns it off once its blocks were given back.
struct Lists {
    Kept* head[SIZES];
    uint32_t count[SIZES];
    bool registered;
    bool gone;
};
thread_local Lists lists;

struct GiveBack {
    ~GiveBack() {
        lists.gone = true;
        for (size_t k = 0; k < SIZES; ++k)
            while (Kept* b = lists.head[k]) {
                lists.head[k] = b->next;
                std::free(b);
            }
    }
};
thread_local GiveBack give_back;

// The list a request of n bytes is served from: the usable size the
// library would give it.
inline size_t list_of_request(size_t n) {
    size_t usable = ((n + 8 + STEP - 1) & ~(STEP - 1)) - 8;
    return usable < SMALLEST ? 0 : (usable - SMALLEST) / STEP;
}

// The thread's lists go back when it ends.
[[gnu::noinline]] void register_lists() {
    static_cast<void>(&give_back);
    lists.registered = true;
}

[[gnu::noinline]] void* library_block(size_t n) {
    if (!lists.registered) register_lists();
    while (true) {
        if (void* p = std::malloc(n ? n : 1)) return p;
        std::new_handler h = std::get_new_handler();
        if (!h) throw std::bad_alloc();
        h();
    }
}

inline void* take(size_t n) {
    if (n <= LARGEST) {
        size_t k = list_of_request(n);
        if (Kept* b = lists.head[k]) {
            lists.head[k] = b->next;
            --lists.count[k];
            return b;
        }
    }
    return library_block(n);
}

// On list k, unless it is full. The lists are registered last, so that
// the common path keeps no registers across a call (a delete is a few
// million calls a build).
inline bool keep(void* p, size_t k) {
    if (lists.count[k] >= KEEP) return false;
    auto* b = static_cast<Kept*>(p);
    b->next = lists.head[k];
    lists.head[k] = b;
    ++lists.count[k];
    if (!lists.registered) register_lists();
    return true;
}

inline void give(void* p) {
    if (!p) return;
    if (!lists.gone) {
        size_t usable = malloc_usable_size(p);
        if (usable >= SMALLEST && usable <= LARGEST && keep(p, (usable - SMALLEST) / STEP)) return;
    }
    std::free(p);
}

// A sized delete names the request, whose list is known without asking the
// library (2.3 million such asks in a fresh hello's build). A block the
// library gave more room than asked for sits on the list of the request:
// it serves those requests as well.
inline void give_sized(void* p, size_t n) {
    if (!p) return;
    if (!lists.gone && n <= LARGEST && keep(p, list_of_request(n))) return;
    std::free(p);
}

}  // namespace zyl::small_blocks

using zyl::small_blocks::give;
using zyl::small_blocks::give_sized;
using zyl::small_blocks::take;

void* operator new(size_t n) { return take(n); }
void* operator new[](size_t n) { return take(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return take(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return take(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, size_t n) noexcept { give_sized(p, n); }
void operator delete[](void* p, size_t n) noexcept { give_sized(p, n); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }
#endif
