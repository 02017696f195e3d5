// The compiler's operator new hands a thread's freed small blocks out
// again: a block must hold every request it serves, whichever size freed
// it, and blocks freed on a thread that ends are not lost to the others.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>

namespace {

TEST(SmallBlocks, KeptBlockHoldsEachRequest) {
    for (size_t freed = 1; freed <= 300; ++freed) {
        std::vector<char*> blocks;
        for (int k = 0; k < 4; ++k) blocks.push_back(static_cast<char*>(::operator new(freed)));
        for (char* b : blocks) ::operator delete(b);
        for (size_t asked = 1; asked <= 300; asked += 7) {
            char* p = static_cast<char*>(::operator new(asked));
            ASSERT_GE(malloc_usable_size(p), asked) << "freed " << freed << ", asked " << asked;
            std::memset(p, 0x5a, asked);
            ::operator delete(p, asked);
        }
    }
}

// A thread that only frees keeps what it freed until it ends, then gives it
// back: blocks go on being served after many such threads.
TEST(SmallBlocks, FreeingThreadsGiveBack) {
    size_t before = mallinfo2().uordblks;
    for (int round = 0; round < 50; ++round) {
        std::vector<std::vector<int>*> made;
        for (int k = 0; k < 2000; ++k) made.push_back(new std::vector<int>(8, k));
        std::thread t([&] {
            for (auto* v : made) delete v;
        });
        t.join();
    }
    // Lost, the 50 rounds' blocks would hold about 5 MB.
    size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + (size_t(1) << 20));
}

}  // namespace
#endif
