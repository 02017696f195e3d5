// Scalar replacement of records that a function builds and only reads.
#include <string>

#include "mir/opt/passes.hpp"
#include "opt_cases.hpp"

namespace sroa_cases {

using namespace zyl::mir;
using opt_test::run_cases;

namespace {

// Runs hand-written MIR functions through the record pass and compares the resulting text. This
// wrapper gives `sroa_in` the plain `void(Func&)` shape in which the cases hand it to `run_cases`.
// Inputs and expected results grow from the same `HEAD` text, so value numbers must agree between
// the two.
void sroa(Func& f) { sroa_in(f); }

// Leaves `b0` open, so each case goes on from `v4` and must close the block itself. Expected texts
// begin with it too: `v2` and `v3` stay in the result even when no call uses them any more.
const char* const HEAD =
    "fn f(v0 int, v1 bool) int\n  b0(v0 int, v1 bool):\n    v2 int = const 16\n    v3 int = const 4\n";

// A record of two words built from v0 and 5; `rest` reads or passes it.
std::string built(const std::string& rest) {
    // `v4` is the record and `v5` the 5, so `rest` numbers its own values from `v6`. With the two
    // loads, `v6` becomes `v0` and `v7` becomes `v5`, which turns `add v6, v7` into `add v0, v5`.
    return std::string(HEAD) +
           "    v4 Point = call rt.obj_new(v2, v3)\n    store v4, v0 +0\n    v5 int = const 5\n"
           "    store v4, v5 +8\n" +
           rest;
}

}  // namespace

TEST(Sroa, RecordsBecomeValues) {
    // In the join case `b1` passes `(v0, v0)` and `b2` passes `(v6, v0)`, the words at +0 and +8.
    // The record parameter `v7` gives way to `v11` and `v12`, numbered after the highest value in
    // use, `v10`.
    run_cases(sroa, {
        {"built and read in one block",
         built("    v6 int = load v4 +0\n    v7 int = load v4 +8\n    v8 int = add v6, v7 !s0\n    return v8\n"),
         std::string(HEAD) + "    v5 int = const 5\n    v8 int = add v0, v5 !s0\n    return v8\n"},
        {"passed to a call it escapes",
         built("    v6 int = call g(v4)\n    return v6\n"), ""},
        {"a load before the store of its slot keeps it",
         std::string(HEAD) + "    v4 Point = call rt.obj_new(v2, v3)\n    v6 int = load v4 +0\n"
                             "    store v4, v0 +0\n    store v4, v0 +8\n    return v6\n",
         ""},
        {"a slot never stored keeps it",
         std::string(HEAD) + "    v4 Point = call rt.obj_new(v2, v3)\n    store v4, v0 +0\n"
                             "    v6 int = load v4 +0\n    return v6\n",
         ""},
        {"a record kind other than 4 is left",
         "fn f(v0 int, v1 bool) int\n  b0(v0 int, v1 bool):\n    v2 int = const 8\n    v3 int = const 5\n"
         "    v4 Point = call rt.obj_new(v2, v3)\n    store v4, v0 +0\n    v6 int = load v4 +0\n    return v6\n",
         ""},
        {"two records meeting at a join become one parameter per word",
         std::string(HEAD) +
             "    branch v1, b1(), b2()\n  b1:\n    v4 Point = call rt.obj_new(v2, v3)\n    store v4, v0 +0\n"
             "    store v4, v0 +8\n    jump b3(v4)\n  b2:\n    v5 Point = call rt.obj_new(v2, v3)\n"
             "    v6 int = const 1\n    store v5, v6 +0\n    store v5, v0 +8\n    jump b3(v5)\n"
             "  b3(v7 Point):\n    v8 int = load v7 +0\n    v9 int = load v7 +8\n    v10 int = add v8, v9 !s0\n"
             "    return v10\n",
         std::string(HEAD) +
             "    branch v1, b1(), b2()\n  b1:\n    jump b3(v0, v0)\n  b2:\n    v6 int = const 1\n"
             "    jump b3(v6, v0)\n  b3(v11 int, v12 int):\n    v10 int = add v11, v12 !s0\n    return v10\n"},
    });
}

}  // namespace sroa_cases
