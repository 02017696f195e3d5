/*
 * Checks how the native runtime is put together for a program: which files are chosen from the
 * program's text and its imports, how limits are written into them, and how the joined text is
 * parsed. Small made-up runtimes make choice and order visible through function names, while the
 * checkout's real runtime is used to compare ways of parsing. Those tests take a whole parse as
 * the reference and require the parse in pieces, with delayed bodies or from a store folder to
 * equal it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "compile/runtime_sources.hpp"
#include "fixture.hpp"

using namespace zyl;
using namespace zyl::compile;

namespace {

// A checkout whose runtime folder holds one function per file, named after
// the file, so the joined program shows which files came in which order.
struct Checkout {
    build_test::Tree tree;
    std::string rt;
    Checkout() {
        // Both task and notask are present, so each run has to pick one. The marker in each body
        // makes the joined text depend on the time limit.
        for (const char* name : {"prim", "core", "math", "sched", "task", "notask", "str"})
            tree.put(std::string("compiler/rt/native/") + name + ".zyl",
                     std::string("fn ") + name + "_here() int\n    0 # BAKED_TIMEOUT_MS\n");
        // Neither of these may be picked up: the first is only an extension without a name, the
        // second has another extension.
        tree.put("compiler/rt/native/.zyl", "not a source\n");
        tree.put("compiler/rt/native/notes.md", "not a source\n");
        rt = tree.at("compiler/rt/native");
    }
};

std::vector<std::string> fn_names(const ast::Program& p) {
    std::vector<std::string> out;
    for (const ast::FnDecl& f : p.fns) out.push_back(f.name);
    return out;
}

}  // namespace

TEST(RuntimeSources, FileOrderByRuntimeKind) {
    // The listing is out of order on purpose. Prim, core and math come first in that fixed order
    // and the others follow by name. A threaded runtime drops notask; one without threads drops
    // fiber, sched and task.
    const std::vector<std::string> listing{".zyl",      "str.zyl", "task.zyl", "notask.zyl", "math.zyl",
                                           "sched.zyl", "a.md",    "core.zyl", "prim.zyl",   "fiber.zyl"};
    EXPECT_EQ(runtime_files(listing, true), (std::vector<std::string>{"prim.zyl", "core.zyl", "math.zyl", "fiber.zyl",
                                                                      "sched.zyl", "str.zyl", "task.zyl"}));
    EXPECT_EQ(runtime_files(listing, false),
              (std::vector<std::string>{"prim.zyl", "core.zyl", "math.zyl", "notask.zyl", "str.zyl"}));
}

TEST(RuntimeSources, ThreadedWhenTheProgramOrAnImportAsksForIt) {
    struct Case {
        const char* program;
        const char* helper;  // helper/h.zyl, imported by `use helper`
        bool threaded;
    };
    // The decision is made on words in the text, so Mutex in a comment is enough, but `spawned`
    // isn't the word `spawn`. An import counts only when `use` starts its line: the indented one
    // in the last row leaves the helper's Mutex unseen.
    const Case cases[] = {
        {"fn main()\n    print(1)\n", "", false},
        {"fn main()\n    spawn work()\n", "", true},
        {"fn main()\n    ui.run()\n", "", true},
        {"fn main()\n    c := proc.start(\"ls\", [])?\n", "", true},
        {"fn main()\n    s := fs.scan(\".\", true)?\n", "", true},
        {"# a Mutex would do\nfn main()\n    print(1)\n", "", true},
        {"fn main()\n    print(\"spawned\")\n", "", false},
        {"use helper\nfn main()\n    helper.go()\n", "pub fn go()\n    m := Mutex[int](0)\n", true},
        {"  use helper\nfn main()\n    print(1)\n", "pub fn go()\n    m := Mutex[int](0)\n", false},
    };
    for (const Case& c : cases) {
        Checkout co;
        std::string prog = co.tree.put("app/main.zyl", c.program);
        // The helper is written for each row, but its text matters only if the program imports it.
        co.tree.put("app/helper/h.zyl", c.helper);
        auto rt = runtime(co.rt, prog);
        ASSERT_TRUE(rt.ok()) << rt.error().to_str();
        std::vector<std::string> want{"prim_here", "core_here", "math_here"};
        if (c.threaded) {
            want.insert(want.end(), {"sched_here", "str_here", "task_here"});
        } else {
            want.insert(want.end(), {"notask_here", "str_here"});
        }
        EXPECT_EQ(fn_names(*rt), want) << c.program;
    }
}

TEST(RuntimeSources, TimeLimitAddsTheLoopPollHook) {
    Checkout co;
    std::string prog = co.tree.put("main.zyl", "fn main()\n    print(1)\n");
    // The limits are passed as text, time before memory. A time limit other than 0 puts the hook
    // after the functions of the last file; with 0, str.zyl's function stays last.
    auto timed = runtime_with(co.rt, prog, "5000", "64", {});
    ASSERT_TRUE(timed.ok());
    EXPECT_EQ(fn_names(*timed).back(), "lim_loop_polls");
    auto plain = runtime_with(co.rt, prog, "0", "64", {});
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(fn_names(*plain).back(), "str_here");
}

// A program that names a server (or imports one that does) ends through
// the call that finishes its servers' answers; any other goes without it.
TEST(RuntimeSources, ServingProgramsFinishTheirAnswersAtExit) {
    struct Case {
        const char* program;
        bool serves;
    };
    const Case cases[] = {
        {"fn main()\n    print(1)\n", false},
        {"fn main()\n    s := net.serve(\"127.0.0.1:0\")?\n", true},
        {"use helper\nfn main()\n    helper.go()\n", true},
        {"fn main()\n    r := net.get(\"http://x/\")?\n", false},
    };
    for (const Case& c : cases) {
        Checkout co;
        // The marker line is where a serving program gets its extra statement, so the body has two
        // statements instead of one.
        co.tree.put("compiler/rt/native/core.zyl", "fn core_here() int\n    # SERVE_EXIT\n    0\n");
        std::string prog = co.tree.put("app/main.zyl", c.program);
        // The helper names a server in each row. The rows that don't import it show that a file
        // merely lying beside the program has no influence.
        co.tree.put("app/helper/h.zyl", "pub fn go()\n    s := net.serve(\"127.0.0.1:0\") else return\n");
        auto rt = runtime(co.rt, prog);
        ASSERT_TRUE(rt.ok()) << rt.error().to_str();
        const ast::FnDecl* core = nullptr;
        for (const ast::FnDecl& f : rt->fns)
            if (f.name == "core_here") core = &f;
        ASSERT_TRUE(core) << c.program;
        // The body may still be waiting to be parsed. It has to be settled before it is counted,
        // and an empty string means that no error came up.
        ASSERT_EQ(ast::settle_later(*core), "");
        ASSERT_TRUE(core->body) << c.program;
        EXPECT_EQ(core->body->size(), c.serves ? 2u : 1u) << c.program;
    }
}

TEST(RuntimeSources, BakedLimits) {
    // The marker comment is replaced together with the 0 before it, at each place it occurs: `t :=
    // 0 # BAKED_TIMEOUT_MS` becomes `t := 5000`. Other comments stay.
    EXPECT_EQ(bake_limits("t := 0 # BAKED_TIMEOUT_MS\nm := 0 # BAKED_MEMORY_MB\nu := 0 # BAKED_TIMEOUT_MS", "5000",
                          "64"),
              "t := 5000\nm := 64\nu := 5000");
    EXPECT_EQ(bake_limits("t := 0 # BAKED_TIMEOUT_MS\nn := 0 # other", "0", "0"), "t := 0\nn := 0 # other");
}

TEST(RuntimeSources, ReadFailuresArePassedOn) {
    Checkout co;
    std::string prog = co.tree.put("main.zyl", "fn main()\n    print(1)\n");
    auto no_program = runtime(co.rt, co.tree.at("none.zyl"));
    ASSERT_FALSE(no_program.ok());
    EXPECT_EQ(no_program.error().io.path, co.tree.at("none.zyl"));
    auto no_dir = runtime(co.tree.at("nowhere"), prog);
    ASSERT_FALSE(no_dir.ok());
    EXPECT_EQ(no_dir.error().io.kind, fs::IoKind::NotFound);
    // The first three files are always read, listed or not.
    std::filesystem::remove(co.tree.at("compiler/rt/native/math.zyl"));
    auto no_math = runtime(co.rt, prog);
    ASSERT_FALSE(no_math.ok());
    EXPECT_EQ(no_math.error().io.path, co.rt + "/math.zyl");
}

TEST(RuntimeSources, ImportedTextFollowsUseLinesOnce) {
    build_test::Tree t;
    // Geo is named three times, twice here and once in its own a.zyl, but must be added once. The
    // indented line isn't an import, and the module that doesn't exist is passed over without an
    // error.
    std::string prog = "use geo\nuse std.regex\nuse std.time.date\n  use skipped\nuse missing\nuse geo\n";
    std::string main = t.put("app/main.zyl", prog);
    t.put("app/geo/b.zyl", "B\nuse geo.inner\n");
    t.put("app/geo/a.zyl", "A\nuse geo\n");
    t.put("app/geo/.zyl", "never\n");
    t.put("app/geo/inner/i.zyl", "I\n");
    t.put("app/skipped/s.zyl", "S\n");
    t.put("std/regex/regex.zyl", "R\n");
    t.put("std/time/date.zyl", "D\n");
    // Modules come in the order they are found, so geo.inner, named only inside geo, follows the
    // two std files named by the program. Within a directory the files are sorted by name. A
    // directory module adds one newline of its own besides the one before each file, hence the two
    // empty lines before I.
    EXPECT_EQ(imported_text(main, prog, t.at("std")), prog + "\n\nA\nuse geo\n\nB\nuse geo.inner\n\nR\n\nD\n\n\nI\n");
    // A directory program's root is the directory itself.
    EXPECT_EQ(imported_text(t.at("app"), "use geo.inner\n", t.at("std")), "use geo.inner\n\n\nI\n");
}

TEST(RuntimeSources, StdFile) {
    // A module directly under std has its file in a folder of the same name; a longer name maps
    // straight to its path.
    EXPECT_EQ(std_file("S", "std.regex"), "S/regex/regex.zyl");
    EXPECT_EQ(std_file("S", "std.time.date"), "S/time/date.zyl");
    EXPECT_EQ(std_file("S", "std.net.http.client"), "S/net/http/client.zyl");
}

TEST(RuntimeSources, DirectoryProgramText) {
    build_test::Tree t;
    t.put("app/b.zyl", "B");
    t.put("app/a.zyl", "A");
    t.put("app/.zyl", "never");
    t.put("app/c.txt", "never");
    // Files are sorted by name and joined with a newline between them, not after the last.
    EXPECT_EQ(*program_text(t.at("app")), "A\nB");
    EXPECT_EQ(*program_text(t.at("app/b.zyl")), "B");
    EXPECT_FALSE(program_text(t.at("none")).ok());
}

TEST(RuntimeSources, DirOf) {
    // A bare file name gives the current directory rather than an empty string.
    EXPECT_EQ(dir_of("main.zyl"), ".");
    EXPECT_EQ(dir_of("app/main.zyl"), "app");
    EXPECT_EQ(dir_of("/a/b/main.zyl"), "/a/b");
}

TEST(RuntimeSources, ABrokenRuntimeFileIsNamedWithItsOwnLine) {
    // The whole runtime is parsed once; a problem is still placed in the
    // file that holds it, at its line there, not in the joined text.
    Checkout co;
    std::string prog = co.tree.put("main.zyl", "fn main()\n    print(1)\n");
    co.tree.put("compiler/rt/native/str.zyl", "fn str_here() int\n    0\n\nfn broken(\n");
    std::string got = build_test::stopped(runtime(co.rt, prog));
    EXPECT_TRUE(build_test::stops_with(got, "^1 .*rt/native/str\\.zyl:[45]:[0-9]+: error\\[")) << got;
}

namespace {

// The parsed runtime kept in a store folder for the scope's builds (whose
// bodies are parsed whole: one that parses them later keeps none).
struct Store {
    // The order of these members matters: the folder is derived from the tree, and the settings
    // read the folder, and members are initialised in the order they are declared.
    build_test::Tree tree;
    std::string dir = tree.at("store");
    // The settings of a build that keeps its runtime there.
    mir::OptSwitches settings = [this] {
        mir::OptSwitches s = mir::OptSwitches::parse("rtlater");
        s.runtime_store = dir;
        return s;
    }();
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        // With an error code, a folder that doesn't exist gives an empty list instead of an
        // exception. A build that keeps nothing may never have created it.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().string());
        return out;
    }
};

std::string file_bytes(const std::string& p) {
    auto b = fs::read_bytes(p);
    return b ? *b : "(unreadable)";
}

}  // namespace

TEST(RuntimeSources, AKeptRuntimeReadsBackAsItsParse) {
    // The checkout's own runtime: every kind of node it holds goes through
    // the kept form and must come back equal to a fresh parse, in parts
    // read side by side and whole.
    std::string rt_dir = std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native";
    build_test::Tree t;
    std::string prog = t.put("main.zyl", "fn main()\n    print(1)\n");
    auto fresh = runtime_with(rt_dir, prog, "5000", "0", mir::OptSwitches::parse("rtlater"));
    ASSERT_TRUE(fresh.ok());
    // Identifies the file itself rather than its contents, because writing the same parse again
    // would give the same bytes.
    auto inode = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    // Both rows parse the bodies at once. The second also turns off reading in parts, so the kept
    // form is read whole.
    for (const char* off : {"rtlater", "rtlater,rtparts"}) {
        SCOPED_TRACE(off);
        Store s;
        s.settings = mir::OptSwitches::parse(off);
        // The line above replaced the settings as a whole, so the store folder has to be set
        // again.
        s.settings.runtime_store = s.dir;
        s.settings.threads = 4;
        auto stored = runtime_with(rt_dir, prog, "5000", "0", s.settings);
        ASSERT_TRUE(stored.ok());
        auto kept = s.entries();
        ASSERT_EQ(kept.size(), 1u);
        std::string bytes = file_bytes(kept[0]);
        auto written = inode(kept[0]);
        // The same text and settings as the build before, so this one finds the entry that build
        // wrote.
        auto read = runtime_with(rt_dir, prog, "5000", "0", s.settings);
        ASSERT_TRUE(read.ok());
        EXPECT_TRUE(*stored == *fresh);
        EXPECT_TRUE(*read == *fresh);
        EXPECT_EQ(read->files, fresh->files);
        // Read back, not parsed and written again.
        EXPECT_EQ(inode(kept[0]), written);
        // Other limits are another text, so another entry.
        ASSERT_TRUE(runtime_with(rt_dir, prog, "0", "0", s.settings).ok());
        EXPECT_EQ(s.entries().size(), 2u);
        // Adding the second entry must leave the first untouched.
        EXPECT_EQ(file_bytes(kept[0]), bytes);
    }
}

TEST(RuntimeSources, TheRuntimeParsedInPiecesIsItsWholeParse) {
    // The checkout's runtime with and without its threads, parsed on 8
    // threads in pieces and on one whole.
    std::string rt_dir = std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native";
    build_test::Tree t;
    // The second body contains `spawn`, which selects the runtime with threads.
    for (const char* body : {"    print(1)\n", "    spawn print(1)\n"}) {
        SCOPED_TRACE(body);
        std::string prog = t.put("main.zyl", std::string("fn main()\n") + body);
        mir::OptSwitches one = mir::OptSwitches::parse("rtlater"), eight = one;
        eight.threads = 8;
        auto whole = runtime_with(rt_dir, prog, "0", "0", one);
        auto pieces = runtime_with(rt_dir, prog, "0", "0", eight);
        ASSERT_TRUE(whole.ok() && pieces.ok());
        EXPECT_TRUE(*pieces == *whole);
    }
}

TEST(RuntimeSources, TheRuntimeWithBodiesLaterSettlesToItsWholeParse) {
    // The checkout's runtime, with and without threads and the loop poll
    // hook, read on one thread and on eight: nearly every body waits, and
    // once each is settled the tree is the whole parse's.
    std::string rt_dir = std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native";
    build_test::Tree t;
    for (const char* body : {"    print(1)\n", "    spawn print(1)\n"})
        for (const char* limit : {"0", "5000"}) {
            SCOPED_TRACE(std::string(body) + limit);
            std::string prog = t.put("main.zyl", std::string("fn main()\n") + body);
            // The reference tree: with `rtlater` off, no body is left waiting.
            auto whole = runtime_with(rt_dir, prog, limit, "0", mir::OptSwitches::parse("rtlater"));
            ASSERT_TRUE(whole.ok());
            for (size_t threads : {1, 8}) {
                // Default settings leave the delayed parsing of bodies on.
                mir::OptSwitches on;
                on.threads = threads;
                auto later = runtime_with(rt_dir, prog, limit, "0", on);
                ASSERT_TRUE(later.ok());
                size_t waiting = 0;
                for (const ast::FnDecl& f : later->fns)
                    if (f.later.body) {
                        ++waiting;
                        // Settling fills in the body although the function is const here, so the
                        // comparison after the loop sees complete trees.
                        EXPECT_EQ(ast::settle_later(f), "") << f.name;
                    }
                // Makes sure that bodies were really delayed, as the comparison would also hold if
                // none were. The division rounds down: of 25 functions, 25 * 9 / 10 = 22, so at
                // least 23 must wait.
                EXPECT_GT(waiting, later->fns.size() * 9 / 10) << threads;
                EXPECT_TRUE(*later == *whole) << threads;
                EXPECT_EQ(later->files, whole->files);
            }
        }
}

TEST(RuntimeSources, ADamagedOrMisplacedKeptRuntimeIsParsedAgain) {
    Checkout co;
    std::string prog = co.tree.put("main.zyl", "fn main()\n    print(1)\n");
    auto fresh = runtime(co.rt, prog, mir::OptSwitches::parse("rtlater"));
    ASSERT_TRUE(fresh.ok());
    Store s;
    ASSERT_TRUE(runtime(co.rt, prog, s.settings).ok());
    ASSERT_EQ(s.entries().size(), 1u);
    const std::string entry = s.entries()[0];
    const std::string good = file_bytes(entry);
    // Another text's kept parse under this text's name.
    co.tree.put("compiler/rt/native/str.zyl", "fn str_other() int\n    1\n");
    ASSERT_TRUE(runtime(co.rt, prog, s.settings).ok());
    std::string other;
    for (const std::string& e : s.entries())
        if (e != entry) other = file_bytes(e);
    ASSERT_FALSE(other.empty());
    // Puts back exactly the text the checkout started with, so the builds below look for the first
    // entry again.
    co.tree.put("compiler/rt/native/str.zyl", "fn str_here() int\n    0 # BAKED_TIMEOUT_MS\n");
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    // Flips one bit near the end, which leaves the length and the first line as they were.
    flipped[flipped.size() - 3] ^= 0x20;
    const Case cases[] = {
        {"a byte changed", flipped},
        {"cut short", good.substr(0, good.size() - 5)},
        {"the head only", good.substr(0, good.find('\n') + 1)},
        {"empty", ""},
        {"another text's parse", other},
    };
    for (const Case& c : cases) {
        // Each row overwrites the entry under its proper name, so the build does find a file and
        // has to reject it by its contents.
        ASSERT_TRUE(fs::write_bytes(entry, c.bytes).ok());
        auto again = runtime(co.rt, prog, s.settings);
        ASSERT_TRUE(again.ok()) << c.what;
        EXPECT_EQ(fn_names(*again), fn_names(*fresh)) << c.what;
        EXPECT_TRUE(*again == *fresh) << c.what;
        // The build must also repair the store, not just get past the bad entry: the new file
        // matches the first one byte for byte.
        EXPECT_EQ(file_bytes(entry), good) << c.what << ": written again";
    }
}

TEST(RuntimeSources, ABrokenRuntimeIsNeverKept) {
    Checkout co;
    std::string prog = co.tree.put("main.zyl", "fn main()\n    print(1)\n");
    co.tree.put("compiler/rt/native/str.zyl", "fn broken(\n");
    Store s;
    std::string got = build_test::stopped(runtime(co.rt, prog, s.settings));
    EXPECT_TRUE(build_test::stops_with(got, "^1 .*str\\.zyl")) << got;
    // A parse that fails must leave no entry, or a later build could pick it up in place of the
    // error.
    EXPECT_TRUE(s.entries().empty());
}
