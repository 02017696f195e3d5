#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "mir/ir/mir_read.hpp"
#include "mir/ir/text.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/bounds/bce.hpp"
#include "mir/opt/later.hpp"

using namespace zyl::mir;

namespace {

Func read(const std::string& text) {
    auto f = read_func(text);
    EXPECT_TRUE(f.ok()) << f.error();
    return f.ok() ? *f : Func{};
}

Func bce(const Func& f) {
    std::vector<std::string> notes;
    return bce_noting(f, false, true, false, notes, OptSwitches::parse(""));
}

// Runs the guard chain from block `from` with the given parameter values and
// list lengths; answers the block the chain leaves to. Arithmetic wraps, as
// the machine's does.
int64_t run_guards(const Func& g, int64_t from, int64_t stop_below, std::map<int64_t, int64_t> vals,
                   const std::map<int64_t, int64_t>& lens) {
    auto wrap = [](int64_t a, int64_t b, bool sub) {
        uint64_t x = uint64_t(a), y = uint64_t(b);
        return int64_t(sub ? x - y : x + y);
    };
    int64_t b = from;
    for (int steps = 0; b >= stop_below && steps < 100; ++steps) {
        const Block& blk = g.blocks.at(b);
        for (const Inst& i : blk.insts) {
            int64_t r = 0;
            switch (i.opcode) {
                case Opcode::Const: r = i.imm; break;
                case Opcode::Len: r = lens.at(i.a); break;
                case Opcode::Sub: r = wrap(vals.at(i.a), vals.at(i.b), true); break;
                case Opcode::Add: r = wrap(vals.at(i.a), vals.at(i.b), false); break;
                case Opcode::Bor: r = vals.at(i.a) | vals.at(i.b); break;
                case Opcode::Ge: r = vals.at(i.a) >= vals.at(i.b); break;
                case Opcode::Le: r = vals.at(i.a) <= vals.at(i.b); break;
                case Opcode::Lt: r = vals.at(i.a) < vals.at(i.b); break;
                default: break;
            }
            if (i.dst >= 0) vals[i.dst] = r;
        }
        const Term& t = blk.term;
        if (t.kind == TermKind::Jump) return t.targets[0];
        b = vals.at(t.cond) ? t.targets[0] : t.targets[1];
    }
    return b;
}

// sum of xs[k + i] for i in 0..4
const char* const WINDOW = R"(fn f(v0:xs List[int], v1:k int) int
  b0(v0:xs List[int], v1:k int):
    v2 int = const 0
    v3 int = const 4
    jump b1(v2, v2)
  b1(v4:i int, v5:s int):
    v6 bool = lt v4:i, v3
    branch v6, b2(), b3()
  b2:
    v7 int = add v1:k, v4:i !s0
    v8 int = get v0:xs, v7 !s1
    v9 int = add v5:s, v8 !s2
    v10 int = const 1
    v11 int = add v4:i, v10
    jump b1(v11, v9)
  b3:
    return v5:s
)";

}  // namespace

