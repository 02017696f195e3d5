// Which function types can be handed to C as callbacks, which renames of
// other languages' methods keep what the call does, and where fixes that
// reach across modules go.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ast/source_file.hpp"
#include "check/checker.hpp"
#include "load/load.hpp"
#include "parse_program.hpp"

using namespace zyl;
using check::Ty;
using K = Ty::Kind;

namespace {

Ty fn_of(std::vector<Ty> params, Ty ret) {
    Ty t = Ty::of(K::FnTy);
    t.args = std::move(params);
    t.args.push_back(std::move(ret));
    return t;
}

std::vector<Ty> times(int n, const Ty& t) { return std::vector<Ty>(size_t(n), t); }

std::vector<Ty> join(std::vector<Ty> a, const std::vector<Ty>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(Ffi, CallbackTypes) {
    const Ty i = Ty::of(K::Int), f = Ty::of(K::Float), f32 = Ty::sized("f32"), unit = Ty::of(K::Unit);
    struct Case {
        const char* what;
        Ty t;
        bool ok;
    };
    const std::vector<Case> cases{
        {"six integers", fn_of(times(6, i), i), true},
        {"seven integers", fn_of(times(7, i), i), false},
        {"eight floats and six integers", fn_of(join(times(8, f), times(6, i)), unit), true},
        {"nine floats, one of them f32", fn_of(join(times(8, f), {f32}), unit), false},
        {"an unknown parameter counts as an integer", fn_of(join(times(6, i), {Ty::of(K::Unknown)}), unit), false},
        {"sized numbers, bools and raw pointers", fn_of({Ty::sized("u8"), Ty::of(K::Bool), Ty::wrap(K::PtrOf, i)}, i), true},
        {"a text parameter", fn_of({Ty::of(K::Str)}, i), false},
        {"a list result", fn_of({i}, Ty::wrap(K::ListOf, i)), false},
        {"no value as the result", fn_of({i}, unit), true},
        {"not a function", i, false},
    };
    for (const auto& c : cases) EXPECT_EQ(check::c_callback_ty(c.t), c.ok) << c.what;
}

TEST(Ffi, RenamesThatKeepTheMeaning) {
    struct Case {
        const char* name;
        int64_t argc;
        bool same;
    };
    const std::vector<Case> cases{
        {"strip", 0, true},   {"strip", 1, false},  {"lstrip", 0, true},    {"rstrip", 1, false},
        {"substr", 1, true},  {"substr", 2, false}, {"substring", 2, false}, {"lower", 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(check::rename_keeps_meaning(c.name, c.argc), c.same) << c.name << " " << c.argc;
}

namespace {

// A program of two files: `first` in the root module's file, then `second`
// in a file of `module`; the answer's second part is the line base of the
// second file.
std::pair<ast::Program, int64_t> two_files(std::string first, const std::string& module, const std::string& second) {
    while (first.size() < 40) first += "\n";
    int64_t base = 0;
    for (char c : first) base += c == '\n';
    ast::Program p = zyl::check_test::parse_program(first + second);
    p.files = {ast::SourceFile{"a.zyl", "", 0}, ast::SourceFile{"b.zyl", module, base}};
    return {p, base};
}

// "rule title (sure) line:col text" of each fix's first edit.
std::vector<std::string> fixes_of(const ast::Program& p) {
    std::vector<std::string> got;
    for (const auto& d : check::analyze_dump(p, false).diags)
        for (const auto& f : d.fixes)
            got.push_back(d.rule + " " + f.title + (f.sure ? " (sure) " : " ") + std::to_string(f.edits[0].pos.line) +
                          ":" + std::to_string(f.edits[0].pos.col) + " " + f.edits[0].text);
    return got;
}

}  // namespace

// The fix that adds a missing `use` line edits the file that needs it: in a
// program of two files, the second one's first line, not the program's.
TEST(ModuleFixes, MissingUseGoesIntoItsOwnFile) {
    auto [p, base] = two_files("fn main()\n    print(1)\n", "", "fn rows(r csv.Reader) int\n    0\n");
    EXPECT_EQ(fixes_of(p), (std::vector<std::string>{"std.use.2 add `use std.csv` (sure) " + std::to_string(base + 1) +
                                                     ":1 use std.csv\n"}));
}

// Making a function of another module public is offered, never applied on
// its own.
TEST(ModuleFixes, PubAcrossModulesIsNeverCertain) {
    auto [p, base] = two_files("fn main()\n    print(helper())\n", "util", "fn helper() int\n    1\n");
    EXPECT_EQ(fixes_of(p), (std::vector<std::string>{"mod.vis.1 mark `helper` `pub` " + std::to_string(base + 1) +
                                                     ":1 pub "}));
}

// What the checker hands to the later analyses: function values by the
// position of their name, standard calls by module, calls of function values.
TEST(Records, HandedOnWithTheFacts) {
    auto key = [](int64_t line, int64_t col) { return line * 65536 + col; };
    ast::Program p = check_test::parse_program(
        "use std.regex\n\nfn double(x int) int\n    x * 2\n\nfn apply(f fn(int) int, x int) int\n    f(x)\n\n"
        "fn main()\n    print(apply(double, 1))\n    re := regex.compile(\"a\") else return\n    print(re == re)\n");
    check::Analysis a = check::analyze(p, true, false);
    EXPECT_TRUE(a.checked.diags.empty());
    EXPECT_EQ(a.fn_values, (std::map<int64_t, int64_t>{{key(10, 17), 0}}));
    EXPECT_EQ(a.std_calls.at(key(11, 17)), "regex");
    EXPECT_GE(a.effect_marks, 1);
    EXPECT_TRUE(check::analyze(p, false, false).fn_values.empty());
}

// The built-in types' associated functions the checker takes without the
// prelude section that gives them are exactly those the prelude's impls give.
TEST(Prelude, AssociatedFunctionsOfBuiltinTypes) {
    ast::Program p = check_test::parse_program(load::PRELUDE());
    std::vector<std::string> given;
    for (const auto& im : p.impls)
        if (check::is_builtin_type_name(im.target.name))
            for (int64_t f : im.methods)
                if (!p.fns[size_t(f)].receiver) given.push_back(im.target.name + "." + p.fns[size_t(f)].name);
    std::vector<std::string> table = check::PRELUDE_ASSOC_FNS();
    std::sort(given.begin(), given.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(given, table);
}
