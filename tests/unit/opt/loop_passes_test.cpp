// The loop passes of the pipeline's loop stage: constant list lengths,
// induction-variable sums, fill loops, list header hoisting, invariant load
// hoisting, kept lengths and promoted cells.
#include <string>
#include <vector>

#include "mir/opt/later.hpp"
#include "opt_cases.hpp"

using namespace zyl::mir;
using opt_test::run_cases;

namespace {

// Default switches leave the passes on; the names given to OptSwitches::parse further down turn
// single ones off.
const OptSwitches ALL_ON{};

// These wrappers give the passes the one shape run_cases takes, a function that changes its
// argument. Most passes return a new Func, which is assigned back; promote works on f in place.
void constlen(Func& f) { f = known_lists(f, ALL_ON); }
void ivsum(Func& f) { f = iv_sums(f, ALL_ON); }
void fill_on(Func& f) { f = fill(f, true); }
// The third argument lets fill take loops that poll, which fill_on leaves at its default.
void fill_polls(Func& f) { f = fill(f, true, true); }
void hoist(Func& f) { f = hoist_headers(f, ALL_ON); }
void hoist_test(Func& f) { f = hoist_tests(f, ALL_ON); }
void hoist_reads(Func& f) { f = hoist_loads(f, ALL_ON); }
void promote_on(Func& f) { promote(f, ALL_ON); }

// Every push of the text is marked as having its room already.
void keep(Func& f) {
    // The mark has to be set before the pass runs, since keep_lengths leaves an unmarked push as a
    // call. It goes on every push in the function, inside a loop or not.
    for (Block& b : f.blocks)
        for (Inst& i : b.insts)
            if (i.opcode == Opcode::Call && is_push(i.name)) i.imm = 1;
    f = keep_lengths(f);
}

// Marks pushes as keep does, then also allows loops that poll.
void keep_polls(Func& f) {
    for (Block& b : f.blocks)
        for (Inst& i : b.insts)
            if (i.opcode == Opcode::Call && is_push(i.name)) i.imm = 1;
    f = keep_lengths(f, true);
}

// A counted loop over v1 of f(v0 LIST, v1 int): b1 tests the counter v2,
// b2 is the body, which ends in `next` (the increment v3 and the latch).
std::string counted(const std::string& list, const std::string& body, const std::string& after = "    return v1\n") {
    // The body is pasted into b2 and must end in a newline. It may read the counter v2 and define
    // values from v6 on, except v9; v3, v4, v5 and v9 are taken by the loop itself. With v1 at 0
    // or below the body never runs.
    return "fn f(v0 " + list + ", v1 int) int\n  b0(v0 " + list +
           ", v1 int):\n    v9 int = const 0\n    jump b1(v9)\n  b1(v2 int):\n    v4 bool = lt v2, v1\n"
           "    branch v4, b2(), b3()\n  b2:\n" +
           body + "    v5 int = const 1\n    v3 int = add v2, v5\n    jump b1(v3)\n  b3:\n" + after;
}

}  // namespace

// A length becomes a constant when the list is made in the function, each push to it can be
// counted, and the read comes after all of them. The same knowledge then turns element reads into
// plain loads.
TEST(LoopPasses, ConstantLengths) {
    // The shared start makes a list and pushes twice; a case that needs a third push adds it. v1
    // is both the pushed element and, in some cases, the constant index 1.
    std::string three = "fn f(v9 int) int\n  b0(v9 int):\n    v0 List[int] = call rt.list_new()\n"
                        "    v1 int = const 1\n    call rt.list_push(v0, v1)\n    call rt.list_push(v0, v1)\n";
    // With two pushes the length is 2. Index v9 is unknown, so it gets a bounds check against
    // const 2 at its old site s0. Index 1 is below 2 and needs none. Index 2 is not below 2, so
    // that read must still fail at run time and stays a get. A callee could push more elements,
    // and a block parameter is a second name for the list through which pushes could go, so both
    // make the length unknown.
    run_cases(constlen, {
        {"three pushes, then the length: a constant",
         three + "    call rt.list_push(v0, v1)\n    v2 int = len v0\n    return v2\n",
         three + "    call rt.list_push(v0, v1)\n    v2 int = const 3\n    return v2\n"},
        {"a length read before the last push is not known",
         three + "    v2 int = len v0\n    call rt.list_push(v0, v1)\n    return v2\n", ""},
        {"a variable index is checked against the constant, a constant one inside it not at all",
         three + "    v2 int = get v0, v9 !s0\n    v3 int = get v0, v1 !s1\n    v4 int = add v2, v3 !s2\n"
                 "    return v4\n",
         three + "    v10 int = const 2\n    bounds v9, v10 !s0\n    v11 int = data v0\n    v2 int = ldx v11, v9 *8\n"
                 "    v12 int = data v0\n    v3 int = ldx v12, v1 *8\n    v4 int = add v2, v3 !s2\n    return v4\n"},
        {"a constant index past the length keeps its own check",
         three + "    v2 int = const 2\n    v3 int = get v0, v2 !s0\n    return v3\n", ""},
        {"a list handed to a call escapes",
         three + "    v2 int = call g(v0)\n    v3 int = len v0\n    return v3\n", ""},
        {"a list passed along an edge escapes",
         three + "    jump b1(v0)\n  b1(v2 List[int]):\n    v3 int = len v0\n    return v3\n", ""},
    });
    // The loop runs for v3 from 5 up to but not including 15, which is 10 trips. The first push of
    // each trip is already in this text.
    std::string loop = "fn f(v9 int) int\n  b0(v9 int):\n    v0 List[bool] = call rt.list_new()\n"
                       "    v1 int = const 5\n    v2 int = const 15\n    jump b1(v1)\n"
                       "  b1(v3 int):\n    v4 bool = lt v3, v2\n    branch v4, b2(), b3()\n"
                       "  b2:\n    v5 bool = const 1\n    call rt.list_pushb(v0, v5)\n";
    // Kept apart from the loop text so that a case can put more work, such as a second push or a
    // branch, before the increment.
    std::string latch = "    v6 int = const 1\n    v7 int = add v3, v6\n    jump b1(v7)\n";
    // Ten trips with two pushes each give 20. This holds because both pushes run on every trip;
    // behind an if, the count would depend on the path taken. A read inside the loop sees a
    // different length on each trip, so no single constant fits it. The bool read is scaled by 1
    // where the int reads above use 8.
    run_cases(constlen, {
        {"two pushes per trip of a loop from 5 to 15: twenty; a bool element reads one byte",
         loop + "    call rt.list_pushb(v0, v5)\n" + latch +
             "  b3:\n    v8 int = len v0\n    v10 bool = get v0, v9 !s0\n    return v8\n",
         loop + "    call rt.list_pushb(v0, v5)\n" + latch +
             "  b3:\n    v8 int = const 20\n    v11 int = const 20\n    bounds v9, v11 !s0\n    v12 int = data v0\n"
             "    v10 bool = ldx v12, v9 *1\n    return v8\n"},
        {"a push on one side of an if in the loop: unknown",
         loop + "    branch v5, b4(), b5()\n" + "  b3:\n    v8 int = len v0\n    return v8\n" +
             "  b4:\n    call rt.list_pushb(v0, v5)\n    jump b5()\n  b5:\n" + latch.substr(0, latch.find("  b3")),
         ""},
        {"a read inside the loop: unknown",
         loop + "    v10 int = len v0\n" + latch + "  b3:\n    v8 int = len v0\n    return v8\n", ""},
    });
}