TEST(Bce, RoomMaskFailsForEveryWindowPastTheList) {
    Func f = read(WINDOW);
    Func g = bce(f);
    ASSERT_EQ(verify(g), std::vector<std::string>{});
    ASSERT_GT(g.blocks.size(), f.blocks.size()) << func_text(g);
    int64_t n = int64_t(f.blocks.size());
    const int64_t MAX = std::numeric_limits<int64_t>::max();
    struct Row {
        const char* what;
        int64_t len, k;
        bool fast;
    };
    const Row rows[] = {
        {"inside", 10, 2, true},
        {"ending at the last element", 10, 6, true},
        {"one past the end", 10, 7, false},
        {"negative start", 10, -1, false},
        {"short list, k near the largest int", 3, MAX - 1, false},
        {"empty list, the largest k", 0, MAX, false},
        {"short list, k two below the largest", 2, MAX - 2, false},
        {"the smallest k", 10, std::numeric_limits<int64_t>::min(), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        int64_t to = run_guards(g, n, n, {{0, 0}, {1, r.k}}, {{0, r.len}});
        if (r.fast) EXPECT_GE(to, n);
        else EXPECT_EQ(to, 1);
    }
}

TEST(Bce, CopyIsEnteredAtTheHeaderWhenABodyBlockComesFirst) {
    Func f = read(R"(fn f(v0:xs List[int], v1:n int) int
  b0(v0:xs List[int], v1:n int):
    v2 int = const 0
    jump b2(v2, v2)
  b1:
    v7 int = get v0:xs, v4:i !s1
    v9 int = add v5:s, v7 !s2
    v10 int = const 1
    v11 int = add v4:i, v10
    jump b2(v11, v9)
  b2(v4:i int, v5:s int):
    v6 bool = lt v4:i, v1:n
    branch v6, b1(), b3()
  b3:
    return v5:s
)");
    Func g = bce(f);
    ASSERT_EQ(verify(g), std::vector<std::string>{});
    ASSERT_GT(g.blocks.size(), f.blocks.size()) << func_text(g);
    // The block the guards end in jumps to the copy of the header: two
    // parameters and the loop test, never the copy of the body.
    int64_t n = int64_t(f.blocks.size());
    int64_t entry = -1;
    for (size_t b = size_t(n); b < g.blocks.size(); ++b)
        if (g.blocks[b].term.kind == TermKind::Jump && entry < 0) entry = g.blocks[b].term.targets[0];
    ASSERT_GE(entry, n);
    EXPECT_EQ(g.blocks[entry].params.size(), 2u);
    EXPECT_EQ(g.blocks[entry].term.kind, TermKind::Branch);
    // The copy reads raw and keeps no bounds site.
    std::string text = func_text(g);
    EXPECT_NE(text.find("ldx"), std::string::npos) << text;
}

TEST(Bce, ProofOnAnUntestedBoundIsNotUsed) {
    // i * 3 is proven only by assuming n small; nothing else in the loop
    // pays for a guard, so the loop stays as it was and keeps its site.
    const char* alone = R"(fn f(v1:n int) int
  b0(v1:n int):
    v2 int = const 0
    jump b1(v2, v2)
  b1(v4:i int, v5:s int):
    v6 bool = lt v4:i, v1:n
    branch v6, b2(), b3()
  b2:
    v7 int = const 3
    v8 int = mul v4:i, v7 !s1
    v10 int = const 1
    v11 int = add v4:i, v10
    jump b1(v11, v8)
  b3:
    return v5:s
)";
    Func f = read(alone);
    EXPECT_EQ(func_text(bce(f)), func_text(f));
    // With a sum as well the proof is used, and then n is tested.
    Func h = read(R"(fn f(v1:n int) int
  b0(v1:n int):
    v2 int = const 0
    jump b1(v2, v2)
  b1(v4:i int, v5:s int):
    v6 bool = lt v4:i, v1:n
    branch v6, b2(), b3()
  b2:
    v7 int = const 3
    v8 int = mul v4:i, v7 !s1
    v9 int = add v5:s, v8 !s2
    v10 int = const 1
    v11 int = add v4:i, v10
    jump b1(v11, v9)
  b3:
    return v5:s
)");
    Func g = bce(h);
    ASSERT_EQ(verify(g), std::vector<std::string>{});
    std::string text = func_text(g);
    EXPECT_NE(text.find("const 1073741824"), std::string::npos) << text;
    EXPECT_NE(text.find("le v1:n"), std::string::npos) << text;
}

namespace {

// The trap sites of list reads and writes still checked, in block order.
std::vector<int64_t> checked_sites_of(const Func& f) {
    std::vector<int64_t> out;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if ((i.opcode == Opcode::Get || i.opcode == Opcode::Set) && i.site >= 0) out.push_back(i.site);
    return out;
}

}  // namespace

