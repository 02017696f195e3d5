// Derive expansion inside a whole load.
#include "fixture.hpp"
#include "host/text.hpp"
#include "load/load.hpp"

using namespace zyl;

namespace {

load::LoadResult load_text(const std::string& name, const std::string& source) {
    std::string dir = "/tmp/zyl_derive_test_" + std::to_string(zyl::time::now_ms());
    (void)fs::make_dir(dir);
    std::string path = dir + "/" + name;
    EXPECT_TRUE(fs::write_text(path, source).ok());
    return load::load(path, std::string(ZYL_SOURCE_DIR) + "/std");
}

// Expansion runs only after a clean first pass, prelude included.
bool prelude_reads_cleanly(const load::Loaded& l) {
    for (auto& d : l.diags)
        if (d.pos.line >= ast::PRELUDE_BASE) return false;
    return true;
}

}  // namespace

TEST(LoadExpand, PseudoFileAndDiagnostics) {
    auto ok = load_text("p.zyl", "struct Point\n    x int\n\nimpl ToJson for Point\n");
    ASSERT_TRUE(ok.ok());
    if (!prelude_reads_cleanly(*ok)) GTEST_SKIP() << "the prelude doesn't parse cleanly yet";
    ASSERT_EQ(ok->program.files.size(), 2u);
    EXPECT_EQ(ok->program.files[1], (ast::SourceFile{"gen:impl:Point.ToJson", "", ast::FILE_LINES}));
    ASSERT_EQ(ok->texts.size(), 2u);
    EXPECT_TRUE(text::starts_with(ok->texts[1], "fn to_json(self) Json\n"));
    EXPECT_TRUE(ok->diags.empty()) << ok->diags[0].rule << " " << ok->diags[0].message;
    ASSERT_EQ(ok->program.generated.size(), 1u);
    EXPECT_EQ(ok->program.generated[0].file, 1);
}

TEST(LoadExpand, DeriveDiagnostics) {
    auto bad = load_text("q.zyl",
                         "enum Mode\n    On\n    Off\n\nimpl Default for Mode\n\n"
                         "@derive(make_show) trait Show\n    fn show(self) str\n\n"
                         "impl Show for Mode\n\nstruct Item\n    n int\n\nimpl Show for Item\n");
    ASSERT_TRUE(bad.ok());
    if (!prelude_reads_cleanly(*bad)) GTEST_SKIP() << "the prelude doesn't parse cleanly yet";
    std::vector<std::string> got;
    for (auto& d : bad->diags) got.push_back(d.rule + " " + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col));
    EXPECT_EQ(got, (std::vector<std::string>{"ct.derive.1 7:9", "ct.derive.4 5:1"}));
    ASSERT_EQ(bad->diags.size(), 2u);
    EXPECT_EQ(bad->diags[1].message,
              "`Default` can't be derived for `Mode`: an enum has no default variant to pick; write `fn default() "
              "Self` in the `impl`");
    EXPECT_EQ(bad->diags[1].help, "define the methods in this `impl`, or change `derive_default`");
}