TEST(LoopPasses, ConstantLengthsOfEmptyLoops) {
    // Builds a loop from lo to hi with one push per trip, and the same text with the length
    // replaced by len. The expected length also serves as the case's name.
    auto with = [](const char* lo, const char* hi, const char* len) {
        std::string head = std::string("fn f() int\n  b0:\n    v0 List[int] = call rt.list_new()\n    v1 int = const ") +
                           lo + "\n    v2 int = const " + hi +
                           "\n    jump b1(v1)\n  b1(v3 int):\n    v4 bool = lt v3, v2\n    branch v4, b2(), b3()\n"
                           "  b2:\n    call rt.list_push(v0, v3)\n    v6 int = const 1\n    v7 int = add v3, v6\n"
                           "    jump b1(v7)\n  b3:\n";
        return opt_test::Case{len, head + "    v8 int = len v0\n    return v8\n",
                              head + "    v8 int = const " + len + "\n    return v8\n"};
    };
    // The trip count is hi - lo but never below zero: 5 to 5 gives 0, and 7 to 5 gives 0 as well,
    // not -2. The last case has exactly 2^30 trips, the largest count that is still folded.
    run_cases(constlen, {with("5", "5", "0"), with("7", "5", "0"), with("0", "1073741824", "1073741824")});
    // Takes just the input text from the helper, so the length "0" passed here is a filler and no
    // claim about the result.
    run_cases(constlen, {{"more than 2^30 trips: unknown", with("0", "1073741825", "0").in, ""}});
}

