// Bare members written as `self.` accesses, and the repository's own
// sources formatted without a refused layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fmt/fmt.hpp"
#include "host/text.hpp"
#include "syntax/parse/parser.hpp"

using namespace zyl;

namespace {

// Only the struct declarations are handed on and no diagnostics are looked at, so a mistake in
// `src` would show up as wrong prefixes in the tests.
std::vector<ast::StructDecl> structs_of(const std::string& src) {
    return syntax::parse_tokens(syntax::lex(src).tokens).prog.structs;
}

}  // namespace

TEST(ExplicitSelf, SitePrefixes) {
    const std::string decls = "struct P\n    x int\n    y int\n\nstruct Q\n    z int\n";
    auto structs = structs_of(decls);
    struct Row {
        std::string text;  // the site is the first "x"
        std::optional<std::string> prefix;
    };
    // The field name is added only when x alone is a whole argument of a struct that has a field
    // x. P(x) qualifies, even with a line break before x; Q has no such field, and in P(f(x)) and
    // P([x]) the innermost bracket decides. Some(x) gets no prefix at all.
    const std::vector<Row> rows = {
        {"a := x + 1", "self."},
        {"f(x)", "self."},
        {"f(1, x, 2)", "self."},
        {"P(x)", "x: self."},
        {"P(1,\n   x )", "x: self."},
        {"Q(x)", "self."},
        {"Some(x)", std::nullopt},
        {"P(f(x))", "self."},
        {"P([x])", "self."},
        {"xs[x]", "self."},
        {"x(1)", "self."},
        {"P(a.x)", "self."},
    };
    for (const auto& r : rows) {
        std::vector<char32_t> cs = text::chars(r.text);
        // The site is an index into code points, not bytes. The search has no end check, so each
        // row's text must contain an x.
        int64_t at = 0;
        while (cs[size_t(at)] != U'x') ++at;
        EXPECT_EQ(fmt::site_prefix(cs, at, structs), r.prefix) << r.text;
    }
}

TEST(ExplicitSelf, InsertsOncePerSiteAndCountsTheLeftOnes) {
    auto structs = structs_of("struct P\n    x int\n");
    // Sites are 1-based line and column pairs in the text as given, so the insertion at column 6
    // must not shift the one at column 10. The repeated {1, 6} counts once, and CRLF survives.
    fmt::Inserted ins = fmt::insert_self("a := x + x\r\nb := Some(x)\n",
                                         {{1, 6}, {1, 6}, {1, 10}, {2, 11}}, structs);
    EXPECT_EQ(ins.text, "a := self.x + self.x\r\nb := Some(x)\n");
    EXPECT_EQ(ins.left, 1);
}

TEST(ExplicitSelf, FormatWritesSelfAndNamedInitialisers) {
    const std::string src =
        "struct Point\n    x int\n    y int\n\nfn Point.moved(self, d int) Point\n"
        "    show(x)\n    return Point(x + d, y)\n\nfn show(n int)\n    print(n)\n";
    fmt::Formatted f = fmt::format(src);
    ASSERT_EQ(f.outcome, fmt::Outcome::Ok) << f.why;
    EXPECT_NE(f.text.find("show(self.x)"), std::string::npos) << f.text;
    // `x + d` is not a bare member, so it stays positional with self. on x alone, and the
    // parameter d is untouched. The lone y gets its field name as well.
    EXPECT_NE(f.text.find("return Point(self.x + d, y: self.y)"), std::string::npos) << f.text;
}

TEST(Repository, EverySourceFormatsWithoutARefusal) {
    const std::string root = ZYL_SOURCE_DIR;
    int64_t files = 0, refused = 0;
    std::string report;
    for (const char* dir : {"compiler", "std", "tests", "examples", "bench"}) {
        std::filesystem::path top = std::filesystem::path(root) / dir;
        if (!std::filesystem::exists(top)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(top)) {
            if (!e.is_regular_file() || e.path().extension() != ".zyl") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            fmt::Formatted f = fmt::format(ss.str());
            ++files;
            // Files with syntax errors count as visited but not as refused; only output that
            // failed the formatter's own proofs does.
            if (f.outcome == fmt::Outcome::Unsafe) {
                ++refused;
                report += e.path().string() + ": " + f.why + "\n";
            }
        }
    }
    // Missing folders are skipped silently above, so without this floor a wrong root would let the
    // test pass on no files.
    EXPECT_GT(files, 100);
    EXPECT_EQ(refused, 0) << report;
}
