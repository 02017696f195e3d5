// Channels, `select` and generators as the lowering sees them: the texts of
// what it refuses, at their places, and the shape of what it emits where
// the runtime's answer decides the path.
#include <gtest/gtest.h>

#include <set>

#include "fixture.hpp"

namespace lower_test {
namespace {

// The entries the channel, select and generator lowerings call, doing
// nothing.
const std::string& CHAN_RT() {
    static const std::string t = std::string(PRINT_RT) +
                                 "fn chan_cap_fault(cap int) int\n    0\n"
                                 "fn chan_new_cap(cap int) int\n    cap\n"
                                 "fn chan_send(c int, v int) int\n    0\n"
                                 "fn chan_recv(c int) int\n    0\n"
                                 "fn chan_try_recv(c int) int\n    0\n"
                                 "fn chan_recv_for(c int, ms int) int\n    0\n"
                                 "fn chan_close(c int) int\n    0\n"
                                 "fn chan_fault() int\n    0\n"
                                 "fn chan_slot(t int, k int, c int)\n    return\n"
                                 "fn chan_select(t int, n int) int\n    0\n"
                                 "fn alloc(n int, k int) int\n    n\n"
                                 "fn sel_row(t int, r int, k int, c int, v int)\n    return\n"
                                 "fn sel_wait(t int, n int, ms int, f int) int\n    0\n"
                                 "fn sel_sent_closed(t int, n int, r int) int\n    0\n"
                                 "fn sel_deadlock(r int) int\n    0\n"
                                 "fn sel_got(t int, r int) int\n    0\n"
                                 "fn obj_new(n int, k int) int\n    n\n"
                                 "fn box(v int) int\n    v\n"
                                 "fn unbox(v int) int\n    v\n";
    return t;
}

// The prelude's sequence type, which the unit lowering doesn't load itself.
const char* SEQ = "unique struct Seq[T]\n    step fn() T?\n";

TEST(LowerChannels, RefusedTextsAtTheirPlaces) {
    const struct {
        const char* src;
        const char* want;
    } cases[] = {
        // Construction: the shape, the element type, the capacity.
        {"fn main()\n    c := Channel[int](1, 2)\n",
         "main.zyl:2:22 native.subset.1 not in the native subset yet: this `Channel`"},
        {"fn main()\n    c := Channel[int](cap: 1)\n",
         "main.zyl:2:22 native.subset.1 not in the native subset yet: this `Channel`"},
        {"fn main()\n    c := Channel[int?](1)\n",
         "main.zyl:2:23 native.subset.1 not in the native subset yet: a `Channel` of this type"},
        {"fn main()\n    c := Channel[TaskGroup](1)\n",
         "main.zyl:2:28 native.subset.1 not in the native subset yet: a `Channel` of this type"},
        {"fn main()\n    c := Channel[fn() int](1)\n",
         "main.zyl:2:27 native.subset.1 not in the native subset yet: a `Channel` of this type"},
        {"fn main()\n    c := Channel[int](\"x\")\n",
         "main.zyl:2:22 native.subset.1 not in the native subset yet: a `Channel` capacity of `str`"},
        {"fn main()\n    c := Channel[int](1.5)\n",
         "main.zyl:2:22 native.subset.1 not in the native subset yet: a `Channel` capacity of `float`"},
        // Methods, at the method's name.
        {"fn main()\n    c := Channel[int](1)\n    c.send(\"x\")\n",
         "main.zyl:3:7 native.subset.1 not in the native subset yet: `send` of `str` on `Channel[int]`"},
        {"fn main()\n    c := Channel[int](1)\n    c.send(v: 1)\n",
         "main.zyl:3:7 native.subset.1 not in the native subset yet: this method call"},
        {"fn main()\n    c := Channel[int](1)\n    print(c.recv_for(\"x\") else 0)\n",
         "main.zyl:3:13 native.subset.1 not in the native subset yet: `recv_for` of `str`"},
        {"fn main()\n    c := Channel[int](1)\n    print(c.recv(1) else 0)\n",
         "main.zyl:3:13 native.subset.1 not in the native subset yet: `.recv()` on `Channel[int]`"},
        {"fn main()\n    c := Channel[int](1)\n    print(c.peek() else 0)\n",
         "main.zyl:3:13 native.subset.1 not in the native subset yet: `.peek()` on `Channel[int]`"},
        // task.select: one list of channels, written out or a value.
        {"fn main()\n    c := Channel[int](1)\n    print(task.select(c) else -1)\n",
         "main.zyl:3:23 native.subset.1 not in the native subset yet: `task.select` of `Channel[int]`"},
        {"fn main()\n    c := Channel[int](1)\n    print(task.select([c, 1]) else -1)\n",
         "main.zyl:3:27 native.subset.1 not in the native subset yet: `task.select` of `int`"},
        {"fn main()\n    c := Channel[int](1)\n    print(task.select([c], [c]) else -1)\n",
         "main.zyl:3:16 native.subset.1 not in the native subset yet: this `task.select`"},
        // select arms, at the expression in question.
        {"fn main()\n    n := 1\n    select\n        v := n.recv() =>\n            print(v)\n"
         "        closed =>\n            print(0)\n",
         "main.zyl:4:14 native.subset.1 a `select` arm on a `int`"},
        {"fn main()\n    c := Channel[int](1)\n    select\n        c.send(\"x\") =>\n            print(1)\n",
         "main.zyl:4:16 native.subset.1 `send` of `str` on `Channel[int]`"},
        {"fn main()\n    c := Channel[int](1)\n    select\n        c.send(1) =>\n            print(1)\n        after "
         "\"x\" =>\n            print(0)\n",
         "main.zyl:6:15 native.subset.1 an `after` time of `str`"},
        // A generator's result, at the function.
        {"fn g() int\n    yield 1\n    0\nfn main()\n    print(g())\n",
         "main.zyl:1:4 native.subset.1 a generator must return `Seq[T]`"},
        {"fn g() List[int]\n    yield 1\n    []\nfn main()\n    print(g())\n",
         "main.zyl:1:4 native.subset.1 a generator must return `Seq[T]`"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(problems_of({source(std::string(c.src) + SEQ)}, CHAN_RT().c_str()), c.want) << c.src;
}

// Renames every call of `h` in the functions' top-level statements to
// `yield`: the parser writes `yield` only as a statement with one value, so
// the other calls of the name exist only in trees made otherwise.
mir::Source with_yield_calls(const std::string& text) {
    mir::Source s = source(text + SEQ);
    for (auto& f : s.prog.fns) {
        if (!f.body) continue;
        for (auto& st : *f.body)
            if (auto* ev = std::get_if<ast::Stmt::Eval>(&st.v))
                if (auto* call = std::get_if<ast::Expr::Call>(&ev->value.v))
                    if (auto* n = std::get_if<ast::Expr::Name>(&call->callee->v); n && n->name == "h")
                        n->name = "yield";
    }
    return s;
}

TEST(LowerChannels, YieldRefusals) {
    const struct {
        const char* src;
        const char* want;
    } cases[] = {
        // Two values: the function is no generator, so the call is outside one.
        {"fn f()\n    h(1, 2)\nfn main()\n    f()\n",
         "main.zyl:2:6 native.subset.1 not in the native subset yet: `yield` outside a generator"},
        // Inside a generator, a call of `yield` with other than one value.
        {"fn g() Seq[int]\n    yield 1\n    h(1, 2)\nfn main()\n    s := g()\n",
         "main.zyl:3:6 native.subset.1 not in the native subset yet: this `yield`"},
        {"fn g() Seq[int]\n    yield 1\n    h()\nfn main()\n    s := g()\n",
         "main.zyl:3:6 native.subset.1 not in the native subset yet: this `yield`"},
    };
    for (const auto& c : cases) {
        auto r = lower({with_yield_calls(c.src)}, CHAN_RT().c_str());
        EXPECT_EQ(r.ok() ? "lowered" : problems(r.error()), c.want) << c.src;
    }
}

// What main's one `select` hands the runtime and how it goes on: the
// table's byte size, the time and time flag of the wait, the arm codes
// tested in order, and whether the path where no code matches reaches the
// statement after it ("join") or ends ("unreachable").
std::string select_shape(const std::string& arms) {
    auto r = lower({source("fn main()\n    a := Channel[int](1)\n    b := Channel[str](1)\n    select\n" + arms +
                           "    print(0)\n" + SEQ)},
                   CHAN_RT().c_str());
    if (!r.ok()) return "problems: " + problems(r.error());
    for (const auto& f : r->funcs) {
        if (f.name != "main") continue;
        auto konst = [&](int64_t v) {
            for (const auto& b : f.blocks)
                for (const auto& i : b.insts)
                    if (i.dst == v) return i.opcode == mir::Opcode::Const ? std::to_string(i.imm) : "v";
            return std::string("?");
        };
        std::string alloc, wait, codes;
        int64_t code = -1, traps = 0, ends = 0;
        for (const auto& b : f.blocks) {
            for (const auto& i : b.insts) {
                if (i.opcode == mir::Opcode::Call && i.name == "rt.alloc") alloc = konst(i.arg(0));
                if (i.opcode == mir::Opcode::Call && i.name == "rt.sel_wait") {
                    wait = konst(i.arg(2)) + " " + konst(i.arg(3));
                    code = i.dst;
                }
                if (i.opcode == mir::Opcode::Eq && i.arg(0) == code) codes += " " + konst(i.arg(1));
                if (i.opcode == mir::Opcode::Trap) traps++;
            }
            if (b.term.kind == mir::TermKind::Unreachable) ends++;
        }
        // Every trap ends its block; what is left is the no-match path.
        const char* rest = ends - traps == 1 ? "unreachable" : ends == traps ? "join" : "?";
        return alloc + "; " + wait + ";" + codes + "; " + rest;
    }
    return "no main";
}

TEST(LowerChannels, SelectRowsCodesAndTheNoMatchPath) {
    const struct {
        const char* arms;
        const char* want;
    } cases[] = {
        {"        x := a.recv() =>\n            print(x)\n        y := b.recv() =>\n            print(y)\n"
         "        after 20 =>\n            print(1)\n",
         "56; 20 1; 0 1 -1; unreachable"},
        // Only sends: no time, and a code that names no arm leaves the
        // statement without running a body.
        {"        a.send(1) =>\n            print(1)\n        b.send(\"s\") =>\n            print(2)\n",
         "56; 0 0; 0 1; join"},
        {"        _ := a.recv() =>\n            print(1)\n        b.send(\"s\") =>\n            print(2)\n"
         "        closed =>\n            print(3)\n",
         "56; 0 0; 0 1 -2; unreachable"},
    };
    for (const auto& c : cases) EXPECT_EQ(select_shape(c.arms), c.want) << c.arms;
}

TEST(LowerChannels, GeneratorBodiesNeverFork) {
    // The same run of two calls is marked in a function and in a generator;
    // only the function forks.
    const std::string src =
        "fn fib(n int) int\n    if n < 2\n        return n\n    a := fib(n - 1)\n    b := fib(n - 2)\n    a + b\n"
        "fn fibs(n int) Seq[int]\n    x := fib(n)\n    y := fib(n + 1)\n    yield x + y\n"
        "fn main()\n    for v in fibs(3)\n        print(v)\n";
    const std::set<std::string> marks{"main.zyl:4:10#F", "main.zyl:5:10#C", "main.zyl:8:10#F", "main.zyl:9:10#C"};
    const std::string rt = CHAN_RT() +
                           "fn task_new(k int) int\n    k\n"
                           "fn task_start(r int)\n    return\n"
                           "fn task_try(r int, a str, f int) int\n    r\n"
                           "fn failed() bool\n    false\n"
                           "fn err_take() str\n    \"\"\n"
                           "fn fork_ok(n int) bool\n    true\n"
                           "fn dispatch(n int, r int)\n    return\n";
    auto r = mir::lower_package_par({source(src + SEQ)}, parse(rt.c_str()), 1, marks, plain());
    ASSERT_TRUE(r.ok()) << problems(r.error());
    std::vector<std::string> forking;
    for (const auto& f : r->funcs)
        for (const auto& b : f.blocks)
            for (const auto& i : b.insts)
                if (i.opcode == mir::Opcode::Call && i.name == "rt.fork_ok") forking.push_back(f.name);
    EXPECT_EQ(text::join(forking, " "), "fib");
}

}  // namespace
}  // namespace lower_test
