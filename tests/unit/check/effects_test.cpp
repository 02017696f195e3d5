// Effect facts on parsed programs: what derive generators may do, and calls
// whose effects body checking could not pin down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/effects/effects.hpp"
#include "syntax/lex/token.hpp"
#include "syntax/parse/parser.hpp"
#include "parse_program.hpp"

namespace effects_cases {

using namespace zyl;

namespace {

ast::Program parse(const std::string& src) { return check_test::parse_program(src); }

const char* GENERATORS = R"(fn quiet(s str) str
    return "{s}!"

fn loud(s str) str
    print(s)
    return s

fn reads(s str) str
    return fs.read_text(s) else ""

fn fails(s str) int ! str
    if s == ""
        return "empty"
    return s.len()
)";

// `generator_effects` answers with one text per requested name, in the order asked, and an empty
// one for a name the program doesn't have. Code that fails to check is refused with its diagnostic
// in the text, so a generator is not judged by its effects alone.
TEST(Effects, AGeneratorWhoseCodeDoesntCheckMayNotRun) {
    // An unsafe operation outside `unsafe` has no effect of its own.
    auto unsafe = check::generator_effects(parse("fn poke(s str) str\n    p := mem.alloc(1, 0)\n    p.write(1)\n    return s\n"),
                                           {"poke", "missing"}, false);
    EXPECT_EQ(unsafe, (std::vector<std::string>{"its code doesn't check: `mem.alloc` is an unsafe operation, allowed "
                                                "only inside an `unsafe` block [unsafe.op.1]",
                                                ""}));
    auto typed = check::generator_effects(parse("fn gen(s str) str\n    return s + \"!\"\n"), {"gen"}, false);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].rfind("its code doesn't check: ", 0), 0u) << typed[0];
}

// Both functions write through a pointer inside `unsafe`; the `write_volatile` call is what adds
// `hw` to `poke`.
TEST(Effects, OnlyAPointersVolatileMethodsReachHardware) {
    std::string report = check::effects_report(parse("fn poke(q *int)\n    unsafe\n        q.write(2)\n"
                                                     "        q.write_volatile(3)\n\nfn plain(q *int)\n    unsafe\n"
                                                     "        q.write(2)\n"),
                                               false, false);
    EXPECT_NE(report.find("fn:poke {hw, unsafe}"), std::string::npos) << report;
    EXPECT_NE(report.find("fn:plain {unsafe}"), std::string::npos) << report;
}

// Effects reached by the same call chain share one phrase, as `fs` and `io` do for `reads`.
// Returning an error, as `fails` does, is no effect that stops a generator.
TEST(Effects, GeneratorsThatMayNotRun) {
    auto texts = check::generator_effects(parse(GENERATORS), {"quiet", "loud", "reads", "fails", "missing"}, false);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "has effect `io` via loud -> print",
                                               "has effects `fs` and `io` via reads -> fs.read_text", "", ""}));
}

TEST(Effects, AnUnlistedStandardFunctionMayDoAnything) {
    ast::Program p = parse("fn key() ui.KeyCode\n    return ui.key_code(\"a\")\n");
    check::Checker c = check::checked_fns(p, false, {}, false);
    check::Effects fx = check::infer_effects(c.prog, check::facts(c));
    // `sets` runs parallel to `prog.fns`, so the index found below for a function is also the
    // index of its effect set.
    ASSERT_EQ(fx.sets.size(), c.prog.fns.size());
    // The position of `key` is looked up, not assumed. The loop ends at the match alone, so the
    // parsed source must declare `key`.
    size_t key = 0;
    while (c.prog.fns[key].name != "key") ++key;
    EXPECT_EQ(fx.sets[key], check::ALL_IMPURE());
    // A function the table lists as having none stays pure.
    EXPECT_EQ(check::std_effects("path", "join"), std::vector<std::string>{});
    // No value means that the table doesn't list the function, which inference treats as all
    // impure effects; an empty list means listed and pure. The two must not be merged.
    EXPECT_FALSE(check::std_effects("ui", "key_code").has_value());
}

// The chain is the key of a group. `io` joins `fs` although `clock` came between them, the
// repeated `fs` adds nothing, and groups print in the order their chains first appeared.
TEST(Effects, GroupsShareAChain) {
    std::vector<check::EffectGroup> gs;
    check::add_to_group(gs, "fs", "main -> fs.read_text");
    check::add_to_group(gs, "clock", "main -> stamp -> time.now_ms");
    check::add_to_group(gs, "io", "main -> fs.read_text");
    check::add_to_group(gs, "fs", "main -> fs.read_text");
    EXPECT_EQ(check::group_text(gs),
              "has effects `fs` and `io` via main -> fs.read_text; has effect `clock` via main -> stamp -> time.now_ms");
}

}  // namespace

}  // namespace effects_cases