TEST(Bce, DominatingAccessesAndPushesDropChecks) {
    // s1 repeats s0; s2 sits in a block s0 dominates; s3 reads the length
    // taken before a push; s4 reads 0 after one push; s5 reads 1 after one.
    // s6 repeats s5's access from a block that does not dominate it.
    Func f = read(R"(fn f(v0:xs List[int], v1:i int, v9:c bool) int
  b0(v0:xs List[int], v1:i int, v9:c bool):
    v2 int = get v0:xs, v1:i !s0
    v3 int = get v0:xs, v1:i !s1
    branch v9:c, b1(), b2()
  b1:
    v4 int = get v0:xs, v1:i !s2
    v5 int = len v0:xs
    v6 int = const 7
    call rt.list_push(v0:xs, v6)
    v7 int = get v0:xs, v5 !s3
    v8 int = const 0
    v10 int = get v0:xs, v8 !s4
    v11 int = const 1
    v12 int = get v0:xs, v11 !s5
    return v7
  b2:
    v13 int = const 1
    v14 int = get v0:xs, v13 !s6
    return v2
)");
    Func g = dominated(f);
    EXPECT_EQ(checked_sites_of(g), (std::vector<int64_t>{0, 5, 6})) << func_text(g);
    EXPECT_EQ(verify(g), std::vector<std::string>{});
}

// A counted loop from 3 to n pushing its counter onto a new list, `more`
// after the push; the function returns the list.
static Func push_loop(const std::string& more = "") {
    return read(R"(fn f(v1:n int) List[int]
  b0(v1:n int):
    v0 int = const 0
    v2:xs List[int] = call rt.list_new(v0)
    v3 int = const 3
    jump b1(v3)
  b1(v4:i int):
    v5 bool = lt v4:i, v1:n
    branch v5, b2(), b3()
  b2:
    call rt.list_push(v2:xs, v4:i)
)" + more + R"(    v7 int = const 1
    v8 int = add v4:i, v7
    jump b1(v8)
  b3:
    return v2:xs
)");
}

TEST(Bce, ListMadeForTheLoopGetsItsRoomAtCreation) {
    Func f = push_loop();
    std::string text = func_text(reserve_lists(f, true));
    EXPECT_NE(text.find("call rt.list_new_for(v9, v1:n, v10, v11)"), std::string::npos) << text;
    EXPECT_EQ(text.find("rt.list_reserve"), std::string::npos) << text;
    EXPECT_NE(text.find("v9 int = const 3"), std::string::npos) << text;
}

TEST(Bce, ListClearedInTheLoopGetsNoRoomForAllItsPushes) {
    // The clear as a call, and as the store of the length word it is inlined to.
    const char* clears[] = {"    call rt.list_clear(v2:xs)\n",
                            "    v20 int = prim list_addr(v2:xs)\n    prim store64(v20, v0)\n"};
    for (const char* clear : clears) {
        Func f = push_loop(clear);
        std::string cut = func_text(reserve_lists(f, true, false, false, false, false, true));
        EXPECT_EQ(cut.find("rt.list_new_for"), std::string::npos) << cut;
        EXPECT_EQ(cut.find("rt.list_reserve"), std::string::npos) << cut;
        // With the word off the loop's room is made as before.
        std::string off = func_text(reserve_lists(f, true));
        EXPECT_NE(off.find("rt.list_new_for"), std::string::npos) << off;
    }
}

TEST(Bce, NotesSayWhyALoopKeptItsChecks) {
    // A loop that also leaves through a `break`.
    Func f = read(R"(fn f(v0:xs List[int], v1:n int) int
  b0(v0:xs List[int], v1:n int):
    v2 int = const 0
    jump b1(v2)
  b1(v4:i int):
    v6 bool = lt v4:i, v1:n
    branch v6, b2(), b4(v4:i)
  b2:
    v7 int = get v0:xs, v4:i !s1
    v8 bool = lt v7, v2
    branch v8, b4(v4:i), b3()
  b3:
    v10 int = const 1
    v11 int = add v4:i, v10
    jump b1(v11)
  b4(v12 int):
    return v12
)");
    struct Row {
        const char* off;
        size_t notes;
        bool counted, fast;
        std::string why;
    };
    const Row rows[] = {
        {"", 1, true, true, ""},
        {"mexit", 1, false, false, rk_exits_why(2)},
        {"bce", 0, false, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.off);
        std::vector<std::string> notes;
        Func g = bce_noting(f, false, true, true, notes, OptSwitches::parse(r.off));
        EXPECT_EQ(verify(g), std::vector<std::string>{});
        ASSERT_EQ(notes.size(), r.notes);
        if (notes.empty()) continue;
        auto n = note_of(notes[0]);
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(n->rk_key, 1);
        EXPECT_EQ(n->rk_counted, r.counted);
        EXPECT_EQ(n->rk_fast, r.fast);
        EXPECT_EQ(n->rk_why, r.why);
    }
}

