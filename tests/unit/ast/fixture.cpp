/*
 * Builds by hand one connected Program that reaches the variants of the syntax tree. program()
 * calls shapes() for its parameter types and stmts() for a body; stmts() wraps everything from
 * exprs(), and exprs() nests the result of arms() in a Match. All builders share the counter
 * `line` and take positions from it through p(), so a node added in one place shifts the positions
 * built after it. Index members tie the program's lists together, so the order in which functions,
 * files, traits and impls are appended matters.
 */
#include "fixture.hpp"

#include "ast/lines.hpp"

namespace fixture {

Pos Build::p() {
    ++line;
    return Pos{line, line % 7 + 1};
}

Ident Build::id(std::string n) { return Ident{std::move(n), p()}; }

Expr Build::name(std::string n) { return Expr{Expr::Name{std::move(n), p()}}; }

Expr Build::num(std::string v) { return Expr{Expr::Int{std::move(v), p()}}; }

TypeRef Build::ty(std::string n, std::vector<TypeRef> args) {
    return TypeRef{TypeShape{TypeShape::Named{std::move(n), std::move(args)}}, p()};
}

// Takes no position: the Eval holds just the expression, whose nodes carry theirs.
Stmt Build::eval(Expr e) { return Stmt{Stmt::Eval{std::move(e)}}; }

// The target is left absent here; stmts() builds the Break that has one.
Stmt Build::brk() { return Stmt{Stmt::Break{p(), std::nullopt}}; }

Arg Build::arg(Expr e) { return Arg{std::nullopt, false, false, std::move(e), std::nullopt}; }

// Fallible and FnType each come twice, once filled and once with their optional parts absent.
std::vector<TypeRef> Build::shapes() {
    std::vector<TypeRef> out;
    out.push_back(ty("Map", {ty("str"), ty("List", {ty("int")})}));
    out.push_back(TypeRef{TypeShape{TypeShape::Optional{ty("int")}}, p()});
    out.push_back(TypeRef{TypeShape{TypeShape::Fallible{ty("int"), std::vector<TypeRef>{ty("E1"), ty("E2")}}}, p()});
    out.push_back(TypeRef{TypeShape{TypeShape::Fallible{std::nullopt, std::nullopt}}, p()});
    out.push_back(TypeRef{TypeShape{TypeShape::AnyTrait{"mod.Show"}}, p()});
    out.push_back(TypeRef{TypeShape{TypeShape::RefTo{ty("Node")}}, p()});
    out.push_back(TypeRef{TypeShape{TypeShape::PtrTo{ty("u8")}}, p()});
    out.push_back(TypeRef{TypeShape{TypeShape::FnType{{ty("int"), ty("str")}, ty("bool")}}, p()});
    out.push_back(TypeRef{TypeShape{TypeShape::FnType{{}, std::nullopt}}, p()});
    out.push_back(TypeRef{TypeShape{TypeShape::TupleType{{ty("int"), ty("str")}}}, p()});
    return out;
}

std::vector<Arm> Build::arms() {
    std::vector<Arm> a;
    // The body is built inside the lambda, so the 0 of each arm gets a position of its own. Only
    // the second arm passes a guard.
    auto arm = [&](Pattern pt, std::optional<Expr> guard = std::nullopt) {
        a.push_back(Arm{std::move(pt), std::move(guard), {eval(num("0"))}});
    };
    arm(Pattern{Pattern::Wildcard{p()}});
    // The smallest signed 64-bit value, kept as text. Nothing here has to hold 9223372036854775808
    // as a number, which would be one above the largest such value.
    arm(Pattern{Pattern::Literal{Literal{Literal::IntLit{"-9223372036854775808"}}, p()}}, name("ok"));
    // The texts include a character outside ASCII, a quote and a line break; the last two are
    // characters that JSON has to escape.
    arm(Pattern{Pattern::Alt{{Pattern{Pattern::Literal{Literal{Literal::CharLit{"é"}}, p()}},
                              Pattern{Pattern::Literal{Literal{Literal::StrLit{"a\"b\n"}}, p()}},
                              Pattern{Pattern::Literal{Literal{Literal::BoolLit{true}}, p()}}},
                             p()}});
    arm(Pattern{Pattern::Variant{"geo.Shape", "Circle", std::vector<Ident>{id("r")}, p()}});
    // None has no binding list at all, while Empty in the next arm has a list with nothing in it.
    // The two are different values and must not be merged.
    arm(Pattern{Pattern::Variant{std::nullopt, "None", std::nullopt, p()}});
    arm(Pattern{Pattern::Variant{std::nullopt, "Empty", std::vector<Ident>{}, p()}});
    arm(Pattern{Pattern::Range{Literal{Literal::IntLit{"1"}}, Literal{Literal::IntLit{"9"}}, true, p()}});
    arm(Pattern{Pattern::TuplePat{{Pattern{Pattern::BindName{"x", p()}}, Pattern{Pattern::Wildcard{p()}}}, p()}});
    arm(Pattern{Pattern::Nested{"Opt", "Some", {Pattern{Pattern::BindName{"v", p()}}}, p()}});
    arm(Pattern{Pattern::StructPat{std::nullopt, "Point", {"x", "y"},
                                   {Pattern{Pattern::BindName{"a", p()}}, Pattern{Pattern::Wildcard{p()}}}, p()}});
    return a;
}

std::vector<Expr> Build::exprs() {
    std::vector<Expr> e;
    e.push_back(Expr{Expr::Str{"tab\there", p()}});
    e.push_back(Expr{Expr::Bytes{"00ff", p()}});
    // Sets all members, in the order fill, align, width, precision, hex and flags. The second Fmt
    // part takes a default FormatSpec, so a filled and a default one both occur.
    FormatSpec spec{"*", ">", 8, 2, true, "+0"};
    e.push_back(Expr{Expr::Interp{{InterpPart{InterpPart::Lit{"n = "}}, InterpPart{InterpPart::Hole{name("n")}},
                                   InterpPart{InterpPart::Fmt{name("x"), spec}},
                                   InterpPart{InterpPart::Fmt{name("y"), FormatSpec{}}}},
                                  p()}});
    e.push_back(num("16"));
    e.push_back(Expr{Expr::Float{2.5, p()}});
    e.push_back(Expr{Expr::Char{"x", p()}});
    e.push_back(Expr{Expr::Bool{true, p()}});
    e.push_back(Expr{Expr::NoneLit{p()}});
    e.push_back(Expr{Expr::Hole{p()}});
    e.push_back(name("self"));
    e.push_back(Expr{Expr::TypeArgs{"Channel", {ty("int")}, p()}});
    e.push_back(Expr{Expr::ListLit{{num("1"), num("2")}, p()}});
    // Sets every member, while arg() leaves the label, both flags and the last name unset. The
    // Call below holds one argument of each sort.
    Arg labelled{id("key"), true, true, name("v"), id("x")};
    e.push_back(Expr{Expr::Call{name("f"), {arg(num("1")), labelled}, p()}});
    e.push_back(Expr{Expr::Method{name("xs"), "push", p(), {arg(num("3"))}}});
    e.push_back(Expr{Expr::Member{name("t"), "0", p()}});
    // This range has a lower bound and no upper one, and the Range expression further down has the
    // reverse, so each bound is seen both set and absent.
    e.push_back(Expr{Expr::Index{name("xs"), Expr{Expr::Range{num("1"), std::nullopt, false, p()}}, p()}});
    e.push_back(Expr{Expr::Unary{UnOp::Spawn, name("g"), p()}});
    e.push_back(Expr{Expr::Unary{UnOp::Not, name("b"), p()}});
    e.push_back(Expr{Expr::Binary{BinOp::Or, name("a"), Expr{Expr::Binary{BinOp::Ge, name("b"), num("2"), p()}}, p()}});
    e.push_back(Expr{Expr::Range{std::nullopt, num("5"), true, p()}});
    e.push_back(Expr{Expr::MapLit{{MapEntry{Expr{Expr::Str{"k", p()}}, num("1")}}, p()}});
    e.push_back(Expr{Expr::SetLit{{num("1")}, p()}});
    e.push_back(Expr{Expr::TupleLit{{num("1"), name("b")}, p()}});
    std::vector<Branch> br;
    br.push_back(Branch{Cond{Cond::Bind{"v", p(), name("s")}}, {eval(name("v"))}});
    br.push_back(Branch{Cond{Cond::Test{name("c")}}, {}});
    e.push_back(Expr{Expr::If{br, std::vector<Stmt>{eval(num("0"))}, id("err"), p()}});
    // The else block is present but empty, which is not the same value as an absent one.
    e.push_back(Expr{Expr::If{{Branch{Cond{Cond::Test{name("c")}}, {}}}, std::vector<Stmt>{}, std::nullopt, p()}});
    // Braced members are evaluated left to right, so m gets the earliest position, the nodes of
    // the arms follow and the Match itself comes last.
    e.push_back(Expr{Expr::Match{name("m"), arms(), p()}});
    e.push_back(Expr{Expr::Try{name("r"), Expr{Expr::Str{"reading", p()}}, p()}});
    e.push_back(Expr{Expr::Try{name("r"), std::nullopt, p()}});
    // Both clauses are built once and then copied, so `one` carries the same positions in all
    // three comprehensions. `two` differs by unpacking into two binders whose flags are opposite.
    CompFor one{false, "x", p(), name("xs"), name("x"), {}};
    CompFor two{true, "(a, b)", p(), name("ps"), std::nullopt, {Binder{"a", p(), false}, Binder{"b", p(), true}}};
    e.push_back(Expr{Expr::Comp{CompKind::ListComp, name("x"), std::nullopt, {one}, p()}});
    e.push_back(Expr{Expr::Comp{CompKind::SetComp, name("x"), std::nullopt, {one}, p()}});
    e.push_back(Expr{Expr::Comp{CompKind::MapComp, name("a"), name("b"), {two, one}, p()}});
    e.push_back(Expr{Expr::OrElse{name("x"), Else{Else::Fallback{num("0")}}, p()}});
    e.push_back(Expr{Expr::OrElse{name("x"), Else{Else::Leave{Stmt{Stmt::Return{std::nullopt, p()}}}}, p()}});
    e.push_back(Expr{Expr::NewRef{num("0"), p()}});
    e.push_back(Expr{Expr::Closure{{ClosureParam{"x", p(), ty("int")}, ClosureParam{"y", p(), std::nullopt}},
                                   Expr{Expr::Binary{BinOp::Add, name("x"), name("y"), p()}},
                                   p()}});
    return e;
}

// The body is an argument, so its nodes get earlier positions than the function. The body member
// is optional and becomes present even for an empty vector; a caller that wants a function without
// body has to reset it.
FnDecl Build::plain_fn(std::string n, std::vector<Stmt> body) {
    FnDecl f;
    f.name = std::move(n);
    f.pos = p();
    f.body = std::move(body);
    return f;
}

std::vector<Stmt> Build::stmts() {
    std::vector<Stmt> s;
    s.push_back(Stmt{Stmt::Let{"x", p(), true, num("1"), std::nullopt}});
    // This handler names the error and has a body; the next one has neither.
    s.push_back(Stmt{Stmt::Let{"y", p(), false, name("m"), Else{Else::Handler{id("err"), {brk()}, p()}}}});
    s.push_back(Stmt{Stmt::Let{"z", p(), false, name("m"), Else{Else::Handler{std::nullopt, {}, p()}}}});
    s.push_back(Stmt{Stmt::Assign{name("x"), BinOp::Rem, num("2"), p()}});
    s.push_back(Stmt{Stmt::Assign{name("x"), std::nullopt, num("3"), p()}});
    s.push_back(Stmt{Stmt::While{Expr{Expr::Bool{true, p()}}, {brk()}, p()}});
    s.push_back(Stmt{Stmt::For{true, "i", p(), true, Expr{Expr::Range{num("0"), name("n"), false, p()}},
                               {Stmt{Stmt::Continue{p(), p()}}}, p(), {}, {}}});
    s.push_back(Stmt{Stmt::Break{p(), p()}});
    s.push_back(Stmt{Stmt::Continue{p(), std::nullopt}});
    s.push_back(Stmt{Stmt::Return{num("1"), p()}});
    s.push_back(Stmt{Stmt::Handle{name("h"), Else{Else::Leave{brk()}}}});
    s.push_back(Stmt{Stmt::Defer{eval(name("close")), p()}});
    s.push_back(Stmt{Stmt::With{name("m"), "v", p(), {eval(name("v"))}, p()}});
    s.push_back(Stmt{Stmt::Unsafe{{}, p()}});
    s.push_back(Stmt{Stmt::LetTuple{{Binder{"a", p(), true}, Binder{"_", p(), false}}, name("t"), p()}});
    s.push_back(Stmt{Stmt::LocalFn{plain_fn("inner", {eval(num("7"))})}});
    std::vector<SelectArm> arms;
    arms.push_back(SelectArm{SelectOp{SelectOp::Recv{"_", p(), name("ch")}}, {brk()}, p()});
    arms.push_back(SelectArm{SelectOp{SelectOp::Send{name("ch"), num("1")}}, {}, p()});
    arms.push_back(SelectArm{SelectOp{SelectOp::After{num("10")}}, {}, p()});
    arms.push_back(SelectArm{SelectOp{SelectOp::Closed{}}, {}, p()});
    s.push_back(Stmt{Stmt::Select{arms, p()}});
    // Adds each expression as an Eval statement, a kind that no push above adds at this level.
    // Moving out of the elements is fine, as the loop keeps the temporary vector alive and nothing
    // else uses it.
    for (Expr& e : exprs()) s.push_back(eval(std::move(e)));
    return s;
}

// The bounds are built before p() runs here: for T with the bounds Ord and Hash, T gets the latest
// of the three positions.
GenericParam Build::gp(std::string n, std::vector<Ident> bounds, bool is_const) {
    return GenericParam{std::move(n), p(), std::move(bounds), is_const};
}

Program Build::program() {
    Program prog;
    // fns[0]: a method with everything set
    FnDecl f;
    f.attrs = {Attr{"variadic c", p(), std::nullopt}, Attr{"caps", p(), "fs.read,net"}};
    f.owner = Owner{"Grid", p(), std::vector<GenericParam>{gp("T", {id("Ord"), id("Hash")})}};
    f.name = "fill";
    f.pos = p();
    f.doc = "Fills the grid.";
    f.generics = {gp("N", {id("int")}, true)};
    f.receiver = Receiver{true, false};
    f.params = {Param{"rows", p(), true, false, ty("int"), num("1")}};
    // Adds ten parameters after `rows`, so fns[0] has eleven. They share the name "p" and are told
    // apart by type and position.
    for (TypeRef& t : shapes()) f.params.push_back(Param{"p", p(), false, true, t, std::nullopt});
    f.ret = TypeRef{TypeShape{TypeShape::Fallible{ty("Json"), std::nullopt}}, p()};
    f.body = stmts();
    // Points at impls[0], which is appended further down and lists fns[0] as its method. Both ends
    // must change together.
    f.within = Within{Within::InImpl{0}};
    f.contracts = {Contract{true, name("old(n)"), "result > old(n)", p(), {Old{"old(n)", name("n")}}},
                   Contract{false, Expr{Expr::Bool{true, p()}}, "true", p(), {}}};
    // Index of the trait method appended next. With three functions in the program, 0 to 2 are the
    // indexes in range.
    f.inherits = 1;
    f.unsafe_fn = true;
    f.ext = Extern{"m"};
    prog.fns.push_back(f);
    // fns[1]: a trait method without body; fns[2]: extern c fn
    FnDecl sig = plain_fn("show", {});
    // plain_fn made an empty body present, and this function needs it absent.
    sig.body = std::nullopt;
    sig.within = Within{Within::InTrait{0}};
    prog.fns.push_back(sig);
    FnDecl ext = plain_fn("puts", {});
    ext.body = std::nullopt;
    // The Extern is present but holds nothing, beside fns[0], whose Extern holds "m".
    ext.ext = Extern{std::nullopt};
    prog.fns.push_back(ext);

    Field fld{"w", p(), "width", ty("float"), true, Expr{Expr::Float{1.0, p()}}};
    prog.structs.push_back(StructDecl{"geo.Box", p(), std::nullopt, true, true, false, {gp("T", {})}, {fld},
                                      {Contract{false, name("ok"), "ok", p(), {}}}});
    // The three flags are the reverse of those of geo.Box, which has true, true, false, so each is
    // seen in both states. The optional text after the position is set here and absent there.
    prog.structs.push_back(
        StructDecl{"Meters", p(), "doc", false, false, true, {}, {Field{"value", p(), std::nullopt, ty("float"), false, std::nullopt}}, {}});
    prog.enums.push_back(EnumDecl{"Shape", p(), std::nullopt, true, false, {gp("T", {})},
                                  {Variant{"Circle", p(), "round", {Field{"r", p(), std::nullopt, ty("float"), false, std::nullopt}}},
                                   Variant{"Empty", p(), std::nullopt, {}}}});
    // The method index 1 is `show`, whose `within` points back at traits[0].
    prog.traits.push_back(TraitDecl{"Show", p(), "shows", {1}, id("gen_show"), {id("Eq")}});
    prog.impls.push_back(ImplDecl{"Hash", p(), Owner{"Grid", p(), std::nullopt}, p(), {0}, {id("w")}});
    prog.consts.push_back(ConstDecl{"MAX", p(), std::nullopt, num("10")});
    prog.uses.push_back(Use{{id("std"), id("fs")}, std::nullopt, p()});
    prog.uses.push_back(Use{{id("__c_stdio_2eh")}, id("io"), p()});
    prog.public_ = {3, 9};
    prog.files.push_back(SourceFile{"main.zyl", "", 0});
    // Becomes files[1], the index that the Generated entry below uses, so it has to stay second.
    prog.files.push_back(SourceFile{"gen:impl:Grid.Hash", "geo", FILE_LINES});
    prog.grants.push_back(Grant{"pkg", {"fs"}, {"fs=/tmp"}, p(), true});
    prog.unsafe_allowed = std::vector<std::string>{"pkg"};
    prog.driver_allowed = {"drv"};
    prog.generated.push_back(Generated{1, p(), "Grid.Hash", "derive_hash"});
    // asks is present and holds one position while else_ops is absent, so both states of an
    // optional member occur at program level.
    prog.asks = std::vector<Pos>{p()};
    prog.else_ops = std::nullopt;
    return prog;
}

}  // namespace fixture