// A site such as !s1 on an add or sub means the operation is checked for overflow. The pass drops
// the site when earlier code proves that the result fits, and the arithmetic itself stays the
// same.
TEST(LoopPasses, InductionSums) {
    // The get comes first on purpose: once it has passed, v1 is known to lie from 0 up to the
    // list's length, and the lines after it may rely on that.
    std::string head = "fn f(v0 List[int], v1 int, v2 int) int\n  b0(v0 List[int], v1 int, v2 int):\n"
                       "    v3 int = get v0, v1 !s0\n";
    // An unknown v2 may be hugely negative, so i - v2 keeps its check. For an index below 2^62,
    // adding 2^62 gives at most 2^63 - 1, the largest int, while 2^62 + 1 could pass it. After v1
    // < v2, v1 is at least one below the largest int, so + 1 fits and + 2 may not. A checked v1 *
    // 4 that passed as an index confines v1 too, but v1 * 0 is 0 for every v1 and tells nothing
    // about it.
    run_cases(ivsum, {
        {"after a checked index, i + 1 and i - 3 fit; i - k and 3 - i may not",
         head + "    v4 int = const 1\n    v5 int = add v1, v4 !s1\n    v6 int = const 3\n"
                "    v7 int = sub v1, v6 !s2\n    v8 int = sub v1, v2 !s3\n    v9 int = sub v6, v1 !s4\n"
                "    return v5\n",
         head + "    v4 int = const 1\n    v5 int = add v1, v4\n    v6 int = const 3\n    v7 int = sub v1, v6\n"
                "    v8 int = sub v1, v2 !s3\n    v9 int = sub v6, v1 !s4\n    return v5\n"},
        {"before the check it proves nothing",
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v4 int = const 1\n"
         "    v5 int = add v1, v4 !s1\n    v3 int = get v0, v1 !s0\n    return v5\n",
         ""},
        {"2^62 may be added to an index, 2^62 + 1 not",
         head + "    v4 int = const 4611686018427387904\n    v5 int = add v1, v4 !s1\n"
                "    v6 int = const 4611686018427387905\n    v7 int = add v1, v6 !s2\n    return v5\n",
         head + "    v4 int = const 4611686018427387904\n    v5 int = add v1, v4\n"
                "    v6 int = const 4611686018427387905\n    v7 int = add v1, v6 !s2\n    return v5\n"},
        {"below a compare: + 1 fits, + 2 not",
         "fn f(v1 int, v2 int) int\n  b0(v1 int, v2 int):\n    v3 bool = lt v1, v2\n    branch v3, b1(), b2()\n"
         "  b1:\n    v4 int = const 1\n    v5 int = add v1, v4 !s0\n    v6 int = const 2\n    v7 int = add v1, v6 !s1\n"
         "    return v5\n  b2:\n    return v2\n",
         "fn f(v1 int, v2 int) int\n  b0(v1 int, v2 int):\n    v3 bool = lt v1, v2\n    branch v3, b1(), b2()\n"
         "  b1:\n    v4 int = const 1\n    v5 int = add v1, v4\n    v6 int = const 2\n    v7 int = add v1, v6 !s1\n"
         "    return v5\n  b2:\n    return v2\n"},
        {"an index times 4 was checked: the index fits; times 0 proves nothing",
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v2 int = const 4\n    v3 int = mul v1, v2 !s0\n"
         "    v4 int = get v0, v3 !s1\n    v5 int = const 1\n    v6 int = add v1, v5 !s2\n    return v6\n",
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v2 int = const 4\n    v3 int = mul v1, v2 !s0\n"
         "    v4 int = get v0, v3 !s1\n    v5 int = const 1\n    v6 int = add v1, v5\n    return v6\n"},
        {"", "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v2 int = const 0\n    v3 int = mul v1, v2 !s0\n"
         "    v4 int = get v0, v3 !s1\n    v5 int = const 1\n    v6 int = add v1, v5 !s2\n    return v6\n", ""},
    });
    // k from 0 by 1 (checked), s = k + v1 checked as an index on the latch.
    run_cases(ivsum, {
        {"a counter sum confined at the latch",
         counted("List[int]", "    v6 int = add v2, v1 !s1\n    v7 int = get v0, v6 !s2\n"),
         counted("List[int]", "    v6 int = add v2, v1\n    v7 int = get v0, v6 !s2\n")},
    });
}

