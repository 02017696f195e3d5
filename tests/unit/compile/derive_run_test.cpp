// The generator program's texts and the reading of its output: blocks in
// job order, a text that would end its block early refused by the program,
// and a run that stopped short never read past.
#include <string>
#include <vector>

#include "compile/derive_run.hpp"
#include "fixture.hpp"

using namespace zyl;
using namespace zyl::compile;

namespace {

// The module decides where a job's wrapper lands: a name gives it that module's source, "" the
// main text. "INFO" is a marker that must turn up unchanged as the body of `derive_info_0`.
derive::UserJob job(const std::string& label, const std::string& gen, const std::string& module) {
    derive::UserJob j;
    j.label = label;
    j.generator = gen;
    j.generator_module = module;
    j.info = "INFO";
    return j;
}

}  // namespace

TEST(DeriveRun, GeneratorTexts) {
    GeneratorTexts g = generator_texts({job("A.Show", "make_show", "lib.gen"), job("B.Show", "make_show", "lib.gen"),
                                        job("C.Own", "make_own", "")});
    // Two jobs of one module share its source; root jobs go into the main one.
    ASSERT_EQ(g.modules.size(), 1u);
    EXPECT_EQ(g.modules[0].first, "lib.gen");
    // Wrappers are numbered by position in the whole job list, not per module, so the root's
    // `C.Own` becomes `derive_job_2` after these two.
    EXPECT_EQ(g.modules[0].second,
              "pub fn derive_job_0(t TypeInfo) str ! DeriveError\n    make_show(t)?\n\n"
              "pub fn derive_job_1(t TypeInfo) str ! DeriveError\n    make_show(t)?\n");
    // `rfind(text, 0) == 0` tests for a prefix. Both `lib.gen` jobs share one `use` line, and the
    // call is qualified by the last part of the module's name, `gen`.
    EXPECT_EQ(g.main.rfind("use lib.gen\nfn run_job_0()\n    print(\"@@job 0\")\n"
                           "    t := gen.derive_job_0(derive_info_0()) else err\n",
                           0),
              0u);
    EXPECT_NE(g.main.find("fn derive_info_0() TypeInfo\n    INFO\n"), std::string::npos);
    EXPECT_NE(g.main.find("    t := derive_job_2(derive_info_2()) else err\n"), std::string::npos);
    EXPECT_NE(g.main.find("pub fn derive_job_2(t TypeInfo) str ! DeriveError\n    make_own(t)?\n"), std::string::npos);
    EXPECT_NE(g.main.find("fn main()\n    run_job_0()\n    run_job_1()\n    run_job_2()\n"), std::string::npos);
}

TEST(DeriveRun, JobTexts) {
    struct Row {
        const char* what;
        std::string out;
        std::vector<std::string> want;
    };
    // A lost text is reported in the `@@err` form that a generator's own failure has, so both
    // kinds reach the caller alike.
    const std::string gone0 = "@@err the generator program ended before it gave the text of job 0 (did a generator end the process?)";
    const std::string gone1 = "@@err the generator program ended before it gave the text of job 1 (did a generator end the process?)";
    // Blocks are matched strictly from job 0 on. After the first missing header or end nothing
    // later is salvaged: in "out of order" both jobs fail although both blocks are whole. A text
    // keeps its last newline, an `@@err` line loses it.
    const Row rows[] = {
        {"two blocks", "@@job 0\nfn a()\n    1\n@@end\n@@job 1\n@@err no\n@@end\n", {"fn a()\n    1\n", "@@err no"}},
        {"an empty text", "@@job 0\n@@end\n@@job 1\nx\n@@end\n", {"", "x\n"}},
        {"one block short", "@@job 0\nx\n@@end\n", {"x\n", gone1}},
        {"nothing", "", {gone0, gone1}},
        {"a block without its end", "@@job 0\nx\n@@job 1\ny\n@@end\n", {gone0, gone1}},
        {"out of order", "@@job 1\ny\n@@end\n@@job 0\nx\n@@end\n", {gone0, gone1}},
        {"a block past the jobs", "@@job 0\nx\n@@end\n@@job 1\ny\n@@end\n@@job 2\nz\n@@end\n", {"x\n", "y\n"}},
    };
    for (const Row& r : rows) EXPECT_EQ(job_texts(r.out, 2), r.want) << r.what;
}

TEST(DeriveRun, UserMainRenamedInTheRootOnly) {
    auto parsed = [](const std::string& module) {
        ParsedSource s;
        s.module = module;
        ast::FnDecl main;
        main.name = "main";
        ast::FnDecl other;
        other.name = "helper";
        s.prog.fns = {main, other};
        return s;
    };
    // An empty module name means the root. The main text built by `generator_texts` declares an
    // `fn main()` itself, so the user's one needs another name there.
    ParsedSource root = user_main_renamed(parsed(""));
    EXPECT_EQ(root.prog.fns[0].name, "user_main");
    EXPECT_EQ(root.prog.fns[1].name, "helper");
    EXPECT_EQ(user_main_renamed(parsed("lib")).prog.fns[0].name, "main");
}
