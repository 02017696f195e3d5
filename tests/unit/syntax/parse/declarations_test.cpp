/*
 * Parses small source strings and checks what comes back: one list of the program in printed form,
 * the rule and position of the diagnostics, or the wording and edits of the first one. `field`
 * parses a source once and hands out both the list and the diagnostics, so the tables of accepted
 * and refused declarations share it. The other tests call `parse` themselves because they need the
 * program or the full diagnostic. No state passes from one row to the next.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"

using namespace parser_test;

namespace declarations_cases {
namespace {

// Two tables share this row and read `want` differently: for accepted sources it is the printed
// list, for refused ones the diagnostics as `rule@line:column`. `list` must name a key of the
// program's JSON in both, because `field` looks it up either way.
struct Case {
    const char* src;
    const char* list;  // the program field to show
    const char* want;
};

// Returns the printed list and writes the diagnostics through `diags`, which must point to a
// string. That string is overwritten, not appended to.
std::string field(const std::string& src, const std::string& list, std::string* diags) {
    auto p = parse(src);
    *diags = diag_rules(p);
    Json j = p.prog.to_json();
    return compact(*j.get(list));
}

// Flags and lists at their default are left out of the print, so `self` gives `receiver=()` and
// `mut self` gives `receiver=(mutable=true)`. The variants `Empty()` and `None` print alike for
// the same reason. Traits and impls show their methods as numbers, not as nested functions.
TEST(ParserDeclarations, Forms) {
    const Case cases[] = {
        {"", "fns", "[]"},
        {"fn f()\n    return\n", "fns", "[(name=f body=[Return()])]"},
        {"fn add(a int, b int = 2) int\n    return a\n", "fns",
         "[(name=add params=[(name=a ty=int) (name=b ty=int default=2)] ret=int "
         "body=[Return(value=a)])]"},
        {"fn Point.norm(self) f64\n    return 0\n", "fns",
         "[(owner=(name=Point) name=norm receiver=() ret=f64 body=[Return(value=0)])]"},
        {"fn Box[T].map[U](mut self, f fn(T) U) Box[U]\n    return 0\n", "fns",
         "[(owner=(name=Box params=[(name=T)]) name=map generics=[(name=U)] "
         "receiver=(mutable=true) params=[(name=f ty=FnType(params=[T] ret=U))] "
         "ret=Named(name=Box args=[U]) body=[Return(value=0)])]"},
        {"fn max[T Ord + Hash, const N int](a T) T\n    return a\n", "fns",
         "[(name=max generics=[(name=T bounds=[(name=Ord) (name=Hash)]) "
         "(name=N bounds=[(name=int)] is_const=true)] params=[(name=a ty=T)] ret=T "
         "body=[Return(value=a)])]"},
        {"unsafe fn f()\n    return\n", "fns", "[(name=f body=[Return()] unsafe_fn=true)]"},
        {"extern c \"m\" fn sqrt(x f64) f64\n", "fns",
         "[(name=sqrt params=[(name=x ty=f64)] ret=f64 ext=(lib=m))]"},
        {"extern c fn printf(fmt str, ...) i32\n", "fns",
         "[(attrs=[(name=variadic c)] name=printf params=[(name=fmt ty=str)] ret=i32 ext=())]"},
        {"pub export c \"lib\" fn f()\n    return\n", "fns",
         "[(attrs=[(name=export c arg=lib)] name=f body=[Return()])]"},
        {"@test\n@caps(fs.read, net) fn t()\n    return\n", "fns",
         "[(attrs=[(name=test) (name=caps arg=fs.read,net)] name=t body=[Return()])]"},
        {"@needs(db) fn t()\n    return\n", "fns", "[(attrs=[(name=needs arg=cap:db)] name=t body=[Return()])]"},
        {"fn f(n int) int\n    requires n > 0\n    ensures result >= 0\n    return n\n", "fns",
         "[(name=f params=[(name=n ty=int)] ret=int body=[Return(value=n)] "
         "contracts=[(cond=Binary(op=Gt lhs=n rhs=0) text=n > 0) "
         "(is_ensures=true cond=Binary(op=Ge lhs=result rhs=0) text=result >= 0)])]"},
        {"fn f(x int)\n    ensures x == old(self.count) + 1\n    return\n", "fns",
         "[(name=f params=[(name=x ty=int)] body=[Return()] contracts=[(is_ensures=true "
         "cond=Binary(op=Eq lhs=x rhs=Binary(op=Add lhs=old(self.count) rhs=1)) text=x == old(self.count) + 1 "
         "olds=[(name=old(self.count) value=Member(recv=self name=count))])])]"},
        {"struct Point\n    x int = 0\n    @observe y float\n    invariant x >= 0\n", "structs",
         "[(name=Point fields=[(name=x ty=int default=0) (name=y ty=float observe=true)] "
         "invariants=[(cond=Binary(op=Ge lhs=x rhs=0) text=x >= 0)])]"},
        {"unique struct H\n    fd int\n", "structs", "[(name=H is_unique=true fields=[(name=fd ty=int)])]"},
        {"type Meters = int", "structs",
         "[(name=Meters is_distinct=true fields=[(name=value ty=int)])]"},
        {"enum Shape[T]\n    Circle(r float)\n    Square(side float,)\n    Empty()\n    None\n", "enums",
         "[(name=Shape generics=[(name=T)] variants=[(name=Circle fields=[(name=r "
         "ty=float)]) (name=Square fields=[(name=side ty=float)]) (name=Empty) (name=None)])]"},
        {"error enum E\n    Bad\n", "enums", "[(name=E is_error=true variants=[(name=Bad)])]"},
        {"trait Ord Eq + Hash\n", "traits",
         "[(name=Ord supers=[(name=Eq) (name=Hash)])]"},
        {"trait Show\n    fn show(self) str\n    fn twice(self) str\n        return self.show()\n", "traits",
         "[(name=Show methods=[0 1])]"},
        {"impl Show for Point[T]\n    fn show(self) str\n        return \"p\"\n", "impls",
         "[(trait_name=Show target=(name=Point params=[(name=T)]) methods=[0])]"},
        {"impl Hash for Point\n    uses x, fn\n", "impls",
         "[(trait_name=Hash target=(name=Point) uses=[(name=x) (name=fn)])]"},
        {"N := 1 + 2\n", "consts", "[(name=N value=Binary(op=Add lhs=1 rhs=2))]"},
        {"let := 1\n", "consts", "[(name=let value=1)]"},
        {"use std.fs\nuse a.b as c\n", "uses",
         "[(path=[(name=std) (name=fs)]) (path=[(name=a) (name=b)] alias=(name=c))]"},
        {"\npub fn f()\n    return\n\npub X := 1\n", "public", "[2 5]"},
        {"struct S\n    pub a int\npub fn f()\n    return\n", "public", "[2 3]"},
    };
    for (const auto& c : cases) {
        std::string d;
        EXPECT_EQ(field(c.src, c.list, &d), c.want) << c.src;
        // The parser can report an error and still return a tree, as the recovery test below
        // shows, so a matching list alone does not prove that the source was accepted.
        EXPECT_EQ(d, "") << c.src;
    }
}

// Several rows settle how the type forms bind. `ref Node?` is an optional reference, not a
// reference to an optional. In `fn(int, str) bool ! E` the error belongs to the return type, not
// to the function type around it. After a leading `!`, the lone `int` is the success type, while
// `A | B` is a list of errors.
TEST(ParserDeclarations, Types) {
    const struct {
        const char* ty;
        const char* want;
    } cases[] = {
        {"Map[str, List[int]]", "Named(name=Map args=[str Named(name=List args=[int])])"},
        {"a.b.T", "a.b.T"},
        {"int??", "Optional(inner=Optional(inner=int))"},
        {"int ! ParseError | IoError", "Fallible(ok=int errors=[ParseError IoError])"},
        {"!", "Fallible()"},
        {"!int", "Fallible(ok=int)"},
        {"!A | B", "Fallible(errors=[A B])"},
        {"any fmt.Show", "AnyTrait(trait_name=fmt.Show)"},
        {"ref Node?", "Optional(inner=RefTo(inner=Node))"},
        {"*u8", "PtrTo(inner=u8)"},
        {"(int, str,)", "TupleType(elems=[int str])"},
        {"fn(int, str) bool ! E", "FnType(params=[int str] ret=Fallible(ok=bool errors=[E]))"},
        {"fn() ! E", "FnType(ret=Fallible(errors=[E]))"},
        {"fn(int)", "FnType(params=[int])"},
        {"fn() any Shape", "FnType(ret=AnyTrait(trait_name=Shape))"},
        {"T[4, int]", "Named(name=T args=[4 int])"},
        {"Result[int]", "Named(name=Result args=[int])"},
    };
    for (const auto& c : cases) {
        auto p = parse(std::string("fn f(x ") + c.ty + ")\n    return\n");
        // ASSERT ends the whole test at the first bad row, because the lines below index into
        // `fns` and `params`, which a failed parse may leave empty.
        ASSERT_EQ(diag_rules(p), "") << c.ty;
        ASSERT_EQ(p.prog.fns.size(), 1u) << c.ty;
        EXPECT_EQ(compact(p.prog.fns[0].params[0].ty.to_json()), c.want) << c.ty;
    }
}

// The whole diagnostic string is compared, so a second report that follows from the first mistake
// fails the row too.
TEST(ParserDeclarations, Diagnostics) {
    // A missing part is reported where it was expected. `fn f(a int = 1, b int)` gives 1:22, the
    // closing parenthesis that stands where the default of `b` would be, and `struct Point`
    // without members gives 2:1, the start of the next line. A word that doesn't belong is
    // reported at the word itself, as `pub` is at 1:1 in `pub impl`.
    const Case cases[] = {
        {"  x := 1\nfn f()\n    return\n", "fns", "lex.block.1@1:1"},
        {"pub impl Show for P\n", "impls", "mod.vis.2@1:1"},
        {"pub use a.b\n", "uses", "mod.use.2@1:1"},
        {"pub 5\n", "fns", "mod.vis.1@1:5"},
        {"export c fn f()\n    return\n", "fns", "ffi.export.1@1:1"},
        {"pub export go fn f()\n    return\n", "fns", "ffi.export.1@1:12"},
        {"impl Show\n", "impls", "trait.impl.1@1:6"},
        {"impl Show Point\n", "impls", "trait.impl.1@1:11"},
        {"N := 1 2\n", "consts", "lex.stmt.1@1:8"},
        {"let x = 5\n", "consts", "mod.const.1@1:1"},
        {"mut x := 1\n", "consts", "mod.const.1@1:1"},
        {"type Box[T] = int\n", "structs", "type.distinct.1@1:9"},
        {"type Name = Point\n", "structs", "type.distinct.1@1:13"},
        {"type Meters int\n", "structs", "type.distinct.1@1:13"},
        {"type Point struct\n", "structs", "gram.foreign.1@1:12"},
        {"struct P(x int)\n", "structs", "type.struct.1@1:9"},
        {"struct Point\nfn f()\n    return\n", "structs", "type.struct.1@2:1"},
        {"struct P\n    x: int\n", "structs", "type.struct.2@2:6"},
        {"struct P\n    fn m(self)\n        return\n    y int\n", "structs", "type.struct.2@2:5"},
        {"struct P\n    @weird x int\n", "structs", "gram.attr.6@2:6"},
        {"struct P\n    x int 5 6\n", "structs", "lex.stmt.1@2:11"},
        {"enum E\n    V(float)\n", "enums", "type.enum.2@2:7"},
        {"enum E\n    V(x int = 1)\n", "enums", "type.struct.8@2:13"},
        {"enum E\n    pub V\n", "enums", "mod.vis.2@2:5"},
        {"trait Box[T]\n", "traits", "trait.decl.3@1:10"},
        {"trait Empty\nfn f()\n    return\n", "traits", "trait.decl.1@2:1"},
        {"trait Show Base 1\n", "traits", "trait.decl.1@1:17"},
        {"trait S\n    type Item Foo\n    fn f(self)\n", "traits", "trait.decl.1@2:5"},
        {"trait S\n    x := 1\n", "traits", "trait.decl.1@2:5"},
        {"impl Hash for P\n    uses x\n    y := 1\n", "impls", "trait.hash.1@3:5"},
        {"fn f(x: int)\n    return\n", "fns", "gram.fn.2@1:7"},
        {"fn f(x mut Buf)\n    return\n", "fns", "gram.fn.2@1:8"},
        {"fn f() -> int\n    return\n", "fns", "gram.fn.2@1:8"},
        {"fn f(a int = 1, b int)\n    return\n", "fns", "expr.call.4@1:22"},
        {"fn m(self)\n    return\n", "fns", "trait.method.1@1:6"},
        {"fn T.m(x int, self)\n    return\n", "fns", "trait.method.1@1:15"},
        {"fn f(x int, ...)\n    return\n", "fns", "ffi.var.1@1:13"},
        {"extern rust fn f()\n", "fns", "ffi.decl.2@1:8"},
        {"fn a.B.c()\n    return\n", "fns", "mod.unit.4@1:7"},
        {"fn match()\n    return\n", "fns", "lex.kw.1@1:4"},
        {"fn f\n    return\n", "fns", "gram.fn.1@1:5"},
        {"fn f()\nfn g()\n    return\n", "fns", "gram.fn.1@2:1"},
        {"fn f(x &mut P)\n    return\n", "fns", "gram.fn.2@1:8"},
        {"fn f(x &P)\n    return\n", "fns", "gram.foreign.1@1:8"},
        {"fn f(x List<int>)\n    return\n", "fns", "gram.generic.1@1:12"},
        {"fn f(x error)\n    return\n", "fns", "err.type.1@1:8"},
        {"fn f(x (int,))\n    return\n", "fns", "type.tuple.1@1:8"},
        {"fn f(x fn(int) -> int)\n    return\n", "fns", "gram.fn.2@1:16"},
        {"fn f[T: Ord]()\n    return\n", "fns", "gen.decl.1@1:7"},
        {"@inline\nstruct S\n    x int\n", "fns", "gram.attr.2@1:8"},
        {"impl S for T\n    fn S.m(self)\n        return\n", "impls", "trait.impl.1@2:10"},
        {"impl S for T\n    fn m(move self)\n        return\n", "impls", "bootstrap.unsupported@2:15"},
        {"extern c fn f(x i32) i32 5\n", "fns", "ffi.decl.2@1:26"},
        {"42\n", "fns", "gram.syntax.1@1:1"},
    };
    for (const auto& c : cases) {
        std::string d;
        // The printed list is dropped; the call is made for the diagnostics it writes to `d`.
        field(c.src, c.list, &d);
        EXPECT_EQ(d, c.want) << c.src;
    }
}

// A broken function does not take the next one with it; a parameter
// without a type is reported and read on untyped, for the checker to offer
// the type its calls agree on.
TEST(ParserDeclarations, RecoveryKeepsTheNextFunction) {
    // `f` has a parameter with a colon but no type, and `g` a statement with no value. `h` is
    // intact and comes last, so it is found only if the parser gets past both.
    auto p = parse("fn f(x: )\n    return x\n\nfn g()\n    y := )\n    return\n\nfn h() int\n    return 1\n");
    // `f` gives two reports, the colon at 1:7 and the missing type at the parenthesis, 1:9. `g`
    // gives one, at the stray parenthesis on 5:10. A longer list would mean that recovery produced
    // errors of its own.
    EXPECT_EQ(diag_rules(p), "gram.fn.2@1:7 gram.fn.2@1:9 gram.syntax.1@5:10");
    ASSERT_EQ(p.prog.fns.size(), 3u);
    EXPECT_EQ(p.prog.fns[0].name, "f");
    ASSERT_EQ(p.prog.fns[0].params.size(), 1u);
    // The parameter stays in the list with a type that `is_untyped_param` recognises, so the
    // parameter count still matches the signature as written.
    EXPECT_TRUE(ast::is_untyped_param(p.prog.fns[0].params[0].ty));
    EXPECT_EQ(p.prog.fns[1].name, "g");
    EXPECT_EQ(p.prog.fns[2].name, "h");
}

TEST(ParserDeclarations, Messages) {
    auto first = [](const std::string& src) {
        auto p = parse(src);
        // A source without a report gives an empty `Diag`, so a comparison fails on its text
        // instead of indexing an empty list. The diagnostic is returned by value and outlives the
        // local `p`.
        return p.diags.empty() ? syntax::Diag{} : p.diags[0];
    };
    EXPECT_EQ(first("pub 5\n").message,
              "expected a declaration after `pub` (`fn`, `struct`, `enum`, `error`, `trait` or a constant), found an "
              "integer");
    EXPECT_EQ(first("pub export go fn f()\n    return\n").message, "`export go` is not supported");
    auto d = first("let x = 5\n");
    EXPECT_EQ(d.fix, "declare the constant with `:=`");
    // One fix title covers two edits here. `var x := 5` below already has `:=`, so there the fix
    // is just to remove the word.
    EXPECT_EQ(d.edits.size(), 2u);
    EXPECT_EQ(first("var x := 5\n").fix, "remove `var`");
    EXPECT_EQ(first("let x: int = 5\n").fixed, false);
    EXPECT_EQ(first("struct Point\nfn f()\n    return\n").message, "`struct Point` needs an indented block of members");
    d = first("struct P\n    x: int\n");
    ASSERT_EQ(d.edits.size(), 1u);
    EXPECT_EQ(d.edits[0].text, " ");
    // The colon is at column 6 and `int` starts at column 8. Ends are exclusive, so the edit also
    // takes the blank after the colon, and its own single space leaves `x int`.
    EXPECT_EQ(d.edits[0].end.col, 8);
    d = first("type Meters int\n");
    EXPECT_EQ(d.message, "a distinct type is written `type Meters = int`");
    EXPECT_EQ(d.edits[0].text, "= ");
    d = first("fn f(x mut Buf)\n    return\n");
    EXPECT_EQ(d.fix, "write `mut x`");
    // `mut` moves from behind the name to in front of it, which takes two edits. The next line
    // relies on their order.
    ASSERT_EQ(d.edits.size(), 2u);
    EXPECT_EQ(d.edits[0].text, "mut ");
    EXPECT_EQ(first("fn f() -> int\n    return\n").edits[0].end.col, 11);
    EXPECT_EQ(first("fn f(x List<int>)\n    return\n").help, "write `List[...]`");
    EXPECT_EQ(first("fn m(self)\n    return\n").help, "declare a method as `fn Type.m(self, ...)`");
    EXPECT_EQ(first("trait Empty\nfn f()\n    return\n").message, "`trait Empty` needs an indented block of methods");
    EXPECT_EQ(first("fn f\n    return\n").message, "expected `(` after the function name, found end of line");
    EXPECT_EQ(first("fn f()\nfn g()\n    return\n").message,
              "expected an indented block after the signature of `f`");
    EXPECT_EQ(first("fn match()\n    return\n").message, "`match` is a keyword and can't be used as a name");
}

}  // namespace
}  // namespace declarations_cases