// A loop that stores one unchanging value to consecutive elements becomes a single rt.fill call,
// given the start address, the element count, the value and the element width in bytes.
TEST(LoopPasses, FillLoops) {
    // v0 is the base address, v1 the first index and v2 the end, which is not itself written. The
    // cases supply the body of b2, where v3 is the counter.
    std::string pre = "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    jump b1(v1)\n"
                      "  b1(v3 int):\n    v4 bool = lt v3, v2\n    branch v4, b2(), b3()\n  b2:\n";
    std::string latch = "    v6 int = const 1\n    v7 int = add v3, v6\n    jump b1(v7)\n  b3:\n    return v0\n";
    // With v1 = 2 and v2 = 5 the call gets address v0 + 2 * 8 and count 5 - 2 = 3. The range test
    // in front is needed because v2 - v1 is zero or negative when the loop would not have run. A
    // float is passed through float_bits since the value argument is an int. Storing the counter
    // gives a new value on each trip, and a checked increment can fail midway, which one call
    // could not reproduce.
    run_cases(fill_on, {
        {"a constant stored at the counter: one call behind the range test",
         pre + "    v5 int = const 0\n    stx v0, v3, v5 *8\n" + latch,
         "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    v8 bool = lt v1, v2\n"
         "    branch v8, b2(), b1()\n  b1:\n    return v0\n  b2:\n    v9 int = sub v2, v1\n    v10 int = const 8\n"
         "    v11 int = mul v1, v10\n    v12 int = add v0, v11\n    v13 int = const 0\n"
         "    call rt.fill(v12, v9, v13, v10)\n    jump b1()\n"},
        {"a float goes as its bits",
         pre + "    v5 float = fconst 1.5\n    stx v0, v3, v5 *8\n" + latch,
         "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    v8 bool = lt v1, v2\n"
         "    branch v8, b2(), b1()\n  b1:\n    return v0\n  b2:\n    v9 int = sub v2, v1\n    v10 int = const 8\n"
         "    v11 int = mul v1, v10\n    v12 int = add v0, v11\n    v13 float = fconst 1.5\n"
         "    v14 int = prim float_bits(v13)\n    call rt.fill(v12, v9, v14, v10)\n    jump b1()\n"},
        {"the counter stored: not a fill", pre + "    stx v0, v3, v3 *8\n" + latch, ""},
        {"two stores: not a fill", pre + "    stx v0, v3, v1 *8\n    stx v0, v3, v1 *8\n" + latch, ""},
        {"a width of 4: not a fill", pre + "    stx v0, v3, v1 *4\n" + latch, ""},
        {"a checked increment: not a fill",
         pre + "    stx v0, v3, v1 *8\n    v6 int = const 1\n    v7 int = add v3, v6 !s0\n    jump b1(v7)\n"
               "  b3:\n    return v0\n",
         ""},
    });
    // With the loop gone, its exit block takes the final counter as a parameter: v1 when the range
    // test fails and no trip is made, v2 after the fill. Stepping by 1 from below v2 ends exactly
    // at v2.
    run_cases(fill_on, {
        {"the counter read after the loop gets its final value",
         pre + "    stx v0, v3, v1 *1\n    v6 int = const 1\n    v7 int = add v3, v6\n    jump b1(v7)\n"
               "  b3:\n    return v3\n",
         "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    v9 bool = lt v1, v2\n"
         "    branch v9, b2(), b1(v1)\n  b1(v8 int):\n    return v8\n  b2:\n    v10 int = sub v2, v1\n"
         "    v11 int = const 1\n    v12 int = mul v1, v11\n    v13 int = add v0, v12\n"
         "    call rt.fill(v13, v10, v1, v11)\n    jump b1(v2)\n"},
    });
    // The number of trips still comes from v3, while the addresses come from v8. With v1 = 2 and
    // v2 = 6 there are 4 trips, elements 3 to 6 are filled, and v8 leaves as 3 + 4 = 7. If the
    // loop does not run, v8 leaves as its start value 3. The neg case has no such run of
    // consecutive elements.
    run_cases(fill_on, {
        {"a second counter as the index: the fill starts at its first value, which ends n higher",
         "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    v10 int = const 3\n    jump b1(v1, v10)\n"
         "  b1(v3 int, v8 int):\n    v4 bool = lt v3, v2\n    branch v4, b2(), b3()\n  b2:\n    stx v0, v8, v1 *8\n"
         "    v6 int = const 1\n    v7 int = add v3, v6\n    v9 int = add v8, v6\n    jump b1(v7, v9)\n"
         "  b3:\n    return v8\n",
         "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    v10 int = const 3\n    v12 bool = lt v1, v2\n"
         "    branch v12, b2(), b1(v10)\n  b1(v11 int):\n    return v11\n  b2:\n    v13 int = sub v2, v1\n"
         "    v14 int = const 8\n    v15 int = mul v10, v14\n    v16 int = add v0, v15\n"
         "    call rt.fill(v16, v13, v1, v14)\n    v17 int = add v10, v13\n    jump b1(v17)\n"},
        {"a second counter that is not stepped by 1: not a fill",
         "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    jump b1(v1, v1)\n"
         "  b1(v3 int, v8 int):\n    v4 bool = lt v3, v2\n    branch v4, b2(), b3()\n  b2:\n    stx v0, v8, v1 *8\n"
         "    v6 int = const 1\n    v7 int = add v3, v6\n    v9 int = neg v8\n    jump b1(v7, v9)\n  b3:\n    return v0\n",
         ""},
    });
    // A loop that polls before its test: the poll goes with the loop only
    // when polls may.
    std::string polled = "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    jump b1(v1)\n"
                         "  b1(v3 int):\n    call rt.limits_poll()\n    v4 bool = lt v3, v2\n    branch v4, b2(), b3()\n"
                         "  b2:\n    v5 int = const 0\n    stx v0, v3, v5 *1\n" + latch;
    // The rewritten function holds neither the loop nor its poll. Accepting the poll relaxes
    // nothing else: a second store still rules the loop out.
    run_cases(fill_polls, {
        {"a polling loop: one call, no poll",
         polled,
         "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    v8 bool = lt v1, v2\n"
         "    branch v8, b2(), b1()\n  b1:\n    return v0\n  b2:\n    v9 int = sub v2, v1\n    v10 int = const 1\n"
         "    v11 int = mul v1, v10\n    v12 int = add v0, v11\n    v13 int = const 0\n"
         "    call rt.fill(v12, v9, v13, v10)\n    jump b1()\n"},
        {"a polling loop with a second store: not a fill",
         "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    jump b1(v1)\n"
         "  b1(v3 int):\n    call rt.limits_poll()\n    v4 bool = lt v3, v2\n    branch v4, b2(), b3()\n"
         "  b2:\n    v5 int = const 0\n    stx v0, v3, v5 *1\n    stx v0, v3, v5 *1\n" + latch,
         ""},
    });
    // The same text through the wrapper that does not allow polls.
    run_cases(fill_on, {{"a polling loop without polls: not a fill", polled, ""}});
    // Nine loops one after another: eight become calls.
    std::string nine = "fn f(v0 int, v1 int) int\n  b0(v0 int, v1 int):\n    v2 int = const 0\n    jump b1(v2)\n";
    // The next free value number; v0 to v2 are the parameters and the zero that starts each loop.
    int64_t v = 3;
    auto blk = [](int64_t b) { return "b" + std::to_string(b); };
    for (int k = 0; k < 9; ++k) {
        // Each loop owns three blocks: header h, body h + 1 and exit h + 2. For k = 0 these are b1
        // to b3, for k = 8 they are b25 to b27.
        int64_t h = 1 + 3 * k;
        // Four values per loop: the counter p, the test c, the constant one o and the stepped
        // counter s. The first loop uses v3 to v6, the last v35 to v38.
        std::string p = "v" + std::to_string(v), c = "v" + std::to_string(v + 1), o = "v" + std::to_string(v + 2),
                    s = "v" + std::to_string(v + 3);
        // Stores v1 at each counter from 0 below v1. The exit block jumps to the next loop's
        // header and passes v2, so that one starts at 0 again.
        nine += "  " + blk(h) + "(" + p + " int):\n    " + c + " bool = lt " + p + ", v1\n    branch " + c + ", " +
                blk(h + 1) + "(), " + blk(h + 2) + "()\n  " + blk(h + 1) + ":\n    stx v0, " + p + ", v1 *8\n    " + o +
                " int = const 1\n    " + s + " int = add " + p + ", " + o + "\n    jump " + blk(h) + "(" + s + ")\n  " +
                blk(h + 2) + ":\n    jump " + blk(h + 3) + "(v2)\n";
        v += 4;
    }
    // The ninth exit jumps to b28 and passes v2 like the others, so b28 must declare a parameter
    // even though nothing reads it. After nine loops its number is 3 + 9 * 4 = 39.
    nine += "  b28(v" + std::to_string(v) + " int):\n    return v0\n";
    auto f = read_func(nine);
    ASSERT_TRUE(f.ok()) << f.error();
    Func g = fill(*f, true);
    // The input contains no calls, so each call counted in the result was put there by fill.
    int64_t calls = 0;
    for (const Block& b : g.blocks)
        for (const Inst& i : b.insts) calls += i.opcode == Opcode::Call ? 1 : 0;
    EXPECT_EQ(calls, 8);
    // Of nine loops, the one beyond the limit of eight has to survive as a loop.
    EXPECT_EQ(find_loops(g).size(), 1u);
    EXPECT_EQ(verify(g), std::vector<std::string>{});
    // With its first flag off the pass must leave even these plain fill loops as they were.
    EXPECT_EQ(func_text(fill(*f, false)), func_text(*f));
}