TEST(Bce, EnclosingCounterIsBelowItsBoundInTheBody) {
    // for i in 0..4, for j in 0..ys.len(): xs[i] = ys[j]. Inside the outer
    // body i is at most 3, so a list of four elements takes the fast loop.
    const char* const NEST = R"(fn f(v0:xs List[int], v1:ys List[int]) int
  b0(v0:xs List[int], v1:ys List[int]):
    v2 int = const 0
    v3 int = const 4
    jump b1(v2)
  b1(v4:i int):
    v6 bool = lt v4:i, v3
    branch v6, b2(), b6()
  b2:
    v7 int = len v1:ys
    jump b3(v2)
  b3(v8:j int):
    v10 bool = lt v8:j, v7
    branch v10, b4(), b5()
  b4:
    v11 int = get v1:ys, v8:j !s0
    set v0:xs, v4:i, v11 !s1
    v15 int = const 1
    v16 int = add v8:j, v15
    jump b3(v16)
  b5:
    v17 int = const 1
    v18 int = add v4:i, v17
    jump b1(v18)
  b6:
    return v2
)";
    Func f = read(NEST);
    int64_t n = int64_t(f.blocks.size());
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "bodyrange on" : "bodyrange off");
        std::vector<std::string> notes;
        Func g = bce_noting(f, false, true, false, notes, OptSwitches::parse(on ? "" : "bodyrange"));
        ASSERT_EQ(verify(g), std::vector<std::string>{});
        ASSERT_GT(g.blocks.size(), f.blocks.size()) << func_text(g);
        EXPECT_EQ(run_guards(g, n, n, {{4, 3}, {7, 9}}, {{0, 4}, {1, 9}}) >= n, on) << func_text(g);
        EXPECT_LT(run_guards(g, n, n, {{4, 3}, {7, 9}}, {{0, 3}, {1, 9}}), n) << "three elements are too few";
    }
}

TEST(Bce, GuardsTestAKnownLengthAsAConstant) {
    // Three pushes make the list; a loop to n reads it. Its guard compares n
    // with 3 and reads no length; with "guardlen" off it reads the length.
    Func f = read(R"(fn f(v1:n int) int
  b0(v1:n int):
    v0:xs List[int] = call rt.list_new()
    v2 int = const 0
    v3 int = const 7
    call rt.list_push(v0:xs, v3)
    call rt.list_push(v0:xs, v3)
    call rt.list_push(v0:xs, v3)
    jump b1(v2, v2)
  b1(v4:i int, v5:s int):
    v6 bool = lt v4:i, v1:n
    branch v6, b2(), b3()
  b2:
    v7 int = get v0:xs, v4:i !s1
    v9 int = add v5:s, v7 !s2
    v10 int = const 1
    v11 int = add v4:i, v10
    jump b1(v11, v9)
  b3:
    return v5:s
)");
    auto reads_len = [](const Func& g) {
        for (const Block& b : g.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Len) return true;
        return false;
    };
    Func g = bce(f);
    ASSERT_EQ(verify(g), std::vector<std::string>{});
    ASSERT_GT(g.blocks.size(), f.blocks.size()) << func_text(g);
    EXPECT_FALSE(reads_len(g)) << func_text(g);
    int64_t n = int64_t(f.blocks.size());
    EXPECT_GE(run_guards(g, n, n, {{1, 3}}, {}), n);
    EXPECT_EQ(run_guards(g, n, n, {{1, 4}}, {}), 1);
    std::vector<std::string> notes;
    EXPECT_TRUE(reads_len(bce_noting(f, false, true, false, notes, OptSwitches::parse("guardlen"))));
}

