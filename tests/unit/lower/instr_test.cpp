// The instrumentation's settings: probe items, watched names, which paths
// are user code, and the JSON escaping of texts the lowering prints.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "mir/lower/core/inputs.hpp"

namespace lower_test {
namespace {

TEST(InstrProbe, Items) {
    const struct {
        const char* modes;
        const char* file;
        int64_t line;
        std::vector<std::string> names;
    } cases[] = {
        {"probe=t.zyl:3:count", "t.zyl", 3, {"count"}},
        {"probe=C:\\src\\app.zyl:12:x", "C:\\src\\app.zyl", 12, {"x"}},
        {"lines,probe=app.zyl:3:a| b", "app.zyl", 3, {"a", " b"}},
        {"probe=app.zyl:12", "", 0, {}},
        {"probe=app.zyl:twelve:x", "", 0, {}},
        // The first item that reads gives the probe.
        {"probe=a.zyl:x:y,probe=b.zyl:4:n,probe=c.zyl:5:m", "b.zyl", 4, {"n"}},
        {"", "", 0, {}},
    };
    for (const auto& c : cases) {
        mir::Probe p = mir::probe_spec(c.modes);
        EXPECT_EQ(p.file, c.file) << c.modes;
        EXPECT_EQ(p.line, c.line) << c.modes;
        EXPECT_EQ(p.names, c.names) << c.modes;
    }
}

// Either path may be the longer one, but the shorter must match whole components from the end.
// "xsrc/app.zyl" ends in the letters of "src/app.zyl", yet `xsrc` is another directory, so it is
// refused.
TEST(InstrProbe, FileMatch) {
    EXPECT_TRUE(mir::probe_file_match("/home/u/proj/src/app.zyl", "src/app.zyl"));
    EXPECT_TRUE(mir::probe_file_match("app.zyl", "src/app.zyl"));
    EXPECT_FALSE(mir::probe_file_match("xsrc/app.zyl", "src/app.zyl"));
    EXPECT_FALSE(mir::probe_file_match("xt.zyl", "t.zyl"));
}

TEST(InstrModes, WatchAndSources) {
    // The first `watch=` item wins, and an empty one reads the same as none.
    EXPECT_EQ(mir::watch_name("lines,watch=a,watch=b"), "a");
    EXPECT_EQ(mir::watch_name("watch="), "");
    EXPECT_EQ(mir::watch_name("lines"), "");
    EXPECT_TRUE(mir::user_source("src/app.zyl"));
    for (const char* p : {"<prelude>", "gen:derive", "std/time/date.zyl", "/opt/zyl/std/fs.zyl"})
        EXPECT_FALSE(mir::user_source(p)) << p;
}

// Quotes, backslashes, newlines, tabs and carriage returns have short escapes; other control bytes
// become four-digit ones, as 0x1f does. Text beyond ASCII passes through unchanged.
TEST(InstrModes, JsonEscapesEveryControlCharacter) {
    EXPECT_EQ(mir::jq("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
    EXPECT_EQ(mir::jq("t\tr\r"), "t\\tr\\r");
    EXPECT_EQ(mir::jq(std::string("\x01\x1f", 2)), "\\u0001\\u001f");
    EXPECT_EQ(mir::jq("\u2026 ok"), "\u2026 ok");
}

}  // namespace
}  // namespace lower_test

namespace lower_test {
namespace {

// ZYL_INSTRUMENT for one lowering.
struct Modes {
    // `plain` reads the variable during each `lower` call, so the object must be alive when the
    // lowering runs. A null `v` removes the variable, which differs from setting it to "".
    explicit Modes(const char* v) {
        if (v)
            ::setenv("ZYL_INSTRUMENT", v, 1);
        else
            ::unsetenv("ZYL_INSTRUMENT");
    }
    // Unsets the variable instead of restoring an earlier value, so the next lowering starts
    // without instrumentation.
    ~Modes() { ::unsetenv("ZYL_INSTRUMENT"); }
};

// The hooks have empty bodies because the tests look only at the calls to them; `plain` keeps
// inlining off, so those calls stay in the text.
const char* INSTR_RT =
    "fn out_str(s str)\n    return\n"
    "fn out_int(n int)\n    return\n"
    "fn out_nl()\n    return\n"
    "fn instr_step(p str, l int, c int)\n    return\n"
    "fn instr_hit(s int)\n    return\n"
    "fn instr_count(s int)\n    return\n";

// Keeps the hook names in text order, at most one a line. In "    call rt.instr_hit(v1)" the match
// is at 4, the name starts 5 further on at 9 and the parenthesis is at 21, so 21 - 4 - 5 = 12
// characters are taken.
std::vector<std::string> calls_of(const std::string& mir) {
    std::vector<std::string> out;
    for (const auto& line : zyl::text::split(mir, "\n")) {
        size_t at = line.find("call rt.instr_");
        if (at != std::string::npos) out.push_back(line.substr(at + 5, line.find('(', at) - at - 5));
    }
    return out;
}

TEST(InstrHooks, StepsThenSitesAndNothingUnset) {
    const std::string src = "fn main()\n    print(1)\n    print(2)\n";
    {
        // With both modes on, each statement first reports its step and then its site; the vector
        // comparison fixes that order.
        Modes m("lines,steps");
        EXPECT_EQ(calls_of(main_of(src, INSTR_RT)),
                  (std::vector<std::string>{"rt.instr_step", "rt.instr_hit", "rt.instr_step", "rt.instr_hit"}));
    }
    {
        Modes m("counts");
        EXPECT_EQ(calls_of(main_of(src, INSTR_RT)), (std::vector<std::string>{"rt.instr_count", "rt.instr_count"}));
    }
    // Modes are matched exactly: "lines " with its trailing space isn't `lines`, so that row gets
    // steps but no hits. The other rows must emit no hook.
    for (const char* v : std::initializer_list<const char*>{"", "steps,lines ", "nocontracts", nullptr}) {
        Modes m(v);
        std::vector<std::string> want;
        if (v && std::string(v) == "steps,lines ") want = {"rt.instr_step", "rt.instr_step"};
        EXPECT_EQ(calls_of(main_of(src, INSTR_RT)), want) << (v ? v : "unset");
    }
}

}  // namespace
}  // namespace lower_test