// The pass reads a list's length and data address before the loop and turns each get and set into
// a bounds check plus a raw load or store. The list must keep its length and storage throughout
// the loop for those two values to stay right.
TEST(LoopPasses, HeaderHoisting) {
    // The checks stay inside the loop at their own sites, so a bad index still fails on the same
    // trip and at the same place. The set at v2 needs no second check, because s3 has already
    // tested v2 against the same length in that trip. The scale is 2, the width of a u16. A call
    // or a second name for the list could change it out of the pass's sight.
    run_cases(hoist, {
        {"a list read in the loop: length and data once before it, a check at the access's site, once per index",
         counted("List[u16]", "    v6 u16 = get v0, v2 !s3\n    set v0, v1, v6 !s4\n    set v0, v2, v6 !s5\n"),
         "fn f(v0 List[u16], v1 int) int\n  b0(v0 List[u16], v1 int):\n    v9 int = const 0\n    v10 int = len v0\n"
         "    v11 int = data v0\n    jump b1(v9)\n  b1(v2 int):\n    v4 bool = lt v2, v1\n    branch v4, b2(), b3()\n"
         "  b2:\n    bounds v2, v10 !s3\n    v6 u16 = ldx v11, v2 *2\n    bounds v1, v10 !s4\n    stx v11, v1, v6 *2\n"
         "    stx v11, v2, v6 *2\n"
         "    v5 int = const 1\n    v3 int = add v2, v5\n    jump b1(v3)\n  b3:\n    return v1\n"},
        {"the list handed to a call stays",
         counted("List[int]", "    v6 int = get v0, v2 !s3\n    v7 int = call g(v0)\n"), ""},
        {"the list passed along an edge stays",
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n    jump b1(v9)\n"
         "  b1(v2 int):\n    v4 bool = lt v2, v1\n    branch v4, b2(), b3()\n  b2:\n    v6 int = get v0, v2 !s3\n"
         "    jump b4(v0)\n  b3:\n    return v1\n  b4(v8 List[int]):\n    v5 int = const 1\n    v3 int = add v2, v5\n"
         "    jump b1(v3)\n",
         ""},
    });
    // A header that polls, then reads xs[v1] for a v1 from outside the loop.
    auto head_get = [](const std::string& before) {
        // The text in before lands between the poll and the header's read. The body reads the same
        // element again at s5, to show whether the header's check covers it, and writes at the
        // counter, whose check can't leave the loop.
        return "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n    jump b1(v9)\n"
               "  b1(v2 int):\n    call rt.limits_poll()\n" +
               before +
               "    v6 int = get v0, v1 !s3\n    v4 bool = lt v2, v6\n    branch v4, b2(), b3()\n  b2:\n"
               "    v7 int = get v0, v1 !s5\n    set v0, v2, v7 !s4\n    v5 int = const 1\n    v3 int = add v2, v5\n"
               "    jump b1(v3)\n  b3:\n    return v1\n";
    };
    // The header runs at least once whenever the loop is entered, so checking v1 ahead of it adds
    // no failure that would not have happened anyway. In the last case order matters: with an
    // empty list and v1 = 0, the read at s6 fails first, and a check moved out of the loop would
    // report s3 instead. There the body's check at s5 stays as well.
    run_cases(hoist, {
        {"the header's check of an index from outside runs once before the loop and covers the body's too",
         head_get(""),
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n    v10 int = len v0\n"
         "    v11 int = data v0\n    bounds v1, v10 !s3\n    jump b1(v9)\n  b1(v2 int):\n    call rt.limits_poll()\n"
         "    v6 int = ldx v11, v1 *8\n    v4 bool = lt v2, v6\n    branch v4, b2(), b3()\n  b2:\n"
         "    v7 int = ldx v11, v1 *8\n    bounds v2, v10 !s4\n    stx v11, v2, v7 *8\n    v5 int = const 1\n"
         "    v3 int = add v2, v5\n    jump b1(v3)\n  b3:\n    return v1\n"},
        {"the length only the moved check reads stays before the loop",
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n    jump b1(v9)\n"
         "  b1(v2 int):\n    v6 int = get v0, v1 !s3\n    v4 bool = lt v2, v6\n    branch v4, b2(), b3()\n  b2:\n"
         "    v5 int = const 1\n    v3 int = add v2, v5\n    jump b1(v3)\n  b3:\n    return v1\n",
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n    v10 int = len v0\n"
         "    v11 int = data v0\n    bounds v1, v10 !s3\n    jump b1(v9)\n  b1(v2 int):\n    v6 int = ldx v11, v1 *8\n"
         "    v4 bool = lt v2, v6\n    branch v4, b2(), b3()\n  b2:\n    v5 int = const 1\n    v3 int = add v2, v5\n"
         "    jump b1(v3)\n  b3:\n    return v1\n"},
        {"a check before it in the header, which may fail first, keeps it in the loop",
         head_get("    v8 int = get v0, v2 !s6\n"),
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n    v10 int = len v0\n"
         "    v11 int = data v0\n    jump b1(v9)\n  b1(v2 int):\n    call rt.limits_poll()\n    bounds v2, v10 !s6\n"
         "    v8 int = ldx v11, v2 *8\n    bounds v1, v10 !s3\n    v6 int = ldx v11, v1 *8\n    v4 bool = lt v2, v6\n"
         "    branch v4, b2(), b3()\n  b2:\n    bounds v1, v10 !s5\n    v7 int = ldx v11, v1 *8\n    bounds v2, v10 !s4\n"
         "    stx v11, v2, v7 *8\n    v5 int = const 1\n    v3 int = add v2, v5\n    jump b1(v3)\n  b3:\n    return v1\n"},
    });
    {
        auto f = read_func(head_get(""));
        ASSERT_TRUE(f.ok()) << f.error();
        Func g = hoist_headers(*f, OptSwitches::parse("checkonce"));
        // With checkonce off, the entry block holds the constant, the length and the data address.
        // A fourth instruction would be the moved bounds check. Jumps are not counted among insts.
        EXPECT_EQ(g.blocks[0].insts.size(), 3u);
    }
    // Four lists that all need their length: three fit the budget of six.
    std::string four = "fn f(v0 List[int], v1 List[int], v2 List[int], v3 List[int], v4 int) int\n"
                       "  b0(v0 List[int], v1 List[int], v2 List[int], v3 List[int], v4 int):\n    jump b1(v4)\n"
                       "  b1(v5 int):\n    v6 bool = lt v5, v4\n    branch v6, b2(), b3()\n  b2:\n"
                       "    v7 int = len v0\n    v8 int = len v1\n    v9 int = len v2\n    v10 int = len v3\n"
                       "    jump b1(v5)\n  b3:\n    return v4\n";
    auto f = read_func(four);
    ASSERT_TRUE(f.ok()) << f.error();
    // Without the lifting of invariant copies, which would take the
    // copies of the three lengths out as well.
    Func g = hoist_headers(*f, OptSwitches::parse("liftpure"));
    // Two values for each of three lists, the length and the data address, use up the budget.
    EXPECT_EQ(g.blocks[0].insts.size(), 6u);
    // The fourth list gets nothing, so its len in the body must be the very same instruction as
    // before.
    EXPECT_EQ(g.blocks[2].insts[3], f->blocks[2].insts[3]);
    EXPECT_EQ(func_text(hoist_headers(*f, OptSwitches::parse("hoist"))), func_text(*f));
}

