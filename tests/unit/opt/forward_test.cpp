// Load forwarding, alias roots and address folding.
#include <limits>
#include <string>
#include <vector>

#include "mir/opt/passes.hpp"
#include "opt_cases.hpp"

using namespace zyl::mir;
using opt_test::run_cases;

namespace {

// forward_loads_in changes f in place, the form run_cases is given. The test of switched-off joins
// below uses forward_loads, which returns a new function.
void forward(Func& f) { forward_loads_in(f, {}); }

// The lines must bring their own return, and they may open further blocks. v0 is the list and v1
// an index nothing is known about, so new values start at v2.
std::string lists(const std::string& lines) {
    return "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n" + lines;
}

// Two records of the same type, so a write through one may have to count as a write to the other.
std::string points(const std::string& lines) {
    return "fn f(v0 Point, v1 Point, v2 int) int\n  b0(v0 Point, v1 Point, v2 int):\n" + lines;
}

}  // namespace

TEST(Forward, WithinOneBlock) {
    // A get yields two facts, the element's value and that the index passed its check, and they
    // are lost separately. When the type differs, the value cannot be reused but the check can.
    // After a push the index is still in range, since the list only grew, while the element is
    // read again. After list_pop the list may be shorter, so both facts go. Bounds are compared by
    // value: v1 < 10 covers a second 10, but v1 = 9 would pass that and fail against 9.
    run_cases(forward, {
        {"a length read twice is read once",
         lists("    v2 int = len v0\n    v3 int = len v0\n    v4 int = add v2, v3 !s0\n    return v4\n"),
         lists("    v2 int = len v0\n    v4 int = add v2, v2 !s0\n    return v4\n")},
        {"an element stored is the element read, and the read needs no check",
         lists("    v2 int = const 7\n    set v0, v1, v2 !s0\n    v3 int = get v0, v1 !s1\n    return v3\n"),
         lists("    v2 int = const 7\n    set v0, v1, v2 !s0\n    return v2\n")},
        {"a repeated element read loses its check when its type differs",
         "fn f(v0 List[int], v1 int) bool\n  b0(v0 List[int], v1 int):\n    v2 int = get v0, v1 !s0\n"
         "    v3 bool = get v0, v1 !s1\n    return v3\n",
         "fn f(v0 List[int], v1 int) bool\n  b0(v0 List[int], v1 int):\n    v2 int = get v0, v1 !s0\n"
         "    v3 bool = get v0, v1\n    return v3\n"},
        {"a call forgets the element",
         lists("    v2 int = get v0, v1 !s0\n    call rt.list_pop(v0)\n    v3 int = get v0, v1 !s1\n"
               "    v4 int = add v2, v3 !s2\n    return v4\n"),
         ""},
        {"a push keeps the passed check but not the element",
         lists("    v2 int = get v0, v1 !s0\n    call rt.list_push(v0, v1)\n    v3 int = get v0, v1 !s1\n"
               "    v4 int = add v2, v3 !s2\n    return v4\n"),
         lists("    v2 int = get v0, v1 !s0\n    call rt.list_push(v0, v1)\n    v3 int = get v0, v1\n"
               "    v4 int = add v2, v3 !s2\n    return v4\n")},
        {"the time-limit poll keeps the element and its check",
         lists("    v2 int = get v0, v1 !s0\n    call rt.limits_poll()\n    v3 int = get v0, v1 !s1\n"
               "    v4 int = add v2, v3 !s2\n    return v4\n"),
         lists("    v2 int = get v0, v1 !s0\n    call rt.limits_poll()\n    v4 int = add v2, v2 !s2\n    return v4\n")},
        {"a repeated bounds check goes",
         lists("    v2 int = len v0\n    bounds v1, v2 !s0\n    bounds v1, v2 !s1\n    return v2\n"),
         lists("    v2 int = len v0\n    bounds v1, v2 !s0\n    return v2\n")},
        {"so does one against another constant of the same value, not of another",
         lists("    v2 int = const 10\n    bounds v1, v2 !s0\n    v3 int = const 10\n    bounds v1, v3 !s1\n"
               "    v4 int = const 9\n    bounds v1, v4 !s2\n    return v2\n"),
         lists("    v2 int = const 10\n    bounds v1, v2 !s0\n    v3 int = const 10\n"
               "    v4 int = const 9\n    bounds v1, v4 !s2\n    return v2\n")},
    });
}

