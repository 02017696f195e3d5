// Move elision on MIR text: a noted copy becomes its source only when
// nothing can observe the source afterwards, neither the value itself nor
// a field, element or address read from it.
#include <gtest/gtest.h>

#include "mir/ir/mir_read.hpp"
#include "mir/lower/own/unique.hpp"

using namespace zyl::mir;

namespace {

// Whether the copy whose result is value `noted` was taken out.
bool elided(const std::string& body, int64_t noted, bool own_stores = false) {
    // The header is fixed, so every body starts inside b0 with `v0` as its only ready value, and
    // further blocks need their own labels.
    auto f = read_func("fn f(v0 int) int\n  b0(v0 int):\n" + body);
    EXPECT_TRUE(f.ok()) << f.error();
    // The function returns a value, so a fatal assertion can't be used here; unreadable text is
    // reported and then counts as not elided.
    if (!f.ok()) return false;
    // Only `noted` is offered to the pass. Other copies in a body, such as v3 in "an earlier copy
    // used after", aren't candidates and stay as calls.
    Func g = elide_moves(f.value(), {noted}, false, own_stores);
    // The copy is gone when no instruction defines its result any more. What its uses were renamed
    // to isn't checked.
    for (const auto& b : g.blocks)
        for (const auto& i : b.insts)
            if (i.dst == noted) return false;
    return true;
}

}  // namespace

// Each body copies v1, or a block parameter standing for it, into v2. The expected answer turns on
// whether that source, or something reached through it, can still be used once the copy has run.
TEST(MoveElision, OnlyWhereTheSourceIsNotSeenAgain) {
    struct Case {
        const char* what;
        std::string body;
        bool moves;
    };
    // Views have to be followed through loads, addresses, block parameters and stores: in the
    // block row, v5 points into v3, enters b1 as v6 and is read there after the copy. A length is
    // a plain number, so v4 from `len` blocks nothing. The two loops differ in their back edge:
    // the first passes on the new v5, so the old v3 is dead after the copy, while the second
    // copies the same v1 again on the next round and must keep it intact.
    const std::vector<Case> cases{
        {"the last read",
         "    v1 Node = call mk()\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    return v0\n",
         true},
        {"read after the copy",
         "    v1 Node = call mk()\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    v3 bool = call eq.Node(v1, v2)\n"
         "    return v0\n",
         false},
        {"a field read before and used after",
         "    v1 Node = call mk()\n"
         "    v3 List[Node] = load v1 +0\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    v4 int = len v3\n"
         "    return v4\n",
         false},
        {"an element address passed on to a block",
         "    v1 Node = call mk()\n"
         "    v3 List[Node] = load v1 +0\n"
         "    v5 int = data v3\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    jump b1(v5)\n"
         "  b1(v6 int):\n"
         "    v7 int = ldx v6, v0 *8\n"
         "    return v7\n",
         false},
        {"a field stored away before the copy",
         "    v1 Node = call mk()\n"
         "    v3 List[Node] = load v1 +0\n"
         "    v8 int = call rt.fnlit_new(v0)\n"
         "    store v8, v3 +8\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    return v0\n",
         false},
        {"a count read before is no view",
         "    v1 Node = call mk()\n"
         "    v3 List[Node] = load v1 +0\n"
         "    v4 int = len v3\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    return v4\n",
         true},
        {"an earlier copy used after",
         "    v1 Node = call mk()\n"
         "    v3 Node = call copy.Node(v1)\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    v4 bool = call eq.Node(v3, v2)\n"
         "    return v0\n",
         true},
        {"an address from the runtime used after",
         "    v1 Node = call mk()\n"
         "    v3 int = call rt.map_live(v1, v0)\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    return v3\n",
         false},
        {"rebuilt each round of a loop",
         "    v1 Node = call mk()\n"
         "    jump b1(v1)\n"
         "  b1(v3 Node):\n"
         "    v4 bool = call more()\n"
         "    branch v4, b2(), b3()\n"
         "  b2:\n"
         "    v2 Node = call copy.Node(v3)\n"
         "    v5 Node = call wrap(v2)\n"
         "    jump b1(v5)\n"
         "  b3:\n"
         "    v6 bool = call eq.Node(v3, v3)\n"
         "    return v0\n",
         true},
        {"copied on every round of a loop",
         "    v1 Node = call mk()\n"
         "    jump b1()\n"
         "  b1:\n"
         "    v4 bool = call more()\n"
         "    branch v4, b2(), b3()\n"
         "  b2:\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    v5 Node = call wrap(v2)\n"
         "    jump b1()\n"
         "  b3:\n"
         "    return v0\n",
         false},
    };
    // Every body names the noted copy v2, so the id is always 2; a new row must keep that
    // numbering.
    for (const auto& c : cases)
        EXPECT_EQ(elided(c.body, 2), c.moves) << c.what;
}

// A word read from the value and stored back into it stays inside what
// moves; stored into anything else, or into an object that only may be
// the value, it keeps the copy.
TEST(MoveElision, StoresBackIntoTheValueItself) {
    struct Case {
        const char* what;
        std::string body;
        bool moves;
    };
    // In the first two rows the changed word goes back where it was read from, so no outside
    // object gains a way into the value. In the third, v8 keeps a word of v1 that would outlive
    // the move. In the last, v6 is v1 on one edge and v8 on the other, so the store may put v3
    // into v8, and that possibility alone keeps the copy.
    const std::vector<Case> cases{
        {"a field changed in place",
         "    v1 Node = call mk()\n"
         "    v3 int = load v1 +8\n"
         "    v4 int = add v3, v0\n"
         "    store v1, v4 +8\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    return v0\n",
         true},
        {"an element of its list changed in place",
         "    v1 Node = call mk()\n"
         "    v3 List[int] = load v1 +0\n"
         "    v4 int = get v3, v0\n"
         "    v5 int = add v4, v0\n"
         "    set v3, v0, v5\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    return v0\n",
         true},
        {"a field stored into another object",
         "    v1 Node = call mk()\n"
         "    v3 int = load v1 +8\n"
         "    v8 Node = call mk()\n"
         "    store v8, v3 +8\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    return v0\n",
         false},
        {"a field stored into a join of the value and another",
         "    v1 Node = call mk()\n"
         "    v8 Node = call mk()\n"
         "    v9 bool = call more()\n"
         "    branch v9, b1(v1), b1(v8)\n"
         "  b1(v6 Node):\n"
         "    v3 List[Node] = load v1 +0\n"
         "    store v6, v3 +0\n"
         "    v2 Node = call copy.Node(v1)\n"
         "    return v0\n",
         false},
    };
    // Each body runs twice. With `own_stores` on, the row's own answer holds; with it off, a store
    // of a word taken from the value keeps the copy even when it goes straight back. That covers
    // the first row too, where the stored word is the sum v3 + v0 and not the loaded word itself.
    for (const auto& c : cases) {
        EXPECT_EQ(elided(c.body, 2, true), c.moves) << c.what;
        EXPECT_FALSE(elided(c.body, 2)) << c.what << " (ownstore off)";
    }
}