// A `while i < xs.len()` loop: the header polls and reads the length.
std::string while_len(const std::string& body) {
    // The bound is v8, read anew on each trip; v1 is merely returned or used by a body. A body
    // must end in a newline and can define v6 and v7.
    return "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n    jump b1(v9)\n"
           "  b1(v2 int):\n    call rt.limits_poll()\n    v8 int = len v0\n    v4 bool = lt v2, v8\n"
           "    branch v4, b2(), b3()\n  b2:\n" +
           body + "    v5 int = const 1\n    v3 int = add v2, v5\n    jump b1(v3)\n  b3:\n    return v1\n";
}

// Moves the length read by the loop's own test out of the header, and nothing else: the get and
// set keep their form and their checks.
TEST(LoopPasses, LoopTestLengths) {
    // Writing an element leaves the length as it was, so one read before the loop gives the same
    // bound on each trip. A push makes the list longer, and a bound read once would end the loop
    // too early; a callee might push too.
    run_cases(hoist_test, {
        {"a list only read and written in place: its length is read once before the loop",
         while_len("    v6 int = get v0, v2 !s3\n    set v0, v2, v6 !s4\n"),
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n    v10 int = len v0\n"
         "    jump b1(v9)\n  b1(v2 int):\n    call rt.limits_poll()\n    v4 bool = lt v2, v10\n"
         "    branch v4, b2(), b3()\n  b2:\n    v6 int = get v0, v2 !s3\n    set v0, v2, v6 !s4\n"
         "    v5 int = const 1\n    v3 int = add v2, v5\n    jump b1(v3)\n  b3:\n    return v1\n"},
        {"a list pushed to in the loop keeps its test", while_len("    call rt.list_push(v0, v2)\n"), ""},
        {"a list handed to a call keeps its test", while_len("    v6 int = call g(v0)\n"), ""},
    });
}

