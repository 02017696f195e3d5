#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/lex/dump.hpp"
#include "syntax/lex/token.hpp"

namespace {

using namespace zyl;

// Long enough that the tokens are handed over many times, with the steps
// that look back at tokens (continuation lines, brackets over lines, match
// arms, declarations after an unfinished line, tabs under a header) falling
// on every side of a hand-over.
std::string repeat(const std::string& block, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) {
        std::string b = block;
        for (size_t at = b.find("@"); at != std::string::npos; at = b.find("@")) b.replace(at, 1, std::to_string(k));
        out += b;
    }
    return out;
}

struct Case {
    const char* name;
    std::string source;
    bool streams;  // handed over in more than one stretch
};

std::vector<Case> cases() {
    const std::string body =
        "fn f@(a int, b int) int\n"
        "    x := a + b\n"
        "        * 2\n"
        "    ok := x > 1\n"
        "        and b < 3\n"
        "    s := \"v {x:>4} {a + b}\"  # note\n"
        "    ys := [1, 2,\n"
        "             3, 4]\n"
        "    n := ys\n"
        "        .len()\n"
        "    m := match x\n"
        "        1 => 2,\n"
        "        _ => 3\n"
        "    return n +\n"
        "        m\n"
        "\n";
    std::string open_long = "fn g()\n    xs := [\n";
    for (int k = 0; k < 3000; ++k) open_long += "        " + std::to_string(k) + ", y" + std::to_string(k) + ",\n";
    open_long += "    ]\n";
    return {
        {"continuations", repeat(body, 400), true},
        {"declaration after an open bracket", repeat("fn h@()\n    call(1,\nfn k@()\n    return 1\n", 900), true},
        {"tabs under headers", repeat("fn t@()\n\tif a\n\tb := 1\n    c := 2\n", 900), true},
        {"one bracket over many lines", repeat(body, 30) + open_long + repeat(body, 30), true},
        // A line led by two spaces may give the file a unit of 2: lexed whole.
        {"indented by two", repeat("fn u@()\n  if a\n    b := 1\n", 900), false},
        {"one line led by three spaces", repeat(body, 200) + "fn v()\n   w := 1\n", false},
        {"blank lines and comments led by two spaces", repeat("fn w@()\n  \n  # c\n    x := 1\n", 900), true},
    };
}

TEST(LexEach, HandsOverWhatLexAnswers) {
    for (const Case& c : cases()) {
        std::string want = syntax::tokens_text(syntax::lex(c.source));
        syntax::Lexed got;
        int stretches = 0;
        syntax::Lexed rest = syntax::lex_each(c.source, [&](std::span<const syntax::Token> ts) {
            ++stretches;
            got.tokens.insert(got.tokens.end(), ts.begin(), ts.end());
        });
        EXPECT_TRUE(rest.tokens.empty()) << c.name;
        got.diags = rest.diags;
        got.comments = rest.comments;
        // The first line that differs, not two whole dumps.
        std::string have = syntax::tokens_text(got);
        size_t k = 0;
        while (k < have.size() && k < want.size() && have[k] == want[k]) ++k;
        size_t from = want.rfind('\n', k) == std::string::npos ? 0 : want.rfind('\n', k) + 1;
        EXPECT_TRUE(have == want) << c.name << ", from byte " << from << ": got \"" << have.substr(from, 60)
                                  << "\", want \"" << want.substr(from, 60) << "\"";
        EXPECT_EQ(stretches > 1, c.streams) << c.name << ": " << stretches << " stretches";
    }
}

}  // namespace
