// Superword packing of adjacent float stores and what feeds them.
#include <string>

#include "mir/opt/later.hpp"
#include "opt_cases.hpp"

using namespace zyl::mir;
using opt_test::run_cases;

namespace {

// Runs slp_pairs on the caller's function by reference and returns nothing, so a case sees the
// packing only through what has changed in f itself.
void slp(Func& f) { slp_pairs(f); }

// a, b and c are list data addresses, i an index, t and u scalars.
const char* const HEAD =
    "fn f(v0:a int, v1:b int, v2:c int, v3:i int, v4:t float, v5:u float) unit\n"
    "  b0(v0:a int, v1:b int, v2:c int, v3:i int, v4:t float, v5:u float):\n";

// Puts the shared signature and the opening of b0 in front of a body. HEAD already takes v0 to v5,
// so a body numbers its own values from v6 and has to bring its own terminator, here a plain
// return. Expected texts go through it too, and the values packing creates there are numbered
// after the highest one in the input: a body ending at v11 gets its first vector as v12.
std::string fn(const std::string& body) { return HEAD + body; }

// Defines v6 to v9 as a[i], a[i + 1], b[i] and b[i + 1], so a body that starts with it goes on at
// v10. The offset after the scale counts elements, which makes +1 the neighbouring float. Callers
// wrap it in std::string because two C string pointers cannot be joined with +.
const char* const LOADS =
    "    v6 float = ldx v0:a, v3:i *8\n    v7 float = ldx v0:a, v3:i *8 +1\n"
    "    v8 float = ldx v1:b, v3:i *8\n    v9 float = ldx v1:b, v3:i *8 +1\n";

}  // namespace