TEST(LoopPasses, InvariantLoads) {
    // The load sits in the body, so it runs only if the test passes. Once moved to the entry block
    // it runs even when the loop makes no trip.
    std::string head = "fn f(v0 Point, v1 Point, v2 int) int\n  b0(v0 Point, v1 Point, v2 int):\n    jump b1(v2)\n"
                       "  b1(v3 int):\n    v4 bool = lt v3, v2\n    branch v4, b2(), b3()\n  b2:\n"
                       "    v5 int = load v0 +16\n";
    // v5 goes back as the next counter, which keeps the loaded value in use.
    std::string tail = "    jump b1(v5)\n  b3:\n    return v3\n";
    // Stores are told apart by their offset, not by their base. Writing +24 can't touch the field
    // at +16, but writing +16 through v1 may hit the loaded field, since v0 and v1 can be the same
    // Point. Calls and primitives such as load64 stop the move altogether.
    run_cases(hoist_reads, {
        {"a field no store in the loop writes moves to the preheader",
         head + "    store v1, v3 +24\n" + tail,
         "fn f(v0 Point, v1 Point, v2 int) int\n  b0(v0 Point, v1 Point, v2 int):\n    v5 int = load v0 +16\n"
         "    jump b1(v2)\n  b1(v3 int):\n    v4 bool = lt v3, v2\n    branch v4, b2(), b3()\n  b2:\n"
         "    store v1, v3 +24\n    jump b1(v5)\n  b3:\n    return v3\n"},
        {"a store to that field anywhere keeps it", head + "    store v1, v3 +16\n" + tail, ""},
        {"a call keeps everything", head + "    call rt.list_push(v0, v3)\n" + tail, ""},
        {"a primitive other than the address ones keeps everything", head + "    v6 int = prim load64(v3)\n" + tail,
         ""},
    });
    // Two nested loops: the field read in the inner one ends before the outer one.
    std::string nest = "fn f(v0 Point, v1 int) int\n  b0(v0 Point, v1 int):\n    jump b1(v1)\n"
                       "  b1(v2 int):\n    v3 bool = lt v2, v1\n    branch v3, b2(), b5()\n  b2:\n    jump b3(v2)\n"
                       "  b3(v4 int):\n    v5 bool = lt v4, v1\n    branch v5, b4(), b1(v4)\n";
    // The load leaves both loops and ends in b0, which works because its base v0 is a parameter.
    // In the second case the base v7 is defined in the inner body, and the load can't run before
    // the value it reads from exists.
    run_cases(hoist_reads, {
        {"nested loops", nest + "  b4:\n    v6 int = load v0 +8\n    jump b3(v6)\n  b5:\n    return v2\n",
         "fn f(v0 Point, v1 int) int\n  b0(v0 Point, v1 int):\n    v6 int = load v0 +8\n    jump b1(v1)\n"
         "  b1(v2 int):\n    v3 bool = lt v2, v1\n    branch v3, b2(), b5()\n  b2:\n    jump b3(v2)\n"
         "  b3(v4 int):\n    v5 bool = lt v4, v1\n    branch v5, b4(), b1(v4)\n  b4:\n    jump b3(v6)\n"
         "  b5:\n    return v2\n"},
        {"a read of a copied base stays",
         nest + "  b4:\n    v7 Point = copy v0\n    v6 int = load v7 +8\n    jump b3(v6)\n  b5:\n    return v2\n", ""},
    });
}

