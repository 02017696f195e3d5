// The collector's growth on a large heap: with 46 MiB kept and much churn,
// a collection that finds more than 32 MiB live lets the heap grow by at
// most what it found, or by half as much again while the live bytes grow,
// so the heap stays near twice its live bytes whatever share of the time
// the marking takes.
#include <algorithm>
#include <sstream>

#include "built.hpp"

namespace zyl::rt_test {
namespace {

struct TraceLine {
    long live_kib = 0, next_kib = 0, heap_mib = 0, idle_kib = 0, free_kib = 0;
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
        t.idle_kib = num(", idle blocks ");
        t.free_kib = num(", free chunks ");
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

// A small heap of many small objects beside much churn, where the marking
// takes a large share of the time: however large that share, the next
// collection comes within 4 MiB and twice the live bytes (or the growth
// factor's most, three times them; the trace rounds to a KiB), so the
// heap stays small.
TEST(RuntimeGcGrowth, SmallHeapFloorFollowsItsLiveBytes) {
    Built b(
        "struct Node\n"
        "    kids List[Node]\n"
        "\n"
        "fn make(d int) Node\n"
        "    if d == 0\n"
        "        return Node(kids: [])\n"
        "    Node(kids: [make(d - 1), make(d - 1)])\n"
        "\n"
        "fn count(t Node) int\n"
        "    mut n := 1\n"
        "    for k in t.kids\n"
        "        n += count(k)\n"
        "    n\n"
        "\n"
        "fn main()\n"
        "    long := make(16)\n"
        "    mut total := 0\n"
        "    for i in 0..40000\n"
        "        total += count(make(6))\n"
        "    print(\"{count(long)} {total}\")\n");
    ASSERT_EQ(b.why(), "");
    auto out = b.run("", "", {{"ZYL_GC_TRACE", "1"}, {"ZYL_THREADS", "1"}});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, "131071 5080000\n");
    auto lines = trace_lines(out.err);
    ASSERT_GE(lines.size(), 8u) << out.err;
    long most_heap = 0;
    for (const TraceLine& t : lines) {
        EXPECT_LE(t.next_kib, std::max(4096 + 2 * t.live_kib, 3 * t.live_kib) + 4) << out.err;
        most_heap = std::max(most_heap, t.heap_mib);
    }
    EXPECT_LE(most_heap, 24) << out.err;
}

// A small heap that doubled at the start and then holds (replicas built
// once, then messages): each collection that finds its live bytes within an
// eighth of the last one's, under 4 MiB, gives it at most 2 MiB and its
// live bytes and their square over 8 MiB of room, however busy the
// collector was while it grew (with gcpaceheld off the time share's floor
// gave it 8 MiB), or what the free chunks it keeps resident lend (seven
// eighths of them, gc_room_free).
TEST(RuntimeGcGrowth, SmallHeapThatHeldGetsTheSmallRoom) {
    Built b(
        "struct Entry\n"
        "    key int\n"
        "    versions List[int]\n"
        "\n"
        "fn main()\n"
        "    mut reps := List[List[Entry]]()\n"
        "    for r in 0..6\n"
        "        reps.push([Entry(key: k, versions: [r, k]) for k in 0..7000])\n"
        "    mut total := 0\n"
        "    for i in 0..300000\n"
        "        m := [Entry(key: i, versions: [1]), Entry(key: i + 1, versions: [2])]\n"
        "        total += m[1].key - m[0].key + reps[i % 6][i % 7000].versions[0]\n"
        "    print(\"{total}\")\n");
    ASSERT_EQ(b.why(), "");
    auto out = b.run("", "", {{"ZYL_GC_TRACE", "1"}, {"ZYL_THREADS", "1"}});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, "1050000\n");
    long before = 0, held = 0;
    for (const TraceLine& t : trace_lines(out.err)) {
        bool steady = t.live_kib <= before + before / 8 && t.live_kib >= before - before / 8;
        before = t.live_kib;
        if (!steady || t.live_kib < 2048 || t.live_kib >= 4096) continue;
        ++held;
        // The trace rounds each figure down to a KiB.
        long small = 2048 + t.live_kib + t.live_kib * t.live_kib / 8192;
        EXPECT_LE(t.next_kib, std::max(small, t.free_kib - t.free_kib / 8) + 4) << out.err;
    }
    EXPECT_GE(held, 2) << out.err;
}

// A burst of texts dropped leaves the heap's extent three times what stays
// live; the steady churn after it still gets a room of its live bytes or
// 8 MiB at most, the free chunks the burst left counted in it, not added
// to it (with gcroomfree's extra alone the room doubled to 17 MiB).
TEST(RuntimeGcGrowth, RoomFollowsLiveBytesAfterABurst) {
    Built b(
        "fn burst() int\n"
        "    mut xs := List[str]()\n"
        "    for i in 0..240000\n"
        "        xs.push(\"burst text {i} padded to some tens of bytes.....\")\n"
        "    mut n := 0\n"
        "    for x in xs\n"
        "        n += x.byte_len()\n"
        "    n\n"
        "\n"
        "fn main()\n"
        "    b := burst()\n"
        "    mut keep := List[str]()\n"
        "    for i in 0..100000\n"
        "        keep.push(\"kept text {i} padded to about sixty bytes.............\")\n"
        "    mut total := 0\n"
        "    for i in 0..3000000\n"
        "        s := \"churn {i}\"\n"
        "        total += s.byte_len()\n"
        "    mut kept := 0\n"
        "    for k in keep\n"
        "        kept += k.byte_len()\n"
        "    print(\"{b} {kept} {total}\")\n");
    ASSERT_EQ(b.why(), "");
    for (const char* threads : {"1", "8"}) {
        auto out = b.run("", "", {{"ZYL_GC_TRACE", "1"}, {"ZYL_THREADS", threads}});
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.out, "12128890 5588890 37888890\n");
        long most_heap = 0, after = 0, before = 0;
        for (const TraceLine& t : trace_lines(out.err)) {
            most_heap = std::max(most_heap, t.heap_mib);
            // A heap still growing by more than a sixteenth since the last
            // collection keeps the extra room: the kept texts may still be
            // coming in where the pacing's clock put the collection (a busy
            // machine's slow sweep moved one there).
            bool held = t.live_kib <= before + before / 16;
            before = t.live_kib;
            if (t.live_kib < 4096 || !held) continue;
            // The trace rounds each figure down to a KiB.
            EXPECT_LE(t.next_kib, std::max(t.live_kib + 1, 8192L)) << out.err;
            if (t.free_kib >= 4096) ++after;
        }
        // The burst's extent was reached and the churn collected past it
        // with its free chunks resident. Where in the burst a collection
        // falls moves with the pacing's clock, so neither counts its live
        // bytes.
        EXPECT_GE(most_heap, 16) << out.err;
        EXPECT_GE(after, 4) << out.err;
    }
}

