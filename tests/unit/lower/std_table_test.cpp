// The standard function table: entry names, optional parameters, fallibility.
#include <gtest/gtest.h>

#include "mir/lower/system/os.hpp"

namespace lower_test {
namespace {

using zyl::mir::std_fn;

TEST(StdTable, RowsGiveEntriesAndFailure) {
    struct Row {
        const char* module;
        const char* function;
        // Can't be derived from the two names: `proc.wait` is `rt.proc_wait_child` and
        // `bytes.from_hex` is `rt.bytes_parse_hex`, so the table must be asked.
        const char* rt;
        bool fails;
        int64_t params;
        int64_t optional;
    } rows[] = {
        {"fs", "read_text", "rt.fs_read_text", true, 1, 0},
        {"fs", "exists", "rt.fs_exists", false, 1, 0},
        {"fs", "glob", "rt.fs_glob", false, 1, 0},
        {"env", "get", "rt.env_get", false, 1, 0},
        {"task", "check", "rt.task_check", true, 0, 0},
        {"task", "set_threads", "rt.task_set_threads", false, 1, 0},
        {"proc", "wait", "rt.proc_wait_child", true, 1, 0},
        {"proc", "kill", "rt.proc_kill_child", false, 1, 0},
        {"proc", "run", "rt.proc_run", true, 4, 2},
        {"proc", "start", "rt.proc_start", true, 3, 1},
        {"bytes", "from_hex", "rt.bytes_parse_hex", false, 1, 0},
        {"bytes", "from_base64", "rt.bytes_parse_base64", false, 1, 0},
        {"time", "sleep_ms", "rt.time_sleep_ms", false, 1, 0},
    };
    for (const Row& r : rows) {
        auto f = std_fn(r.module, r.function);
        // A missing row ends the test here, before `f` is dereferenced below.
        ASSERT_TRUE(f) << r.module << "." << r.function;
        EXPECT_EQ(f->rt, r.rt);
        EXPECT_EQ(f->fails, r.fails) << r.rt;
        EXPECT_EQ((int64_t)f->params.size(), r.params) << r.rt;
        EXPECT_EQ(f->optional, r.optional) << r.rt;
    }
}

TEST(StdTable, NamesWithoutARowGiveNone) {
    EXPECT_FALSE(std_fn("fs", "nope"));
    EXPECT_FALSE(std_fn("env", "args"));
    // `get` has a row under `env`, but the module must match too.
    EXPECT_FALSE(std_fn("net", "get"));
    // With the dot turned into an underscore this would spell `fs_read_text`, so module and
    // function must match separately, not as one joined name.
    EXPECT_FALSE(std_fn("fs.read", "text"));
}

TEST(StdTable, EntriesAreFreshCopies) {
    auto a = std_fn("fs", "write_text");
    ASSERT_TRUE(a);
    // Empties only the caller's list. If the lookup handed out shared storage, the next one would
    // find 0 parameters instead of 2.
    a->params.clear();
    EXPECT_EQ(std_fn("fs", "write_text")->params.size(), 2u);
}

}  // namespace
}  // namespace lower_test
