// Methods of int receivers; calls through function values and returned
// lists in runtime code.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace lower_test {
namespace {

// A source that fails to lower gives its problem list here, so a failed comparison shows the
// refusal instead of an empty text.
std::string f_of(const std::string& src) { return fns(lower({source(src)}), {"f"}); }

// The operator and the method spelling must both reach the same instruction, as `a & b` and
// `a.bit_and(b)` do. Only the opcode and its operands are searched for, so the result's number and
// the lines around it may change freely.
TEST(LowerIntMethods, BitOperationsBecomeOneInstruction) {
    const struct {
        const char* expr;
        const char* inst;
    } cases[] = {
        {"a & b", "band v0:a, v1:b"}, {"a | b", "bor v0:a, v1:b"},   {"a ^ b", "bxor v0:a, v1:b"},
        {"a << b", "shl v0:a, v1:b"}, {"a >> b", "shr v0:a, v1:b"},  {"a.bit_and(b)", "band v0:a, v1:b"},
    };
    for (const auto& c : cases) {
        std::string text = f_of(std::string("fn f(a int, b int) int\n    return ") + c.expr + "\n");
        EXPECT_NE(text.find(c.inst), std::string::npos) << c.expr << "\n" << text;
    }
    EXPECT_NE(f_of("fn f(a int) int\n    return ~a\n").find("bnot v0:a"), std::string::npos);
}

TEST(LowerIntMethods, MinGivesTheReceiverOnATie) {
    // The receiver reaches the join on the true edge of `le`; the argument
    // comes through the other block.
    EXPECT_EQ(f_of("fn f(a int, b int) int\n    return a.min(b)\n"),
              "fn f(v0:a int, v1:b int) int\n"
              "  b0(v0:a int, v1:b int):\n"
              "    v2 bool = le v0:a, v1:b\n"
              "    branch v2, b1(v0:a), b2()\n"
              "  b1(v3 int):\n"
              "    return v3\n"
              "  b2:\n"
              "    jump b1(v1:b)");
    // `ge` is true on a tie as well: with a = b = 4 it holds, where a strict comparison would
    // fail.
    EXPECT_NE(f_of("fn f(a int, b int) int\n    return a.max(b)\n").find("ge v0:a, v1:b"), std::string::npos);
}

// Column 14 is the start of the method name, after four spaces, `return ` and `a.`. A known method
// with the wrong number of arguments gets the same wording as an unknown one.
TEST(LowerIntMethods, UnknownMethodsAreRefusedByName) {
    EXPECT_EQ(problems_of("fn f(a int) int\n    return a.frobnicate()\n"),
              "main.zyl:2:14 native.subset.1 not in the native subset yet: `.frobnicate()` on `int`");
    EXPECT_EQ(problems_of("fn f(a int) int\n    return a.min(1, 2)\n"),
              "main.zyl:2:14 native.subset.1 not in the native subset yet: `.min()` on `int`");
}

// `icall` must take the parameter v0 itself as its target. A load placed in between would give the
// target another number and fail the search.
TEST(LowerFnValues, RuntimeCodeCallsABareCodeAddress) {
    const char* rt =
        "fn init()\n    call_with(0, 5)\n"
        "fn call_with(f fn(int), arg int)\n    f(arg)\n";
    std::string text = fns(lower({source("fn main()\n    return\n")}, rt), {"rt.call_with"});
    EXPECT_NE(text.find("icall v0:f, v1:arg"), std::string::npos) << text;
    // The same runtime with one argument too many: `fn(int)` takes one, the call passes two, and
    // the lowering has to refuse it.
    const char* wrong = "fn init()\n    call_with(0, 5)\n"
                        "fn call_with(f fn(int), arg int)\n    f(arg, arg)\n";
    auto r = lower({source("fn main()\n    return\n")}, wrong);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(problems(r.error()).find("calling a `fn` value with 2 arguments instead of 1"), std::string::npos)
        << problems(r.error());
}

TEST(LowerRuntime, AReturnedListIsNotCopied) {
    // A copy on return would make the runtime's own list copy call itself.
    const char* rt =
        "fn init()\n    list_copy(list_new(), 8)\n"
        "fn list_new() List[int]\n    return List[int]()\n"
        "fn list_copy(l List[int], w int) List[int]\n    r := list_new()\n    r\n";
    std::string text = fns(lower({source("fn main()\n    return\n")}, rt), {"rt.list_copy"});
    EXPECT_EQ(text.find("call rt.list_copy("), std::string::npos) << text;
    // This also guards the check before it: had the function been missing or refused, the text
    // would hold no self-call either and that check would pass for nothing.
    EXPECT_NE(text.find("call rt.list_new("), std::string::npos) << text;
}

}  // namespace
}  // namespace lower_test
