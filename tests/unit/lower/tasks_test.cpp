// Tasks and what they share, lowered against a tiny threaded runtime: the
// task record's words, the entries and the dispatcher, the exits of `with`
// blocks, the build-time switches of the schedule and the race sanitizer,
// and the texts of what the lowering refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fixture.hpp"

namespace lower_test {
namespace {

// Every entry the lowering calls, doing nothing; rt.task_new makes the
// runtime threaded.
const std::string& TASK_RT() {
    // Built once, on first use, and kept until the program ends, so the pointer that `c_str()`
    // gives the callers stays valid. The entries are declared here without the `rt.` under which
    // the lowered code calls them.
    static const std::string t = std::string(PRINT_RT) +
                                 "fn task_new(k int) int\n    k\n"
                                 "fn task_start(r int)\n    return\n"
                                 "fn task_wait(r int, a str, b str) int\n    r\n"
                                 "fn task_try(r int, a str, f int) int\n    r\n"
                                 "fn failed() bool\n    false\n"
                                 "fn chan_fault() int\n    0\n"
                                 "fn dispatch(n int, r int)\n    return\n"
                                 "fn box(v int) int\n    v\n"
                                 "fn unbox(v int) int\n    v\n"
                                 "fn alloc(n int, k int) int\n    n\n"
                                 "fn det_yield()\n    return\n"
                                 "fn mutex_new(w int) int\n    w\n"
                                 "fn mutex_lock(m int) int\n    m\n"
                                 "fn mutex_unlock(m int, w int) int\n    0\n"
                                 "fn mem_alloc(n int) int\n    n\n"
                                 "fn mem_fill(p int, n int, w int, x int)\n    return\n"
                                 "fn memtab_check(a int, w int) int\n    0\n"
                                 "fn ptr_null_msg(a int) str\n    \"\"\n"
                                 "fn memtab_oob_msg(a int, w int) str\n    \"\"\n"
                                 "fn memtab_freed_msg() str\n    \"\"\n"
                                 "fn ptr_align_msg(a int, w int, d int) str\n    \"\"\n"
                                 "fn mem_range_msg(n int, w int) str\n    \"\"\n"
                                 "fn race_init()\n    return\n"
                                 "fn race_access(a int, w int, k int, s str)\n    return\n"
                                 "fn race_acquire(a int)\n    return\n"
                                 "fn race_release(a int)\n    return\n";
    return t;
}

Result<mir::Module, mir::Problems> lower_tasks(const std::string& src) {
    return lower({source(src)}, TASK_RT().c_str());
}

// Counts call instructions in the lowered code, not calls made at run time: one inside a loop
// counts once however often the loop turns.
int64_t calls_of(const mir::Func& f, const std::string& callee) {
    int64_t n = 0;
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts)
            if (i.opcode == mir::Opcode::Call && i.name == callee) n++;
    return n;
}

// Gives -1 when the lowering failed or the function isn't there. That keeps both apart from a true
// count of 0, so a test that expects no calls can't pass on a program that never lowered.
int64_t calls_in(const Result<mir::Module, mir::Problems>& r, const std::string& fn, const std::string& callee) {
    if (!r.ok()) return -1;
    for (const auto& f : r->funcs)
        if (f.name == fn) return calls_of(f, callee);
    return -1;
}

// Sets an environment variable for one scope.
struct EnvVar {
    // An own copy, since the destructor needs the name again.
    std::string name;
    EnvVar(const char* n, const char* v) : name(n) { setenv(n, v, 1); }
    // Unsets the variable rather than putting back an earlier value, so two of these for the same
    // name must not overlap.
    ~EnvVar() { unsetenv(name.c_str()); }
};

// Entries are numbered in the order of the `spawn`s: `task.0` unpacks the arguments for `f`,
// `task.1` calls `g`, which has neither arguments nor a result.
TEST(LowerTasks, SpawnFillsTheRecordAndTheEntryUnpacksIt) {
    auto r = lower_tasks(
        "fn f(x float, n int) float\n    x\n"
        "fn g()\n    return\n"
        "fn main()\n    t := spawn f(1.5, 2)\n    print(t.wait() else 0.0)\n"
        "    u := spawn g()\n    u.wait() else return\n");
    std::string main = fns(r, {"main"});
    // The float goes in with storef at byte 80, the int with store64 at 88.
    size_t f80 = main.find("const 80"), sf = main.find("prim storef"), s64 = main.find("prim store64");
    ASSERT_NE(f80, std::string::npos) << main;
    // Arguments are stored in parameter order, one 8-byte word each: `x` at 80, `n` at 80 + 8 =
    // 88. The type picks the store, so the float's must come first.
    EXPECT_LT(sf, s64) << main;
    EXPECT_NE(main.find("const 88"), std::string::npos) << main;
    // The record has to exist before the task that reads it is started.
    EXPECT_LT(main.find("call rt.task_new"), main.find("call rt.task_start")) << main;
    // A float result comes back as the float its bits are.
    EXPECT_NE(main.find("bits_float"), std::string::npos) << main;
    // The entry mirrors the stores in main: `loadf` for the float, `load64` for the int.
    std::string entry = fns(r, {"task.0"});
    EXPECT_NE(entry.find("prim loadf"), std::string::npos) << entry;
    EXPECT_NE(entry.find("prim load64"), std::string::npos) << entry;
    EXPECT_NE(entry.find("const 16"), std::string::npos) << entry;
    // A unit result is stored nowhere.
    std::string unit = fns(r, {"task.1"});
    // The bare word matches `store64` and `storef` alike.
    EXPECT_EQ(unit.find("store"), std::string::npos) << unit;
    std::string d = fns(r, {"rt.dispatch"});
    size_t a = d.find("1073741824"), b = d.find("1073741825"), t0 = d.find("call task.0"), t1 = d.find("call task.1");
    ASSERT_NE(t1, std::string::npos) << d;
    // Both task numbers come before both calls, each pair in spawn order. A text that isn't found
    // gives npos, the greatest size_t, which breaks the chain; only the last place could hide
    // that, so `t1` is asserted first.
    EXPECT_TRUE(a < b && b < t0 && t0 < t1) << d;
}

TEST(LowerTasks, RefusedTextsAtTheirPlaces) {
    std::string wide = "fn wide(";
    for (int k = 0; k < 15; k++) wide += std::string(k ? ", " : "") + "a" + std::to_string(k) + " int";
    wide += ") int\n    a0\n";
    struct Case {
        std::string src;
        const char* want;
    };
    // The column tells which part is refused: the parenthesis for the arguments of `Atomic`, the
    // method's name for `.swap()`, the `?` itself at 5:19.
    const Case cases[] = {
        {wide + "fn main()\n    t := spawn wide(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)\n",
         "main.zyl:4:10 native.subset.1 not in the native subset yet: `spawn` of a function with more than 14 "
         "parameters"},
        {"fn main()\n    xs := [1]\n    t := spawn xs.len()\n",
         "main.zyl:3:10 native.subset.1 not in the native subset yet: `spawn` of anything but a function call"},
        {"fn main()\n    a := Atomic(1, 2)\n",
         "main.zyl:2:16 native.subset.1 not in the native subset yet: this `Atomic`"},
        {"fn main()\n    a := Atomic[int](true)\n",
         "main.zyl:2:21 native.subset.1 not in the native subset yet: expected `int`, found `bool`"},
        {"fn main()\n    a := Atomic(0)\n    a.swap(1)\n",
         "main.zyl:3:7 native.subset.1 not in the native subset yet: `.swap()` on `Atomic[int]`"},
        {"fn f() int??\n    none\nfn main()\n    m := Mutex(f())\n",
         "main.zyl:4:15 native.subset.1 not in the native subset yet: a `Mutex` of `int??`"},
        {"fn main()\n    n := 3\n    with n as mut v\n        v += 1\n",
         "main.zyl:3:5 native.subset.1 `with` of a `int`"},
        // A task's failure is never dropped: `?` needs a function that can fail.
        {"fn f() int\n    1\nfn main()\n    t := spawn f()\n    print(t.wait()?)\n",
         "main.zyl:5:19 native.subset.1 `?` in a function that can't fail"},
    };
    // Uses the threaded runtime as well, so that the programs are refused for what they write and
    // not for a runtime without tasks.
    for (const Case& c : cases)
        EXPECT_EQ(problems_of({source(c.src)}, TASK_RT().c_str()), c.want) << c.src;
}

TEST(LowerTasks, EveryPathOutOfAWithUnlocksOnce) {
    // The return path and the loop's normal path; the break path and the
    // normal path: each emits its unlock, and no path two.
    auto r = lower_tasks(
        "fn first(m Mutex[int], xs List[int]) int\n"
        "    for x in xs\n        with m as mut c\n            c += 1\n            if x > 1\n                return x\n"
        "    0\n"
        "fn count(m Mutex[int], n int) int\n"
        "    mut seen := 0\n"
        "    for i in 0..n\n        with m as mut c\n            if i == 2\n                break\n            c += 1\n"
        "        seen += 1\n"
        "    seen\n"
        "fn main()\n    m := Mutex(0)\n    print(first(m, [1, 2]) + count(m, 3))\n");
    EXPECT_EQ(calls_in(r, "first", "rt.mutex_lock"), 1);
    // One lock but two unlocks in the code, of which a run passes one per turn. In `count(m, 3)`
    // the turns 0 and 1 leave through the end of the block and turn 2 through the `break`. A count
    // of 1 would leave a path that keeps the mutex locked.
    EXPECT_EQ(calls_in(r, "first", "rt.mutex_unlock"), 2);
    EXPECT_EQ(calls_in(r, "count", "rt.mutex_unlock"), 2);
}

TEST(LowerTasks, ScheduleYieldsOnlyWhenBuiltForTheRandomSchedule) {
    const std::string src = "fn main()\n    a := Atomic(0)\n    print(a.add(1))\n    print(a.load())\n";
    EXPECT_EQ(calls_in(lower_tasks(src), "main", "rt.det_yield"), 0);
    // The same source is lowered again after the variable is set and must now come out different,
    // so the switch has to be read at each lowering, not remembered from the first.
    EnvVar sched("ZYL_SCHEDULE", "random:7");
    // Two yields, as many as the operations on the atomic after it is made: `add` and `load`.
    EXPECT_EQ(calls_in(lower_tasks(src), "main", "rt.det_yield"), 2);
}

TEST(LowerTasks, RaceCallsOnlyUnderTheSanitizer) {
    const std::string src =
        "fn main()\n    unsafe\n        p := mem.alloc(2, 0)\n        p.write(1)\n        print(p.read())\n"
        "        print(p.read_volatile())\n";
    EXPECT_EQ(calls_in(lower_tasks(src), "main", "rt.race_access"), 0);
    {
        // A list that contains `race` doesn't turn the calls on; the value `race` alone does. The
        // inner scope unsets the variable before the next `EnvVar` sets it.
        EnvVar san("ZYL_SANITIZE", "race,leak");
        EXPECT_EQ(calls_in(lower_tasks(src), "main", "rt.race_init"), 0);
    }
    EnvVar san("ZYL_SANITIZE", "race");
    auto r = lower_tasks(src);
    EXPECT_EQ(calls_in(r, "main", "rt.race_init"), 1);
    // The write and the read; the volatile read gets none.
    EXPECT_EQ(calls_in(r, "main", "rt.race_access"), 2);
    // `calls_in` copes with a failed result, but `r->strs` below needs a module.
    ASSERT_TRUE(r.ok());
    EXPECT_NE(std::find(r->strs.begin(), r->strs.end(), "main.zyl:4:11 in main"), r->strs.end())
        << text::join(r->strs, "|");
}

}  // namespace
}  // namespace lower_test
