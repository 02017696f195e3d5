// Errors, optionals and nested functions: the failure test after a call,
// what `?` emits on each path, the refusals of `?` and `else`, error type
// tags, and nested functions that must not leave a dangling address.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"

namespace lower_test {
namespace errors_cases {

// Scans `m.funcs` for an exact name and returns a pointer into the module, so the module must
// outlive it. An unknown name gives nullptr, which the callers test before they read the function.
const mir::Func* find_fn(const mir::Module& m, const std::string& name) {
    for (const auto& f : m.funcs)
        if (f.name == name) return &f;
    return nullptr;
}

// The callees of a function's calls, in block order.
std::vector<std::string> callees(const mir::Func& f) {
    std::vector<std::string> out;
    // Block order is the order in which blocks are stored, not a path of execution, so two
    // neighbours in the result may belong to different branches. Opcodes other than `Call`, such
    // as `Fnaddr`, are left out, and repeated callees stay in.
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts)
            if (i.opcode == mir::Opcode::Call) out.push_back(i.name);
    return out;
}

// Compares whole names, so a call of `rt.failed_st` doesn't count as one of `rt.failed`.
bool calls(const mir::Func& f, const std::string& name) {
    for (const auto& c : callees(f))
        if (c == name) return true;
    return false;
}

const char* BOOM = "error struct Boom \"boom\"\n    code int\n";

TEST(LowerErrors, TagHash) {
    struct Case {
        const char* name;
        int64_t tag;
    };
    // The expected tags agree with a base 31 polynomial over the character codes: `abc` is 97 *
    // 961 + 98 * 31 + 99 = 96354. `Aa` (65 * 31 + 97) and `BB` (66 * 31 + 66) both give 2112, a
    // real collision that the refusal tests use again. The empty name gives 1, not 0.
    const Case cases[] = {{"abc", 96354}, {"", 1}, {"Aa", 2112}, {"BB", 2112}};
    for (const auto& c : cases)
        EXPECT_EQ(mir::err_tag_hash(c.name), c.tag) << c.name;
    // Every tag stays below 2^31 - 1, also for long names.
    std::string longer(200, 'z');
    // 200 characters in base 31 are far beyond 64 bits, so the range holds only if the hash is
    // reduced along the way.
    int64_t t = mir::err_tag_hash(longer);
    EXPECT_GE(t, 1);
    EXPECT_LT(t, 2147483647);
}

TEST(LowerErrors, WhatEachFailurePathCalls) {
    // Which runtime entries a function's code reaches, by the construct; a
    // raise stores its tag after setting the error, since rt.err_set clears it.
    struct Case {
        const char* body;
        const char* fn;
        // Must appear in this order, but other calls may stand between them.
        std::vector<std::string> in_order;
        // Must not be called anywhere in the function, on any path.
        std::vector<std::string> absent;
    };
    // The rows come in contrasts. `g(n)?` tests for failure and adds a trace, while returning
    // `g(n)` as the result passes the error on with neither. `?` on an absent optional sets an
    // error in a function that can fail, but none in one that returns an optional. `else` without
    // a name clears the error, while `else e` takes its value instead.
    const Case cases[] = {
        {"fn g(n int) int ! Boom\n    if n > 0\n        return Boom(code: n)\n    n\n", "g",
         {"rt.err_set", "rt.err_value", "rt.err_tag"},
         {"rt.err_trace"}},
        {"fn g(n int) int ! Boom\n    n\nfn h(n int) int ! Boom\n    v := g(n)?\n    v + 1\n", "h",
         {"g", "rt.multi_on", "rt.failed", "rt.failed_st", "rt.err_trace"},
         {"rt.err_set"}},
        {"fn g(n int) int ! Boom\n    n\nfn h(n int) int ! Boom\n    g(n)\n", "h", {"g"}, {"rt.err_trace", "rt.multi_on"}},
        {"fn g(o int?) int ! Boom\n    v := o?\n    v\n", "g", {"rt.err_set", "rt.err_tag", "rt.unbox"},
         {"rt.err_value"}},
        {"fn g(o int?) int?\n    v := o?\n    v\n", "g", {"rt.unbox", "rt.box"}, {"rt.err_set"}},
        {"fn g(n int) int ! Boom\n    n\nfn h() int\n    g(1) else 0\n", "h", {"g", "rt.err_clear"},
         {"rt.err_take_value"}},
        {"fn g(n int) int ! Boom\n    n\nfn h() int\n    v := g(1) else e\n        e.code\n    v\n", "h",
         {"g", "rt.err_take_value"},
         {"rt.err_clear"}},
    };
    for (const auto& c : cases) {
        auto r = lower({source(std::string(BOOM) + c.body)});
        // An ASSERT leaves the whole test, so later rows don't run after a failure here. It has to
        // stop, as the next line dereferences the result.
        ASSERT_TRUE(r.ok()) << c.body << problems(r.error());
        const mir::Func* f = find_fn(*r, c.fn);
        ASSERT_NE(f, nullptr) << c.body;
        auto got = callees(*f);
        // `at` is kept from one wanted name to the next, which is what enforces the order. A
        // missing name runs it to the end, so the names after it are reported as lacking too.
        size_t at = 0;
        for (const auto& want : c.in_order) {
            while (at < got.size() && got[at] != want)
                at++;
            EXPECT_LT(at, got.size()) << c.body << " lacks " << want << " in order";
        }
        for (const auto& no : c.absent)
            EXPECT_FALSE(calls(*f, no)) << c.body << " calls " << no;
    }
}

TEST(LowerErrors, Refusals) {
    struct Case {
        const char* src;
        // The complete problem text, so a second, follow-on problem would fail the row as well.
        const char* problems;
    };
    const Case cases[] = {
        {"fn g(n int) int ! Boom\n    n\nfn f() int\n    g(1)?\n",
         "main.zyl:6:9 native.subset.1 `?` in a function that can't fail"},
        {"fn f(o int?) int\n    o?\n",
         "main.zyl:4:6 native.subset.1 `?` on an optional in a function that returns neither an optional nor an "
         "error"},
        {"fn f(n int) int\n    n else 0\n",
         "main.zyl:4:5 native.subset.1 `else` on a `int`, which is neither optional nor can fail"},
        {"fn f(o int?) int\n    v := o else e\n        0\n    v\n",
         "main.zyl:4:17 native.subset.1 an absent value has no error to bind"},
        {"fn g(n int) int ! Boom\n    n\nfn f() int\n    v := g(1) else\n        print(1)\n    v\n",
         "main.zyl:6:15 native.subset.1 this `else` block needs a value"},
        {"fn f() int\n    return Boom(code: 1)\n",
         "main.zyl:4:5 native.subset.1 returning an error from a function that can't fail"},
        {"fn f()\n    g := |x| x + 1\n",
         "main.zyl:4:11 native.subset.1 not in the native subset yet: a function literal whose parameter types "
         "aren't known here"},
        // A second owner of a unique value would drop it twice.
        {"unique struct Res\n    n int\nfn f(r Res) Res\n    r\n",
         "main.zyl:6:5 native.subset.1 `r` is only borrowed here, so its unique value can't be returned; take it with "
         "`move`"},
        {"unique struct Res\n    n int\nunique struct Two\n    a Res\nfn f() Res\n    t := Two(a: Res(n: 1))\n"
         "    return t.a\n",
         "main.zyl:9:14 native.subset.1 a unique value inside `t` can't be returned: `t` still owns it"},
        {"error struct ErrAa \"a\"\n    n int\nerror struct ErrBB \"b\"\n    n int\nfn f()\n    print(1)\n",
         "main.zyl:5:14 native.tag.1 error types `ErrAa` and `ErrBB` have the same type tag, so a handler could not "
         "tell them apart; rename one"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(problems_of(std::string(BOOM) + c.src), c.problems) << c.src;
}

TEST(LowerErrors, UnionMatchRefusals) {
    const std::string head = std::string(BOOM) +
                             "error struct Other \"other\"\n    n int\n"
                             "fn g(n int) int ! Boom | Other\n    n\n";
    struct Case {
        // Inserted as it is, so it must bring its own newline and twelve spaces of indent; that
        // indent is why the problems are at column 13.
        const char* arm;
        const char* problems;
    };
    const Case cases[] = {
        {"            Nope => 0\n",
         "main.zyl:10:13 native.subset.1 `Nope` is not an error type of this union (err.match.1)"},
        {"            Boom(c) => 0\n",
         "main.zyl:10:13 native.subset.1 the member pattern `Boom` takes no fields; in its arm the value is a "
         "`Boom` (err.match.2)"},
        {"            1 => 0\n",
         "main.zyl:10:13 native.subset.1 a `match` on an error union takes its member types and their variants "
         "(err.match.1)"},
        {"            Boom.Big => 0\n",
         "main.zyl:10:13 native.subset.1 `Boom` is not an error enum, so it has no variant `Big` (err.match.1)"},
        {"            Nope.Big => 0\n",
         "main.zyl:10:13 native.subset.1 `Nope` is not an error type of this union (err.match.1)"},
    };
    for (const auto& c : cases) {
        std::string src = head + "fn f() int\n    v := g(1) else e\n        return match e\n" + c.arm +
                          "            _ => 1\n    v\n";
        EXPECT_EQ(problems_of(src), c.problems) << c.arm;
    }
}

TEST(LowerErrors, NestedFunctionsLeaveNoDanglingAddress) {
    // A literal whose body is refused is a problem of the program: no
    // module comes out in which something would call the missing function.
    EXPECT_EQ(problems_of("fn f()\n    g := |x int| 0..x\n    print(g(1))\n"),
              "main.zyl:2:19 native.subset.1 not in the native subset yet: a range outside `for`");
    // The same for a named nested function. The one expected problem points at the `..`, column 10
    // after eight spaces and the `0`; the enclosing `f` adds no second problem about `g`.
    EXPECT_EQ(problems_of("fn f()\n    fn g(x int) int\n        0..x\n    print(g(1))\n"),
              "main.zyl:3:10 native.subset.1 not in the native subset yet: a range outside `for`");
    // Every function address of a lowered module names a function of it.
    auto r = lower({source("fn inc(x int) int\n    x + 1\n"
                           "fn f(k int) int\n"
                           "    add := |x int| x + k\n"
                           "    fn twice(x int) int\n        add(add(x))\n"
                           "    h := inc\n"
                           "    twice(h(1))\n")},
                   "fn fnlit_new(n int) int\n    n\n");
    ASSERT_TRUE(r.ok()) << problems(r.error());
    int64_t addrs = 0;
    for (const auto& f : r->funcs)
        for (const auto& b : f.blocks)
            for (const auto& i : b.insts)
                if (i.opcode == mir::Opcode::Fnaddr) {
                    addrs++;
                    EXPECT_NE(find_fn(*r, i.name), nullptr) << i.name;
                }
    // Without this count the loop would also pass on a module with no function address at all.
    // Three fits one address each for the literal in `add`, the nested `twice`, and `inc` used as
    // a value.
    EXPECT_EQ(addrs, 3);
    EXPECT_NE(find_fn(*r, "fnlit#0"), nullptr);
    EXPECT_NE(find_fn(*r, "f.twice"), nullptr);
    EXPECT_NE(find_fn(*r, "fnv#inc"), nullptr);
}

TEST(LowerErrors, SilentFailureOfANestedFunctionIsAProblem) {
    // A nested function dropped without a problem of its own (here: marked
    // as failed) would leave the enclosing function naming nothing.
    mir::Lower lw;
    lw.begin_fn("outer", mir::Ty::Unit(), {});
    // Nothing is added to `funcs` between this count and the call below, which is how a nested
    // function that was dropped looks to `nested_made`.
    size_t before = lw.funcs.size();
    EXPECT_FALSE(nested_made(lw, "fnlit#0", {3, 7}, before));
    ASSERT_EQ(lw.problems.size(), 1u);
    EXPECT_EQ(lw.problems[0].message, "`fnlit#0` could not be lowered, so it can't be used as a value");
    // The enclosing function now counts as failing too, besides the reported problem.
    EXPECT_TRUE(lw.failing());
}

TEST(LowerErrors, CollidingTagsInjectedThroughTheTable) {
    mir::Lower lw;
    register_err_tag(lw, "fs.IoError", {1, 1});
    // Registering the same name again finds its own entry under the tag, which is not a collision.
    register_err_tag(lw, "fs.IoError", {1, 1});
    EXPECT_TRUE(lw.problems.empty());
    // A key that hashes to an entry of another key names both.
    lw.err_tags[mir::err_tag_hash("app.Late")] = "app.Early";
    register_err_tag(lw, "app.Late", {4, 2});
    ASSERT_EQ(lw.problems.size(), 1u);
    EXPECT_EQ(lw.problems[0].rule, "native.tag.1");
    // The name already in the table comes first, then the one being registered.
    EXPECT_NE(lw.problems[0].message.find("`app.Early` and `app.Late`"), std::string::npos);
}

}  // namespace
}  // namespace lower_test