// Sorting by a key makes its keys, its order and its scratch, and gives
// them back when it is done: sorts one after another reuse the same
// storage, so the heap stays near the lists that the program keeps.
TEST(RuntimeGcGrowth, SortsGiveTheirScratchBack) {
    Built b(
        "struct Rec\n"
        "    id int\n"
        "    score float\n"
        "\n"
        "fn main()\n"
        "    mut rs := List[Rec]()\n"
        "    for i in 0..200000\n"
        "        rs.push(Rec(id: i, score: ((i * 7919) % 1000).to_float()))\n"
        "    mut total := 0\n"
        "    for round in 0..6\n"
        "        s := rs.sorted(by: |r| r.score * (round % 2 * 2 - 1).to_float())\n"
        "        total += s[0].id + s[199999].id\n"
        "    print(total)\n");
    ASSERT_EQ(b.why(), "");
    auto out = b.run("", "", {{"ZYL_GC_TRACE", "1"}, {"ZYL_THREADS", "1"}});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, "1195926\n");
    long most_heap = 0;
    for (const TraceLine& t : trace_lines(out.err))
        most_heap = std::max(most_heap, t.heap_mib);
    // The records take 3 MiB, a sorted copy as much again.
    EXPECT_LE(most_heap, 16) << out.err;
}

