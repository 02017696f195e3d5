// Four-lane code split into pairs of two-lane instructions.
#include "mir/opt/vector/vec.hpp"
#include "opt_cases.hpp"

using namespace zyl::mir;
using opt_test::run_cases;

namespace {

// split_vec4 hands back the rewritten function as its result, so it is assigned over f to let the
// case find it in the function it passed in.
void split(Func& f) { f = split_vec4(f); }

}  // namespace

// The low half of a four-lane value keeps the old number and the high half gets a fresh one: v3 in
// the second case becomes v3 and v11. A splat has equal lanes, so one two-lane v4 serves both
// halves and is stored twice. Values that already have two lanes, such as v6, pass through as they
// are. vsign has to yield a single integer, so the halves are first merged with vor. The vend goes
// once the four-lane code is gone, but stays where there was none to split.
TEST(SplitVec4, FourLaneCodeBecomesPairs) {
    // The high half lies two 8-byte floats further on. With scale 1 the index counts bytes, so 16
    // is added to it once at the top of the block and shared by the accesses there; with scale 8
    // the offset grows by 2 instead, as in +1 becoming +3. In the case where b1 stores a value b2
    // defines, b2 gets the lower fresh numbers, v3 to v5, so the high half v5 is known before b1
    // needs it. Edge arguments must follow the order of the widened parameters: b1(v3, v5)
    // receives v2, v8 on entry and v4, v9 from the loop.
    run_cases(split, {
        {"without a four-lane value nothing changes, not even a vend",
         "fn f(v0 int, v1 float) int\n  b0(v0 int, v1 float):\n    v2 float2 = vsplat v1\n"
         "    vstx v0, v0, v2 *1\n    v3 int = vsign v2\n    vend \n    return v3\n",
         ""},
        {"loads, an operation on a splat, stores and the sign in one block",
         "fn f(v0 int, v1 int, v2 float) int\n  b0(v0 int, v1 int, v2 float):\n"
         "    v3 float4 = vldx v0, v1 *1\n    v4 float4 = vsplat v2\n    v5 float4 = vfmul v3, v4\n"
         "    v6 float2 = vsplat v2\n    v7 float = vlane v6 +1\n    vstx v0, v1, v5 *1\n"
         "    vstx v0, v1, v4 *1\n    v8 int = vsign v5\n    vend \n    return v8\n",
         "fn f(v0 int, v1 int, v2 float) int\n  b0(v0 int, v1 int, v2 float):\n"
         "    v9 int = const 16\n    v10 int = add v1, v9\n"
         "    v3 float2 = vldx v0, v1 *1\n    v11 float2 = vldx v0, v10 *1\n    v4 float2 = vsplat v2\n"
         "    v5 float2 = vfmul v3, v4\n    v12 float2 = vfmul v11, v4\n"
         "    v6 float2 = vsplat v2\n    v7 float = vlane v6 +1\n"
         "    vstx v0, v1, v5 *1\n    vstx v0, v10, v12 *1\n    vstx v0, v1, v4 *1\n    vstx v0, v10, v4 *1\n"
         "    v13 float2 = vor v5, v12\n    v8 int = vsign v13\n    return v8\n"},
        {"each block computes its own high index; element indexes move their offset",
         "fn f(v0 int, v1 int) unit\n  b0(v0 int, v1 int):\n    v2 float4 = vldx v0, v1 *1\n"
         "    jump b1()\n  b1:\n    v3 float4 = vldx v0, v1 *1\n    v4 float4 = vldx v0, v1 *8 +1\n"
         "    v5 float4 = viadd v3, v4\n    vstx v0, v1, v5 *8\n    v6 float4 = visub v5, v2\n"
         "    vstx v0, v1, v6 *1\n    jump b2()\n  b2:\n    vend \n    return\n",
         "fn f(v0 int, v1 int) unit\n  b0(v0 int, v1 int):\n    v7 int = const 16\n    v8 int = add v1, v7\n"
         "    v2 float2 = vldx v0, v1 *1\n    v9 float2 = vldx v0, v8 *1\n"
         "    jump b1()\n  b1:\n    v10 int = const 16\n    v11 int = add v1, v10\n"
         "    v3 float2 = vldx v0, v1 *1\n    v12 float2 = vldx v0, v11 *1\n"
         "    v4 float2 = vldx v0, v1 *8 +1\n    v13 float2 = vldx v0, v1 *8 +3\n"
         "    v5 float2 = viadd v3, v4\n    v14 float2 = viadd v12, v13\n"
         "    vstx v0, v1, v5 *8\n    vstx v0, v1, v14 *8 +2\n"
         "    v6 float2 = visub v5, v2\n    v15 float2 = visub v14, v9\n"
         "    vstx v0, v1, v6 *1\n    vstx v0, v11, v15 *1\n    jump b2()\n  b2:\n    return\n"},
        {"a value defined in a later-numbered block than its use still has its high half there",
         "fn f(v0 int, v1 int) unit\n  b0(v0 int, v1 int):\n    jump b2()\n  b1:\n    vstx v0, v1, v2 *1\n"
         "    return\n  b2:\n    v2 float4 = vldx v0, v1 *1\n    jump b1()\n",
         "fn f(v0 int, v1 int) unit\n  b0(v0 int, v1 int):\n    jump b2()\n  b1:\n    v6 int = const 16\n"
         "    v7 int = add v1, v6\n    vstx v0, v1, v2 *1\n    vstx v0, v7, v5 *1\n    return\n"
         "  b2:\n    v3 int = const 16\n    v4 int = add v1, v3\n    v2 float2 = vldx v0, v1 *1\n"
         "    v5 float2 = vldx v0, v4 *1\n    jump b1()\n"},
        {"a four-lane block parameter becomes a pair, and each edge passes both halves",
         "fn f(v0 int, v1 int) unit\n  b0(v0 int, v1 int):\n    v2 float4 = vldx v0, v1 *1\n"
         "    jump b1(v2)\n  b1(v3 float4):\n    v4 float4 = vfadd v3, v3\n    branch v1, b1(v4), b2()\n"
         "  b2:\n    return\n",
         "fn f(v0 int, v1 int) unit\n  b0(v0 int, v1 int):\n    v6 int = const 16\n    v7 int = add v1, v6\n"
         "    v2 float2 = vldx v0, v1 *1\n    v8 float2 = vldx v0, v7 *1\n    jump b1(v2, v8)\n"
         "  b1(v3 float2, v5 float2):\n    v4 float2 = vfadd v3, v3\n    v9 float2 = vfadd v5, v5\n"
         "    branch v1, b1(v4, v9), b2()\n  b2:\n    return\n"},
    });
}