TEST(Forward, RawReadsAcrossASystemCall) {
    std::string raw = "fn f(v0 int) int\n  b0(v0 int):\n    v1 int = prim load64(v0)\n";
    // The poll treated as harmless to list elements above is not harmless here. A raw address may
    // point at anything, the runtime's own words included, so v2 has to be read again.
    run_cases(forward, {
        {"nothing between: the second read goes",
         raw + "    v2 int = prim load64(v0)\n    v3 int = add v1, v2 !s0\n    return v3\n",
         raw + "    v3 int = add v1, v1 !s0\n    return v3\n"},
        {"the time-limit poll may change the runtime's words",
         raw + "    call rt.limits_poll()\n    v2 int = prim load64(v0)\n    v3 int = add v1, v2 !s0\n    return v3\n",
         ""},
        {"a system call may write the memory",
         raw + "    v4 int = prim syscall(v0)\n    v2 int = prim load64(v0)\n    v3 int = add v1, v2 !s0\n"
               "    return v3\n",
         ""},
    });
}

TEST(Forward, RecordFields) {
    // Offsets +8 and +16 do not overlap even if v0 and v1 are one record, so the stored v2 can
    // stand in for the load. In the second row both stores go to +8. If the records are the same,
    // the load must give 1 and not v2, so it stays.
    run_cases(forward, {
        {"a store to another field keeps the field",
         points("    store v0, v2 +8\n    store v1, v2 +16\n    v3 int = load v0 +8\n    return v3\n"),
         points("    store v0, v2 +8\n    store v1, v2 +16\n    return v2\n")},
        {"a store to the same offset of another record forgets it",
         points("    store v0, v2 +8\n    v4 int = const 1\n    store v1, v4 +8\n    v3 int = load v0 +8\n"
                "    return v3\n"),
         ""},
    });
}

TEST(Forward, MeetsAtJoins) {
    // side is pasted into b1 alone, and b2 stays a bare jump. The second len in b3 can be replaced
    // only if the first is still known at the end of both arms.
    auto diamond = [](const std::string& side) {
        return lists("    v2 int = len v0\n    v5 bool = lt v1, v2\n    branch v5, b1(), b2()\n  b1:\n" + side +
                     "    jump b3()\n  b2:\n    jump b3()\n  b3:\n    v3 int = len v0\n    v4 int = add v2, v3 !s0\n"
                     "    return v4\n");
    };
    // The length read in b0 survives two arms that do nothing, so v3 is replaced by v2 in b3. One
    // list_clear is enough to lose it, because the fact must hold whichever way control came. In
    // the last row the header b3 is entered from b1, from b2 and by the back edge from b4, so
    // there is no single entry block to take facts from.
    run_cases(forward, {
        {"a diamond keeps what both sides know",
         diamond(""),
         lists("    v2 int = len v0\n    v5 bool = lt v1, v2\n    branch v5, b1(), b2()\n  b1:\n    jump b3()\n"
               "  b2:\n    jump b3()\n  b3:\n    v4 int = add v2, v2 !s0\n    return v4\n")},
        {"a call on one side forgets it", diamond("    call rt.list_clear(v0)\n"), ""},
        // Two ways into the loop header: no preheader, so the header starts empty.
        {"a loop without a preheader",
         lists("    v2 int = len v0\n    v5 bool = lt v1, v2\n    branch v5, b1(), b2()\n  b1:\n    jump b3(v1)\n"
               "  b2:\n    jump b3(v2)\n  b3(v6 int):\n    v3 int = len v0\n    v7 bool = lt v6, v3\n"
               "    branch v7, b4(), b5()\n  b4:\n    v8 int = const 1\n    v9 int = add v6, v8 !s0\n"
               "    jump b3(v9)\n  b5:\n    return v6\n"),
         ""},
    });
    // The same diamond with joins switched off keeps the second read.
    auto f = read_func(diamond(""));
    ASSERT_TRUE(f.ok());
    // The word given to parse names the part to switch off. forward_loads leaves *f as it was, so
    // the original is still there to compare with.
    Func g = forward_loads(*f, OptSwitches::parse("fwdjoin"));
    EXPECT_EQ(func_text(g), func_text(*f));
}

