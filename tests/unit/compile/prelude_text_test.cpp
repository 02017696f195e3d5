/*
 * Checks which parts of the prelude text are left for a program to compile. A section goes when
 * the program declares one of its types or when it builds on a section that went. Removed lines
 * become empty ones, so the remaining text keeps its line numbers.
 */
#include <gtest/gtest.h>

#include "compile/parse_source.hpp"
#include "compile/prelude_text.hpp"
#include "host/text.hpp"
#include "load/load.hpp"

using namespace zyl;
using namespace zyl::compile;

namespace {

// Dereferences the result unchecked, so the texts given here must parse.
ParsedSource unit(const std::string& module, const std::string& text) { return *parse_text(module, "u.zyl", text); }

// The module sections whose header line survived.
std::vector<std::string> kept_sections(const std::string& text) {
    // The header prefix `## @module ` is 11 characters long, so `## @module json` yields `json`. A
    // blanked section has no header line left and drops out of the list.
    std::vector<std::string> out;
    for (const std::string& line : text::lines(text))
        if (text::starts_with(line, "## @module ")) out.push_back(line.substr(11));
    return out;
}

const std::vector<std::string> ALL{"json", "jsonderive", "default", "argsderive", "derive",
                                   "grid", "heap",       "deque",   "seq",        "fail"};

}  // namespace

TEST(PreludeText, LazyTextKeepsTheModuleSectionsLineForLine) {
    std::string lazy = lazy_prelude_text(load::PRELUDE());
    EXPECT_EQ(text::lines(lazy).size(), text::lines(load::PRELUDE()).size());
    EXPECT_TRUE(text::ends_with(lazy, "\n"));
    EXPECT_EQ(kept_sections(lazy), ALL);
    // The core part is compiled into every program another way.
    EXPECT_FALSE(text::contains(lazy, "enum Ordering"));
    EXPECT_EQ(lazy_prelude_text("core\n## @module other\nx\n## @module grid\ng\n"), "\n\n\n## @module grid\ng\n");
}

TEST(PreludeText, ShadowedSectionsAreBlanked) {
    struct Case {
        const char* module;
        const char* text;
        std::vector<std::string> gone;
    };
    // The module matters as well as the name: Grid declared in the unnamed module removes its
    // section, but in `util` it doesn't, while Fail does even there. TypeInfo takes four sections
    // with it.
    const Case cases[] = {
        {"", "fn main()\n    print(1)\n", {}},
        {"", "struct Grid\n    n int\n", {"grid"}},
        {"", "enum Json\n    A\n", {"json", "jsonderive"}},
        {"", "struct TypeInfo\n    n int\n", {"jsonderive", "default", "argsderive", "derive"}},
        {"util", "struct Fail\n    n int\n", {"fail"}},
        {"util", "struct Grid\n    n int\n", {}},
    };
    std::string lazy = lazy_prelude_text(load::PRELUDE());
    for (const Case& c : cases) {
        std::string out = prelude_text_for(load::PRELUDE(), {unit(c.module, c.text)});
        std::vector<std::string> want;
        for (const std::string& m : ALL)
            if (std::find(c.gone.begin(), c.gone.end(), m) == c.gone.end()) want.push_back(m);
        EXPECT_EQ(kept_sections(out), want) << c.text;
        EXPECT_EQ(text::lines(out).size(), text::lines(lazy).size()) << c.text;
    }
}

TEST(PreludeText, RemovalFollowsUsesAcrossSections) {
    // Declaring A removes json. Grid mentions A, if only in a comment, so it goes too, and heap
    // follows because it uses grid's B. That blanks 2 + 3 + 2 = 7 lines and leaves seq.
    const std::string prelude =
        "## @module json\nstruct A\n"
        "## @module grid\n# builds on A\nenum B\n"
        "## @module heap\nfn h(b B) int\n"
        "## @module seq\nfn s() int\n";
    std::string out = prelude_text_for(prelude, {unit("", "struct A\n    n int\n")});
    EXPECT_EQ(out, "\n\n\n\n\n\n\n## @module seq\nfn s() int\n");
}

TEST(PreludeText, SectionWords) {
    // Modifiers before the keyword, type parameters and trailing text are dropped. A `unique
    // struct` and a declaration without a name give no word.
    EXPECT_EQ(section_words({"struct Grid[T]", "pub enum Json", "pub error struct Oops \"x\"", "error enum E2",
                             "unique struct U", "struct ", "fn struct_like()", "enum Über"}),
              (std::vector<std::string>{"Grid", "Json", "Oops", "E2", "Über"}));
}