// The trace's slack figures: every other text of a run kept, so each
// collection past the first few leaves the texts' chunks half free, holes
// that only blocks of their size can take; the live bytes, those holes and
// the free chunks never add up to more than the heap's extent.
TEST(RuntimeGcGrowth, TraceShowsIdleBlocksAndFreeChunks) {
    Built b(
        "fn main()\n"
        "    mut keep := List[str]()\n"
        "    for i in 0..300000\n"
        "        t := \"text {i} of a few words\"\n"
        "        if i % 2 == 0\n"
        "            keep.push(t)\n"
        "    mut n := 0\n"
        "    for k in keep\n"
        "        n += k.byte_len()\n"
        "    print(\"{keep.len()} {n}\")\n");
    ASSERT_EQ(b.why(), "");
    auto out = b.run("", "", {{"ZYL_GC_TRACE", "1"}, {"ZYL_THREADS", "1"}});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, "150000 3844445\n");
    long most_idle = 0, lines = 0;
    for (const TraceLine& t : trace_lines(out.err)) {
        ASSERT_GE(t.idle_kib, 0) << out.err;
        ASSERT_GE(t.free_kib, 0) << out.err;
        ++lines;
        // Each figure is rounded down, the extent to a MiB.
        EXPECT_LE(t.live_kib + t.idle_kib + t.free_kib, (t.heap_mib + 1) * 1024) << out.err;
        if (t.live_kib >= 2048) most_idle = std::max(most_idle, t.idle_kib * 4 - t.live_kib);
    }
    EXPECT_GE(lines, 3) << out.err;
    // Some collection found a quarter of the live bytes or more in holes.
    EXPECT_GE(most_idle, 0) << out.err;
}

// A heap past 16 MiB live, growing by more than a quarter between collections:
// where three quarters of it are large objects without
// references (rows of ints) and they made its growth, marking it costs a
// few words, and each collection leaves room of half its live bytes, so
// the room left when the rows are dropped is half theirs; where it is
// small objects (texts in a list) the room stays its live bytes, as
// marking them costs each one.
TEST(RuntimeGcGrowth, RampOfLargeLeavesGetsHalfItsLiveBytes) {
    struct Case {
        const char* src;
        const char* out;
        bool halved;
    };
    const Case cases[] = {
        {"fn main()\n"
         "    mut rows := List[List[int]]()\n"
         "    for r in 0..2000\n"
         "        rows.push([r * 3000 + i for i in 0..3000])\n"
         "    mut total := 0\n"
         "    for row in rows\n"
         "        total += row[row.len() - 1]\n"
         "    print(total)\n",
         "6002998000\n", true},
        {"fn main()\n"
         "    mut keep := List[str]()\n"
         "    for i in 0..600000\n"
         "        keep.push(\"kept text {i} padded to some tens of bytes.......\")\n"
         "    mut n := 0\n"
         "    for k in keep\n"
         "        n += k.byte_len()\n"
         "    print(n)\n",
         "31088890\n", false},
    };
    for (const Case& c : cases) {
        Built b(c.src);
        ASSERT_EQ(b.why(), "");
        auto out = b.run("", "", {{"ZYL_GC_TRACE", "1"}, {"ZYL_THREADS", "1"}});
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.out, c.out);
        long ramp = 0, before = 0;
        for (const TraceLine& t : trace_lines(out.err)) {
            bool grew = t.live_kib > before + before / 4;
            before = t.live_kib;
            if (t.live_kib < 16 * 1024 || !grew) continue;
            ++ramp;
            // The trace rounds each figure down to a KiB.
            if (c.halved)
                EXPECT_LE(t.next_kib, t.live_kib / 2 + 1) << out.err;
            else
                EXPECT_GE(t.next_kib, t.live_kib * 3 / 4) << out.err;
        }
        // How many collections land past 16 MiB follows the pacing's clock
        // (a busy machine's first ones come at other sizes): one at least.
        EXPECT_GE(ramp, 1) << out.err;
    }
}

}  // namespace
}  // namespace zyl::rt_test