TEST(Alias, RootsAndApartness) {
    auto f = read_func(
        "fn f(v0 List[int], v1 List[int]) int\n  b0(v0 List[int], v1 List[int]):\n"
        "    v2 List[int] = call rt.list_new()\n    v3 List[int] = copy v0\n    v4 int = data v3\n"
        "    v5 List[int] = call rt.other()\n    v6 int = const 0\n    return v6\n");
    ASSERT_TRUE(f.ok()) << f.error();
    // The defs let the alias queries walk from a value back to the instruction that made it.
    auto defs = defs_of(*f);
    // v4 is the data address of v3, and v3 is a copy of v0, so the walk ends at v0 for both the
    // root and the list.
    EXPECT_EQ(alias_root(*f, defs, 4), 0);
    EXPECT_EQ(alias_list(*f, defs, 4), 0);
    // v3 is a list itself and not the data address of one, so no list is found and the answer is
    // -1.
    EXPECT_EQ(alias_list(*f, defs, 3), -1);
    EXPECT_TRUE(alias_apart(*f, defs, 0, 1));
    // v2 comes fresh from list_new, so it cannot be the list the caller passed as v0, which v3
    // copies.
    EXPECT_TRUE(alias_apart(*f, defs, 2, 3));
    // False means that the two are not proven apart. Here they are in fact the same list.
    EXPECT_FALSE(alias_apart(*f, defs, 0, 3));
    // A call the analysis does not know may hand back any list, even the one made just before as
    // v2.
    EXPECT_FALSE(alias_apart(*f, defs, 2, 5));
    // v6 is a plain integer constant and not the address of an object, so nothing can be shown
    // about it.
    EXPECT_FALSE(alias_apart(*f, defs, 6, 0));
}

TEST(AddrFold, IndexOffsets) {
    // The lines in idx must define v2, which the load uses as its index in units of 8.
    auto ldx = [](const std::string& idx) {
        return "fn f(v0 int, v1 int) int\n  b0(v0 int, v1 int):\n" + idx + "    v3 int = ldx v0, v2 *8\n    return v3\n";
    };
    // The offset counts elements, like the index, so the 3 moves over unscaled: (v1 + 3) * 8 is
    // the same distance as before. Folding a checked add would lose its trap, so that one stays.
    // The last row subtracts MIN, whose negation does not fit in 64 bits, so it cannot be turned
    // into an offset to add.
    run_cases(fold_addresses, {
        {"a constant added to the index moves into the offset",
         ldx("    v5 int = const 3\n    v2 int = add v1, v5\n"),
         "fn f(v0 int, v1 int) int\n  b0(v0 int, v1 int):\n    v3 int = ldx v0, v1 *8 +3\n    return v3\n"},
        {"a checked addition stays", ldx("    v5 int = const 3\n    v2 int = add v1, v5 !s0\n"), ""},
        {"an offset past 4095 stays", ldx("    v5 int = const 4096\n    v2 int = add v1, v5\n"), ""},
        {"a constant near 2^63 stays",
         ldx("    v5 int = const -9223372036854775808\n    v2 int = sub v1, v5\n"), ""},
    });
}

TEST(AddrFold, PrimitiveDisplacements) {
    auto f = read_func(
        "fn f(v0 int, v1 int) int\n  b0(v0 int, v1 int):\n    v2 int = const 24\n    v3 int = add v0, v2\n"
        "    v4 int = prim load64(v3)\n    v5 int = const 8\n    v6 int = mul v1, v5\n    v7 int = add v0, v6\n"
        "    v8 int = prim load64(v7)\n    v9 int = const 9223372036854775800\n    v10 int = add v0, v9\n"
        "    v11 int = prim load64(v10)\n    v12 int = add v4, v8\n    v13 int = add v12, v11\n    return v13\n");
    ASSERT_TRUE(f.ok()) << f.error();
    fold_prim_addresses(*f);
    EXPECT_EQ(verify(*f), std::vector<std::string>{});
    // The loads are the only primitives in the text, so testing the opcode is enough to collect
    // them in order.
    std::vector<Inst> loads;
    for (const Inst& i : f->blocks[0].insts)
        if (i.opcode == Opcode::Prim) loads.push_back(i);
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[0].operands(), (Ids{0}));
    // With one operand the immediate is a displacement in bytes, here the 24 taken out of v3.
    EXPECT_EQ(loads[0].imm, 24);
    EXPECT_EQ(loads[1].operands(), (Ids{0, 1}));
    // With two operands the immediate is the shift applied to the index. v1 * 8 is v1 << 3, hence
    // 3 and not 8.
    EXPECT_EQ(loads[1].imm, 3);
    // A displacement near 2^63 is left in the address.
    EXPECT_EQ(loads[2].operands(), (Ids{10}));
    EXPECT_EQ(loads[2].imm, 0);
}