TEST(Bce, PlainListsLooksAtTheProgramNotTheRuntimesOwnBodies) {
    // The runtime's push grows through an entry no program calls.
    const std::string grow = "fn rt.list_grow(v0 List[int]) unit\n  b0(v0 List[int]):\n"
                             "    call rt.list_resize(v0)\n    return\n\n";
    const std::string user = "fn f(v0 List[int]) unit\n  b0(v0 List[int]):\n    call rt.list_grow(v0)\n    return\n";
    struct Row {
        const char* what;
        std::string fns;
        bool own, plain;
    } rows[] = {
        {"the runtime's body counts without own", grow + user, false, false},
        {"the runtime's body is left out with own", grow + user, true, true},
        {"a program's call of the unknown entry counts either way",
         grow + "fn g(v0 List[int]) unit\n  b0(v0 List[int]):\n    call rt.list_resize(v0)\n    return\n", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto m = read_module("# MIR (unstable) of t.zyl\n\n" + r.fns);
        ASSERT_TRUE(m.ok()) << m.error();
        EXPECT_EQ(plain_lists(*m, r.own), r.plain);
    }
}

TEST(Bce, PlainListsTakesTheCallsThatKeepRoomOnlyWhenAsked) {
    // A sort keeps a list's storage; a resize of the program's own still
    // counts against it.
    const std::string sort = "fn f(v0 List[int]) unit\n  b0(v0 List[int]):\n    call rt.list_sort(v0)\n    return\n";
    const std::string resize = "fn g(v0 List[int]) unit\n  b0(v0 List[int]):\n    call rt.list_resize(v0)\n    return\n";
    auto m = read_module("# MIR (unstable) of t.zyl\n\n" + sort);
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_FALSE(plain_lists(*m, true, true, false));
    EXPECT_TRUE(plain_lists(*m, true, true, true));
    auto both = read_module("# MIR (unstable) of t.zyl\n\n" + sort + "\n" + resize);
    ASSERT_TRUE(both.ok()) << both.error();
    EXPECT_FALSE(plain_lists(*both, true, true, true));
    // An extend grows the list as pushes do: it counts only when asked.
    auto ext = read_module("# MIR (unstable) of t.zyl\n\n" + sort +
                           "\nfn h(v0 List[int], v1 List[int]) unit\n  b0(v0 List[int], v1 List[int]):\n    call "
                           "rt.list_extend(v0, v1)\n    return\n");
    ASSERT_TRUE(ext.ok()) << ext.error();
    EXPECT_FALSE(plain_lists(*ext, true, true, true, false, false, false));
    EXPECT_TRUE(plain_lists(*ext, true, true, true, false, false, true));
    EXPECT_FALSE(plain_lists(*ext, true, true, false, false, false, true));
    // An insert, a reverse and a swap lower neither a length nor a capacity:
    // each counts, without the room calls too, only when asked.
    for (const char* edit : {"rt.list_insert(v0, v1, v1, v1)", "rt.list_reverse(v0, v1)", "rt.list_swap(v0, v1, v1, v1)"}) {
        SCOPED_TRACE(edit);
        auto ed = read_module(std::string("# MIR (unstable) of t.zyl\n\nfn e(v0 List[int], v1 int) unit\n") +
                              "  b0(v0 List[int], v1 int):\n    call " + edit + "\n    return\n");
        ASSERT_TRUE(ed.ok()) << ed.error();
        EXPECT_FALSE(plain_lists(*ed));
        EXPECT_TRUE(plain_lists(*ed, false, false, false, false, false, false, true));
        EXPECT_FALSE(plain_lists(*ed, true, true, true, true, true, true, false));
    }
    auto mixed = read_module("# MIR (unstable) of t.zyl\n\n" + resize +
                             "\nfn e(v0 List[int], v1 int) unit\n  b0(v0 List[int], v1 int):\n    call "
                             "rt.list_swap(v0, v1, v1, v1)\n    return\n");
    ASSERT_TRUE(mixed.ok()) << mixed.error();
    EXPECT_FALSE(plain_lists(*mixed, true, true, true, true, true, true, true));
}
