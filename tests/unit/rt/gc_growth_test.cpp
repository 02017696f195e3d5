// The collector's growth on a large heap: with 46 MiB kept and much churn,
// a collection that finds more than 32 MiB live lets the heap grow by at
// most what it found, or by half as much again while the live bytes grow,
// so the heap stays near twice its live bytes whatever share of the time
// the marking takes.
#include <sstream>

#include "built.hpp"

namespace zyl::rt_test {
namespace {

struct TraceLine {
    long live_kib = 0, next_kib = 0, heap_mib = 0;
};

// The numbers of the ZYL_GC_TRACE lines in err.
std::vector<TraceLine> trace_lines(const std::string& err) {
    std::vector<TraceLine> out;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("gc trace: ", 0) != 0) continue;
        TraceLine t;
        auto num = [&](const std::string& after) {
            size_t at = line.find(after);
            return at == std::string::npos ? -1L : std::stol(line.substr(at + after.size()));
        };
        t.live_kib = num(", live ");
        t.next_kib = num(", next ");
        t.heap_mib = num(", heap ");
        out.push_back(t);
    }
    return out;
}

TEST(RuntimeGcGrowth, LargeHeapGrowsByItsLiveBytesAtMost) {
    Built b(
        "fn main()\n"
        "    mut keep := List[str]()\n"
        "    for i in 0..400000\n"
        "        keep.push(\"kept text {i} padded to some hundred bytes, so that the kept part is large.......\")\n"
        "    mut total := 0\n"
        "    for i in 0..5000000\n"
        "        s := \"churn {i}\"\n"
        "        total += s.byte_len()\n"
        "    mut kept := 0\n"
        "    for k in keep\n"
        "        kept += k.byte_len()\n"
        "    print(\"{kept} {total}\")\n");
    ASSERT_EQ(b.why(), "");
    auto out = b.run("", "", {{"ZYL_GC_TRACE", "1"}, {"ZYL_THREADS", "1"}});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, "33488890 63888890\n");
    long most_live = 0, steady = 0, before = 0;
    for (const TraceLine& t : trace_lines(out.err)) {
        ASSERT_GE(t.live_kib, 0) << out.err;
        ASSERT_GE(t.next_kib, 0) << out.err;
        most_live = std::max(most_live, t.live_kib);
        bool grew = t.live_kib > before + before / 4;
        before = t.live_kib;
        if (t.live_kib < 32 * 1024) continue;
        // The trace rounds each figure down to a KiB.
        EXPECT_LE(t.next_kib, t.live_kib + t.live_kib / 2 + 1) << out.err;
        EXPECT_LE(t.heap_mib * 1024, t.live_kib * 3) << out.err;
        if (grew) continue;
        ++steady;
        EXPECT_LE(t.next_kib, t.live_kib) << out.err;
    }
    // The churn passes the kept bytes a few times over.
    EXPECT_GE(steady, 2) << out.err;
    EXPECT_GE(most_live, 40 * 1024) << out.err;
}

}  // namespace
}  // namespace zyl::rt_test