// Packing starts from two float stores to the same list and index whose offsets differ by one,
// then follows the stored values back through matching operations to their loads. Lanes go by
// offset and not by statement order, so swapping the two stores gives the same result. In the
// first case v6 and v7 become v12, v8 and v9 become v13, the sums v10 and v11 become v14, and one
// vstx at the lower offset replaces both stores.
TEST(Slp, PacksAdjacentFloatStores) {
    // An operand that is the same scalar in both lanes costs one vsplat, while t in one lane and u
    // in the other need a gather. A scalar still read after packing keeps its number through
    // vlane, so the later fneg v6 stands as written. In the interleaved case, pairing would carry
    // the store to c[i] past the loads of a[i + 1] and b[i + 1], which is wrong if c is the same
    // list as either. For the horizontal add, v6 * v8 + v7 * v9 reuses the packed loads v15 and
    // v16, and v14 keeps its number.
    run_cases(slp, {
        {"c[i] = a[i] + b[i] for i and i + 1, loads first",
         fn(std::string(LOADS) + "    v10 float = fadd v6, v8\n    v11 float = fadd v7, v9\n"
                                 "    stx v2:c, v3:i, v10 *8\n    stx v2:c, v3:i, v11 *8 +1\n    return\n"),
         fn("    v12 float2 = vldx v0:a, v3:i *8\n    v13 float2 = vldx v1:b, v3:i *8\n"
            "    v14 float2 = vfadd v12, v13\n    vstx v2:c, v3:i, v14 *8\n    return\n")},
        {"the same with the stores in the other order",
         fn(std::string(LOADS) + "    v10 float = fadd v6, v8\n    v11 float = fadd v7, v9\n"
                                 "    stx v2:c, v3:i, v11 *8 +1\n    stx v2:c, v3:i, v10 *8\n    return\n"),
         fn("    v12 float2 = vldx v0:a, v3:i *8\n    v13 float2 = vldx v1:b, v3:i *8\n"
            "    v14 float2 = vfadd v12, v13\n    vstx v2:c, v3:i, v14 *8\n    return\n")},
        {"a scalar factor becomes a splat placed before the product",
         fn("    v6 float = ldx v0:a, v3:i *8\n    v7 float = ldx v0:a, v3:i *8 +1\n"
            "    v8 float = fmul v6, v4:t\n    v9 float = fmul v7, v4:t\n"
            "    stx v2:c, v3:i, v8 *8\n    stx v2:c, v3:i, v9 *8 +1\n    return\n"),
         fn("    v10 float2 = vldx v0:a, v3:i *8\n    v11 float2 = vsplat v4:t\n"
            "    v12 float2 = vfmul v10, v11\n    vstx v2:c, v3:i, v12 *8\n    return\n")},
        {"a gather of two scalars saves too little",
         fn("    v6 float = ldx v0:a, v3:i *8\n    v7 float = ldx v0:a, v3:i *8 +1\n"
            "    v8 float = fmul v6, v4:t\n    v9 float = fmul v7, v5:u\n"
            "    stx v2:c, v3:i, v8 *8\n    stx v2:c, v3:i, v9 *8 +1\n    return\n"),
         ""},
        {"a loaded lane read later is taken back out of the vector",
         fn(std::string(LOADS) + "    v10 float = fadd v6, v8\n    v11 float = fadd v7, v9\n"
                                 "    stx v2:c, v3:i, v10 *8\n    stx v2:c, v3:i, v11 *8 +1\n"
                                 "    v12 float = fneg v6\n    stx v2:c, v3:i, v12 *8 +5\n    return\n"),
         fn("    v13 float2 = vldx v0:a, v3:i *8\n    v6 float = vlane v13\n    v14 float2 = vldx v1:b, v3:i *8\n"
            "    v15 float2 = vfadd v13, v14\n    vstx v2:c, v3:i, v15 *8\n"
            "    v12 float = fneg v6\n    stx v2:c, v3:i, v12 *8 +5\n    return\n")},
        {"interleaved statements would move a store past loads of the same list",
         fn("    v6 float = ldx v0:a, v3:i *8\n    v8 float = ldx v1:b, v3:i *8\n    v10 float = fadd v6, v8\n"
            "    stx v2:c, v3:i, v10 *8\n    v7 float = ldx v0:a, v3:i *8 +1\n    v9 float = ldx v1:b, v3:i *8 +1\n"
            "    v11 float = fadd v7, v9\n    stx v2:c, v3:i, v11 *8 +1\n    return\n"),
         ""},
        {"a call between the loads and their use",
         fn(std::string(LOADS) + "    call g()\n    v10 float = fadd v6, v8\n    v11 float = fadd v7, v9\n"
                                 "    stx v2:c, v3:i, v10 *8\n    stx v2:c, v3:i, v11 *8 +1\n    return\n"),
         ""},
        {"offsets 0 and 2 do not pair",
         fn(std::string(LOADS) + "    v10 float = fadd v6, v8\n    v11 float = fadd v7, v9\n"
                                 "    stx v2:c, v3:i, v10 *8\n    stx v2:c, v3:i, v11 *8 +2\n    return\n"),
         ""},
        {"crossed loads do not pair",
         fn(std::string(LOADS) + "    v10 float = fadd v7, v9\n    v11 float = fadd v6, v8\n"
                                 "    stx v2:c, v3:i, v10 *8\n    stx v2:c, v3:i, v11 *8 +1\n    return\n"),
         ""},
        {"a sum of two products over packed loads is one horizontal add",
         fn(std::string(LOADS) + "    v10 float = fadd v6, v8\n    v11 float = fadd v7, v9\n"
                                 "    stx v2:c, v3:i, v10 *8\n    stx v2:c, v3:i, v11 *8 +1\n"
                                 "    v12 float = fmul v6, v8\n    v13 float = fmul v7, v9\n"
                                 "    v14 float = fadd v12, v13\n    stx v2:c, v3:i, v14 *8 +4\n    return\n"),
         fn("    v15 float2 = vldx v0:a, v3:i *8\n    v16 float2 = vldx v1:b, v3:i *8\n"
            "    v17 float2 = vfadd v15, v16\n    vstx v2:c, v3:i, v17 *8\n"
            "    v18 float2 = vfmul v15, v16\n    v14 float = vhadd v18\n    stx v2:c, v3:i, v14 *8 +4\n    return\n")},
        // No sum is formed, and the four lanes the scalar products then need
        // cost more than the pair saves.
        {"a product with another use keeps the sum scalar",
         fn(std::string(LOADS) + "    v10 float = fadd v6, v8\n    v11 float = fadd v7, v9\n"
                                 "    stx v2:c, v3:i, v10 *8\n    stx v2:c, v3:i, v11 *8 +1\n"
                                 "    v12 float = fmul v6, v8\n    v13 float = fmul v7, v9\n"
                                 "    v14 float = fadd v12, v13\n    stx v2:c, v3:i, v14 *8 +4\n"
                                 "    stx v2:c, v3:i, v12 *8 +6\n    return\n"),
         ""},
        {"integer stores never seed",
         fn("    v6 int = ldx v0:a, v3:i *8\n    v7 int = ldx v0:a, v3:i *8 +1\n"
            "    stx v2:c, v3:i, v6 *8\n    stx v2:c, v3:i, v7 *8 +1\n    return\n"),
         ""},
    });
}
