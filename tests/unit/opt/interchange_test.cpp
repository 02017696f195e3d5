// Which column-sum nests are interchanged, and the kernel form's choice.
#include <string>

#include "mir/opt/later.hpp"
#include "opt_cases.hpp"

namespace interchange_cases {

using namespace zyl::mir;

namespace {

// row[j] = 0.5 + the sum over k of a[k][j] * v[k], on floats.
const std::string NEST = R"(fn fsums(v0:a List[List[float]], v1:v List[float], v2:n int, v3:m int) unit
  b0(v0:a List[List[float]], v1:v List[float], v2:n int, v3:m int):
    v4 int = const 0
    v5:row List[float] = call rt.list_new(v4)
    jump b1(v4)
  b1(v7:j int):
    v9 bool = lt v7:j, v3:m
    branch v9, b2(), b3()
  b2:
    v10:s float = fconst 0.5
    jump b4(v4, v10:s)
  b3:
    call rt.out_list_float(v5:row)
    return
  b4(v12:k int, v15:s float):
    v14 bool = lt v12:k, v2:n
    branch v14, b5(), b6()
  b5:
    v17 List[float] = get v0:a, v12:k !s8
    v19 float = get v17, v7:j !s9
    v21 float = get v1:v, v12:k !s10
    v22 float = fmul v19, v21
    v23 float = fadd v15:s, v22
    v24 int = const 1
    v25 int = add v12:k, v24
    jump b4(v25, v23)
  b6:
    call rt.list_pushf(v5:row, v15:s)
    v31 int = const 1
    v32 int = add v7:j, v31
    jump b1(v32)
)";

// Edits the first match of from and leaves later ones alone. A pattern that NEST no longer
// contains fails the test by name, so a case can't pass by running on unedited text; the second
// check keeps replace from throwing on npos.
std::string with(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Counts call instructions in the text of the function, not calls made at run time: one inside a
// loop body adds 1.
int calls_of(const Func& f, const std::string& name) {
    int n = 0;
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts) n += i.opcode == Opcode::Call && i.name == name;
    return n;
}

}  // namespace

TEST(Interchange, ColumnSumsOnly) {
    struct Case {
        const char* what;
        std::string text;
        bool swapped;
        bool kernel;
    };
    // Each text is NEST with one detail changed, or two for t + s, where the inner edit is applied
    // first. Inserted lines define v26 and v30, numbers NEST leaves free. In "s read twice" the
    // product reads s as well as the sum, so the body is no longer a plain sum over k.
    const Case cases[] = {
        {"a[k][j] * v[k]: the loop form, the varying factor comes first", NEST, true, false},
        {"v[k] * a[k][j]: the kernel form", with(NEST, "fmul v19, v21", "fmul v21, v19"), true, true},
        {"s written t + s keeps the loop form",
         with(with(NEST, "fmul v19, v21", "fmul v21, v19"), "fadd v15:s, v22", "fadd v22, v15:s"), true, false},
        {"a float sum pushed as an integer", with(NEST, "rt.list_pushf", "rt.list_push"), false, false},
        {"s + s", with(NEST, "fadd v15:s, v22", "fadd v15:s, v15:s"), false, false},
        {"s read twice", with(NEST, "v22 float = fmul v19, v21", "v22 float = fmul v19, v15:s"), false, false},
        {"a call in the body", with(NEST, "v22 float = fmul v19, v21", "v22 float = call g(v19)"), false, false},
        {"the row read in the loop",
         with(NEST, "    v31 int = const 1\n", "    v30 int = len v5:row\n    v31 int = const 1\n"), false, false},
        {"a row made by a copy", with(NEST, "call rt.list_new(v4)", "call rt.list_copy(v4)"), false, false},
        {"a negative constant index",
         with(NEST, "v21 float = get v1:v, v12:k !s10", "v26 int = const -1\n    v21 float = get v1:v, v26 !s10"),
         false, false},
        {"an inner counter stepping by 2", with(NEST, "v24 int = const 1", "v24 int = const 2"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = read_func(c.text);
        // ASSERT ends the whole test here, because the lines below dereference f; the trace set
        // above tells which case's text was rejected.
        ASSERT_TRUE(f.ok()) << f.error();
        Func g = interchange_loops(*f, OptSwitches{});
        EXPECT_EQ(verify(g), std::vector<std::string>{});
        EXPECT_EQ(calls_of(g, "rt.list_rows_min") == 1, c.swapped);
        EXPECT_EQ(calls_of(g, "rt.vec_axpyf"), c.kernel ? 1 : 0);
        if (!c.swapped) {
            // A refused nest must come back equal in full. Counting calls alone would miss a pass
            // that changed half the nest and then gave up.
            EXPECT_EQ(g, *f);
        }
    }
}

TEST(Interchange, SwitchesAndRuntimeFunctions) {
    // Starts from the operand order that takes the kernel, so that both switches have something to
    // turn off.
    auto f = read_func(with(NEST, "fmul v19, v21", "fmul v21, v19"));
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_EQ(interchange_loops(*f, OptSwitches::parse("interchange")), *f);
    // Without "vec" the kernel form gives way to the loop form.
    Func g = interchange_loops(*f, OptSwitches::parse("vec"));
    EXPECT_EQ(calls_of(g, "rt.vec_axpyf"), 0);
    EXPECT_EQ(calls_of(g, "rt.list_rows_min"), 1);
    // The copy differs from f in its name alone, so an unchanged result here comes from the rt.
    // prefix and not from the shape of the nest.
    Func rt = *f;
    rt.name = "rt.sums";
    EXPECT_EQ(interchange_loops(rt, OptSwitches{}), rt);
}

}  // namespace interchange_cases