// A sum read only as addresses (p + 16 read at +0 and +8, and stored
// through) folds with its pointer, so the sum goes, as does one under a
// displacement already folded; one also read as a value stays, and a walk
// below the pointer stops where it goes negative.
TEST(AddrFold, ChainedSums) {
    // v2 is p + 16 and v5 is v2 + 8, so the accesses through them become p at +16 and +24. v9 is p
    // + 32 and is also added into v19, so it has to exist anyway, and the load through v10 becomes
    // v9 at +8 rather than p at +40. v13 is p - 24, and v14, eight above it, is p - 16.
    const std::string text =
        "fn f(v0 int) int\n  b0(v0 int):\n    v1 int = const 16\n    v2 int = add v0, v1\n"
        "    v3 int = prim load64(v2)\n    v4 int = const 8\n    v5 int = add v2, v4\n    v6 int = prim load64(v5)\n"
        "    v7 int = add v3, v6\n    v8 int = const 32\n    v9 int = add v0, v8\n    v10 int = add v9, v4\n"
        "    v11 int = prim load64(v10)\n    v12 int = const 24\n    v13 int = sub v0, v12\n"
        "    v14 int = add v13, v4\n    v15 int = prim load64(v14)\n    v16 int = prim load64(v13)\n"
        "    prim store64(v5, v15)\n    v17 int = add v7, v11\n    v18 int = add v17, v15\n"
        "    v19 int = add v18, v9\n    v20 int = add v19, v16\n    v21 int = add v0, v4\n"
        "    v22 int = prim load64(v21) +8\n    v23 int = add v20, v22\n    return v23\n";
    // Each access's base and displacement, in order.
    using Accesses = std::vector<std::pair<int64_t, int64_t>>;
    // The text is read anew on each call, because the pass edits the function and every setting
    // must start from the same input. off names what to switch off, and cpu is stored after parse,
    // which builds the whole set of switches.
    auto fold = [&](const std::string& off, int64_t cpu = -1) {
        auto f = read_func(text);
        EXPECT_TRUE(f.ok()) << f.error();
        Accesses got;
        if (!f.ok()) return got;
        OptSwitches sw = OptSwitches::parse(off);
        sw.target_cpu = cpu;
        fold_prim_step(*f, sw);
        EXPECT_EQ(verify(*f), std::vector<std::string>{});
        // The address is the first argument of loads and stores alike, so arg(0) serves for both;
        // the value stored through v5 is not recorded.
        for (const Inst& i : f->blocks[0].insts)
            if (i.opcode == Opcode::Prim) got.push_back({i.arg(0), i.imm});
        return got;
    };
    // The last read had its +8 before (an inlined leaf's): p + 8 joins it.
    EXPECT_EQ(fold(""), (Accesses{{0, 16}, {0, 24}, {9, 8}, {13, 8}, {13, 0}, {0, 24}, {0, 16}}));
    // Without the chains p + 16 is read at +0 and +8 through the sum.
    EXPECT_EQ(fold("addrchain"), (Accesses{{2, 0}, {2, 8}, {9, 8}, {13, 8}, {13, 0}, {2, 8}, {21, 8}}));
    // On x86-64 the walk goes below the pointer too: p - 24 read at +8 and
    // +0 is p at -16 and -24. Not for AArch64, nor with the word off.
    EXPECT_EQ(fold("", 0), (Accesses{{0, 16}, {0, 24}, {9, 8}, {0, -16}, {0, -24}, {0, 24}, {0, 16}}));
    // In both of these settings the accesses through v13 keep it as their base, at +8 and +0, just
    // as with no target given.
    EXPECT_EQ(fold("", 1), fold(""));
    EXPECT_EQ(fold("negdisp", 0), fold(""));
}