// Pushes whose room is already there become raw stores. The length travels as a block parameter
// and is written to the list once, when the loop is left.
TEST(LoopPasses, KeptLengths) {
    // The body of b2 is left open for the pushes. The list comes in as a parameter, so its
    // starting length is unknown and has to be read at run time.
    std::string head = "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n"
                       "    jump b1(v9)\n  b1(v2 int):\n    v4 bool = lt v2, v1\n    branch v4, b2(), b3()\n  b2:\n";
    std::string latch = "    v5 int = const 1\n    v3 int = add v2, v5\n    jump b1(v3)\n  b3:\n    return v1\n";
    // For a list of 4 elements and v1 = 3, three trips of two pushes write elements 4 to 9, and b4
    // stores the length 10. Until then the list itself still shows 4, which is why a get or a call
    // to another function in the loop rules the change out: it could see the old length. The data
    // address is read just once too, so no push may move the elements.
    run_cases(keep, {
        {"two pushes: two stores at the carried length, written back on the way out",
         head + "    call rt.list_push(v0, v2)\n    call rt.list_push(v0, v1)\n" + latch,
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n    v10 int = const 1\n"
         "    v11 int = data v0\n    v12 int = len v0\n    jump b1(v9, v12)\n  b1(v2 int, v13 int):\n"
         "    v4 bool = lt v2, v1\n    branch v4, b2(), b4()\n  b2:\n    stx v11, v13, v2 *8\n"
         "    v14 int = add v13, v10\n    stx v11, v14, v1 *8\n    v15 int = add v14, v10\n    v5 int = const 1\n"
         "    v3 int = add v2, v5\n    jump b1(v3, v15)\n  b3:\n    return v1\n  b4:\n    store v0, v13 +0\n"
         "    jump b3()\n"},
        {"a read of the list in the loop keeps the pushes",
         head + "    call rt.list_push(v0, v2)\n    v6 int = get v0, v2 !s0\n" + latch, ""},
        {"another call keeps the pushes", head + "    call rt.list_push(v0, v2)\n    v6 int = call g(v1)\n" + latch,
         ""},
    });
    // A poll in the loop: kept lengths only with polls, and only for
    // pushes of scalars.
    std::string polled = "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n"
                         "    jump b1(v9)\n  b1(v2 int):\n    call rt.limits_poll()\n    v4 bool = lt v2, v1\n"
                         "    branch v4, b2(), b3()\n  b2:\n    call rt.list_push(v0, v2)\n" + latch;
    // The poll stays in the header and runs while the list still shows its length from before the
    // loop, because the store comes in the exit block b4.
    run_cases(keep_polls, {
        {"a polling loop pushing ints: the length is kept, the poll stays", polled,
         "fn f(v0 List[int], v1 int) int\n  b0(v0 List[int], v1 int):\n    v9 int = const 0\n    v10 int = const 1\n"
         "    v11 int = data v0\n    v12 int = len v0\n    jump b1(v9, v12)\n  b1(v2 int, v13 int):\n"
         "    call rt.limits_poll()\n    v4 bool = lt v2, v1\n    branch v4, b2(), b4()\n  b2:\n"
         "    stx v11, v13, v2 *8\n    v14 int = add v13, v10\n    v5 int = const 1\n    v3 int = add v2, v5\n"
         "    jump b1(v3, v14)\n  b3:\n    return v1\n  b4:\n    store v0, v13 +0\n    jump b3()\n"},
        {"a polling loop pushing strings keeps its pushes",
         "fn f(v0 List[str], v1 int, v6 str) int\n  b0(v0 List[str], v1 int, v6 str):\n    v9 int = const 0\n"
         "    jump b1(v9)\n  b1(v2 int):\n    call rt.limits_poll()\n    v4 bool = lt v2, v1\n"
         "    branch v4, b2(), b3()\n  b2:\n    call rt.list_push(v0, v6)\n" + latch,
         ""},
    });
    // The same loop through the wrapper that passes no permission for polls.
    run_cases(keep, {{"a polling loop without polls keeps its pushes", polled, ""}});
    // A push without the mark is never rewritten.
    auto f = read_func(head + "    call rt.list_push(v0, v2)\n" + latch);
    ASSERT_TRUE(f.ok()) << f.error();
    // Calls the pass directly, since going through keep would set the mark on the push.
    EXPECT_EQ(func_text(keep_lengths(*f)), func_text(*f));
}

// A memory cell that is loaded and stored on each trip is carried in a block parameter instead, as
// long as no other access in the loop can reach the same address.
TEST(LoopPasses, PromotedCells) {
    // Element v1 accumulates element j for j from v1 + 1 below v2.
    auto loop = [](const char* d) {
        // d is how far above v1 the counter starts. With d = 1, v1 = 2 and v2 = 5, element 2
        // gathers elements 3 and 4, and the counter never equals v1.
        return std::string("fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    v3 int = const ") + d +
               "\n    v4 int = add v1, v3\n    jump b1(v4)\n  b1(v5 int):\n    v6 bool = lt v5, v2\n"
               "    branch v6, b2(), b3()\n  b2:\n    v7 float = ldx v0, v1 *8\n    v8 float = ldx v0, v5 *8\n"
               "    v9 float = fadd v7, v8\n    stx v0, v1, v9 *8\n    v10 int = const 1\n    v11 int = add v5, v10\n"
               "    jump b1(v11)\n  b3:\n    return v2\n";
    };
    std::string stores_at_counter = loop("1");
    // The 11 is the length of "stx v0, v1,". After the edit the sum goes to the counter's element,
    // and element v1 is read but not written.
    stores_at_counter.replace(stores_at_counter.find("stx v0, v1,"), 11, "stx v0, v5,");
    // In the first result b4 repeats the loop's test before b5 loads the cell, so a loop that
    // makes no trip neither loads nor stores it. The carried sum v14 is written back in b6 on the
    // way out. With a start of v1 + 0 the first trip reads element v1 through the counter as well,
    // so the two addresses are no longer known to differ.
    run_cases(promote_on, {
        {"loaded once when the loop runs, carried, stored once", loop("1"),
         "fn f(v0 int, v1 int, v2 int) int\n  b0(v0 int, v1 int, v2 int):\n    v3 int = const 1\n"
         "    v4 int = add v1, v3\n    jump b4()\n  b1(v5 int, v14 float):\n    v6 bool = lt v5, v2\n"
         "    branch v6, b2(), b6()\n  b2:\n    v8 float = ldx v0, v5 *8\n    v9 float = fadd v14, v8\n"
         "    v10 int = const 1\n    v11 int = add v5, v10\n    jump b1(v11, v9)\n  b3:\n    return v2\n"
         "  b4:\n    v12 bool = lt v4, v2\n    branch v12, b5(), b3()\n  b5:\n    v13 float = ldx v0, v1 *8\n"
         "    jump b1(v4, v13)\n  b6:\n    stx v0, v1, v14 *8\n    jump b3()\n"},
        {"j from the cell itself may meet it", loop("0"), ""},
        {"a cell only read, the store going to the counter's element: nothing changes", stores_at_counter, ""},
    });
}
