// The prelude's sections, the choice of sections for a program, and the
// standard types.
#include "fixture.hpp"
#include "syntax/lex/lexer.hpp"
#include "load/tables.hpp"
#include "syntax/parse/parser.hpp"

using namespace zyl;

namespace {
// Joins the parts in the order given, so expected lists are written in ascending order. The
// indexes are not checked and must lie within the prelude's parts.
std::string sections(const std::vector<int>& picked) {
    auto parts = load::prelude_parts(load::PRELUDE());
    std::string out;
    for (int i : picked) out += parts[size_t(i)];
    return out;
}
}  // namespace

TEST(Prelude, ElevenParts) {
    EXPECT_TRUE(text::starts_with(load::PRELUDE(), "## The standard traits and `Ordering`"));
    EXPECT_EQ(load::prelude_parts(load::PRELUDE()).size(), 11u);
    // The `## @module` line separates two parts and belongs to neither, and `\r\n` becomes `\n`.
    // The text's final newline leaves an empty last line, which is why the second part ends in two
    // newlines.
    auto parts = load::prelude_parts("a\r\n## @module x\nb\n");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "a\n");
    EXPECT_EQ(parts[1], "b\n\n");
}

TEST(Prelude, EmbeddedAsTheFileReads) {
    auto file = fs::read_text(std::string(ZYL_SOURCE_DIR) + "/compiler/load/prelude.zyl");
    ASSERT_TRUE(file);
    EXPECT_EQ(load::PRELUDE(), *file);
}

TEST(Prelude, SectionsWanted) {
    struct Case {
        const char* src;
        std::vector<int> parts;
    } cases[] = {
        {"fn main()\n    print(1)\n", {0}},
        {"fn f(x ToJson)\n    print(1)\n", {0, 1, 2, 5}},
        {"fn f(j Json)\n    print(1)\n", {0, 1}},
        {"fn f() Default\n    print(1)\n", {0, 3, 5}},
        {"fn f(a ArgsFailure)\n    print(1)\n", {0, 4, 5}},
        {"@derive(gen) trait T\n", {0, 5}},
        {"fn f(h Heap[int], d Deque[int], s Seq[int], g Grid[int], e Fail)\n    print(1)\n", {0, 6, 7, 8, 9, 10}},
        {"struct Heap\n    x int\n\nfn f(h Heap)\n    print(1)\n", {0}},
        {"fn f()\n    print(\"{Json.Null}\")\n", {0, 1}},  // names inside holes count
        {"fn f()\n    print(\"a {\"{Seq.of([1])}\"}\")\n", {0, 9}},
    };
    // A section can bring others with it: `ToJson` needs 1, 2 and 5, but `Json` only 1. Section 0
    // is in each expected list. A program that declares its own `Heap` does not get the prelude's.
    for (auto& c : cases) EXPECT_EQ(load::prelude_text(syntax::lex(c.src).tokens), sections(c.parts)) << c.src;
}

TEST(Prelude, EveryPartLexesCleanly) {
    auto parts = load::prelude_parts(load::PRELUDE());
    for (size_t i = 0; i < parts.size(); ++i) {
        auto lexed = syntax::lex(parts[i]);
        // The message reads the first diagnostic, which is there whenever it is needed, since the
        // streamed part is evaluated only when the check fails.
        EXPECT_TRUE(lexed.diags.empty()) << "part " << i << ": " << lexed.diags[0].rule << " at line "
                                         << lexed.diags[0].pos.line;
    }
}

TEST(Prelude, EveryPartParsesCleanly) {
    auto parts = load::prelude_parts(load::PRELUDE());
    for (size_t i = 0; i < parts.size(); ++i) {
        // Each part is parsed behind part 0, as it is when picked for a program. Printed lines
        // therefore count from the start of part 0, not of the part named in the message.
        auto parsed = syntax::parse_tokens(load::shift(syntax::lex(parts[0] + parts[i]).tokens, ast::PRELUDE_BASE));
        for (auto& d : parsed.diags)
            ADD_FAILURE() << "part " << i << ": " << d.rule << " at line " << d.pos.line - ast::PRELUDE_BASE << ": "
                          << d.message;
    }
}

TEST(Prelude, StandardTypesUnderTheirModules) {
    ast::Program p;
    ASSERT_TRUE(load::add_std_types(p, load_test::std_dir(), {}).ok());
    size_t listed = 0;
    for (auto& s : p.structs) {
        EXPECT_GE(s.pos.line, load::STD_TYPES_LINE) << s.name;
        // Adds 1 for a listed name and 0 otherwise. Three structs and two enums make 5, so a
        // missing name or a duplicate changes the sum.
        listed += s.name == "fs.IoError" || s.name == "net.Response" || s.name == "regex.Captures";
    }
    for (auto& e : p.enums) listed += e.name == "fs.IoKind" || e.name == "ui.Event";
    EXPECT_EQ(listed, 5u);
    // The program began empty, so this ties each entry of the table to one struct or enum added.
    EXPECT_EQ(p.structs.size() + p.enums.size(), load::STD_TYPES().size());
}
