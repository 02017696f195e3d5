/*
 * Checks the order in which the syntax tree walks hand out a node's children, and that a walk ends
 * when a callback answers true. Each row pairs a hand-built node with two expected texts: one for
 * the flat walk, one for the walk that keeps blocks and else parts whole. The label helpers turn
 * visited children into such text, so a wrong order, a lost child or a child given to the wrong
 * callback shows as a string difference. The same rows feed the stopping test, which relies on a
 * space standing between children and never inside one.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ast/walk.hpp"

namespace children_cases {

using namespace zyl;
using namespace zyl::ast;

namespace {

// Children are names, and statements evaluate a name: "a" is an expression
// child, "{a}" a statement child, "[a b]" a block, "<...>" an `else` part.
Expr N(const std::string& n) { return Expr{Expr::Name{n, Pos{}}}; }
Stmt S(const std::string& n) { return Stmt{Stmt::Eval{N(n)}}; }
// No label, neither flag set and no trailing name, so the value is the only thing in the argument
// to visit.
Arg A(const std::string& n) { return Arg{std::nullopt, false, false, N(n), std::nullopt}; }

// A child that is not a plain name gives "?", so rows must be built from N and S for their texts
// to match.
std::string label(const Expr& e) {
    auto* n = std::get_if<Expr::Name>(&e.v);
    return n ? n->name : "?";
}
std::string label(const Stmt& s) {
    auto* ev = std::get_if<Stmt::Eval>(&s.v);
    return ev ? "{" + label(ev->value) + "}" : "{?}";
}

// The separator goes in only once there is text: adding "a" and then "{b}" to an empty string
// gives "a {b}".
void add(std::string& out, const std::string& x) { out += (out.empty() ? "" : " ") + x; }

// An empty block still reads "[]", so a walk that hands out an empty body differs from one that
// skips it.
std::string block_text(const std::vector<Stmt>& b) {
    std::string out;
    for (const auto& s : b) add(out, label(s));
    return "[" + out + "]";
}

// Flattens what is inside the else part: a handler with the statements b and c reads "<{b} {c}>",
// without the square brackets of a block.
std::string else_text(const Else& e) {
    std::string out;
    for_each_child(
        e, [&](const Expr& x) { add(out, label(x)); }, [&](const Stmt& x) { add(out, label(x)); });
    return "<" + out + ">";
}

// The callbacks return nothing here, so the walk has no answer to stop on and visits every child.
// In stop_after they return bool.
template <class Node>
std::string flat(const Node& n) {
    std::string out;
    for_each_child(
        n, [&](const Expr& x) { add(out, label(x)); }, [&](const Stmt& x) { add(out, label(x)); });
    return out;
}

std::string parts(const Expr& e) {
    std::string out;
    for_each_part(
        e, [&](const Expr& x) { add(out, label(x)); }, [&](const std::vector<Stmt>& b) { add(out, block_text(b)); },
        [&](const Else& x) { add(out, else_text(x)); });
    return out;
}

// Needs one callback more than the expression form, for a statement held directly. The statement
// in a Defer arrives that way and reads "{a}", while the body of an Unsafe arrives as a block and
// reads "[{a}]".
std::string parts(const Stmt& s) {
    std::string out;
    for_each_part(
        s, [&](const Expr& x) { add(out, label(x)); }, [&](const std::vector<Stmt>& b) { add(out, block_text(b)); },
        [&](const Stmt& x) { add(out, label(x)); }, [&](const Else& x) { add(out, else_text(x)); });
    return out;
}

// Stops at the k-th child (counting from 1); returns the walk's answer and
// the children seen.
template <class Node>
std::pair<bool, std::string> stop_after(const Node& n, size_t k) {
    std::string out;
    size_t seen = 0;
    // Records the child before answering, so the child that stops the walk is part of the text.
    auto note = [&](const std::string& x) {
        add(out, x);
        return ++seen == k;
    };
    bool stopped = for_each_child(
        n, [&](const Expr& x) { return note(label(x)); }, [&](const Stmt& x) { return note(label(x)); });
    return {stopped, out};
}

// Counts the separators plus one: "a {b} c" has two spaces and gives 3. Empty text needs its own
// case, since it would otherwise count as one word.
size_t count_words(const std::string& s) {
    if (s.empty()) return 0;
    size_t n = 1;
    for (char c : s) n += c == ' ';
    return n;
}

// Needs k to be no more than the word count. For "a b c" and k = 2 it cuts "a" at 0, moves on to 2
// and cuts "b", giving "a b".
std::string first_words(const std::string& s, size_t k) {
    std::string out;
    size_t at = 0;
    for (size_t i = 0; i < k; ++i) {
        size_t end = s.find(' ', at);
        add(out, s.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // After the last word `end` is npos and this sum wraps to 0, so one more turn would start
        // again at the first word.
        at = end + 1;
    }
    return out;
}

struct ExprRow {
    Expr e;
    std::string children;  // flattened
    std::string parts;     // blocks and else parts kept whole
};

// Several kinds have a further row with an optional member absent or another form of it.
// EveryExpressionKind counts the kinds, so a new alternative needs a row here.
std::vector<ExprRow> expr_rows() {
    using I = InterpPart;
    std::vector<ExprRow> r;
    auto row = [&](Expr e, std::string flat_, std::string parts_ = "=") {
        // "=" means that the parts text equals the flat one, which holds for nodes without a block
        // or else part. The copy must be made before flat_ is moved from.
        if (parts_ == "=") parts_ = flat_;
        r.push_back(ExprRow{std::move(e), std::move(flat_), std::move(parts_)});
    };
    row(Expr{Expr::Str{"s", {}}}, "");
    row(Expr{Expr::Bytes{"00", {}}}, "");
    row(Expr{Expr::Interp{{I{I::Lit{"x"}}, I{I::Hole{N("a")}}, I{I::Fmt{N("b"), FormatSpec{}}}}, {}}}, "a b");
    row(Expr{Expr::Int{"1", {}}}, "");
    row(Expr{Expr::Float{1.5, {}}}, "");
    row(Expr{Expr::Char{"c", {}}}, "");
    row(Expr{Expr::Bool{true, {}}}, "");
    row(Expr{Expr::NoneLit{{}}}, "");
    row(Expr{Expr::Hole{{}}}, "");
    row(N("x"), "");
    row(Expr{Expr::TypeArgs{"f", {}, {}}}, "");
    row(Expr{Expr::ListLit{{N("a"), N("b")}, {}}}, "a b");
    row(Expr{Expr::Call{N("a"), {A("b"), A("c")}, {}}}, "a b c");
    row(Expr{Expr::Method{N("a"), "m", {}, {A("b")}}}, "a b");
    row(Expr{Expr::Member{N("a"), "f", {}}}, "a");
    row(Expr{Expr::Index{N("a"), N("b"), {}}}, "a b");
    row(Expr{Expr::Unary{UnOp::Neg, N("a"), {}}}, "a");
    row(Expr{Expr::Binary{BinOp::Add, N("a"), N("b"), {}}}, "a b");
    row(Expr{Expr::Range{N("a"), N("b"), false, {}}}, "a b");
    // An absent lower bound is skipped and leaves no trace in the text.
    row(Expr{Expr::Range{std::nullopt, N("b"), true, {}}}, "b");
    row(Expr{Expr::MapLit{{MapEntry{N("a"), N("b")}, MapEntry{N("c"), N("d")}}, {}}}, "a b c d");
    row(Expr{Expr::SetLit{{N("a")}, {}}}, "a");
    row(Expr{Expr::TupleLit{{N("a"), N("b")}, {}}}, "a b");
    // Each branch gives its condition and then its body before the next branch begins, and the
    // else block comes last. Test and Bind both hand out just their expression.
    row(Expr{Expr::If{{Branch{Cond{Cond::Test{N("a")}}, {S("b")}}, Branch{Cond{Cond::Bind{"x", {}, N("c")}}, {S("d")}}},
                      std::vector<Stmt>{S("e"), S("f")},
                      std::nullopt,
                      {}}},
        "a {b} c {d} {e} {f}", "a [{b}] c [{d}] [{e} {f}]");
    // An empty branch body is still a part, "[]", but adds nothing to the flat text. An absent
    // else block is no part at all.
    row(Expr{Expr::If{{Branch{Cond{Cond::Test{N("a")}}, {}}}, std::nullopt, std::nullopt, {}}}, "a", "a []");
    // The guard b comes before the body of its arm. The second arm has no guard, so only its block
    // follows.
    row(Expr{Expr::Match{N("a"),
                         {Arm{Pattern{Pattern::Wildcard{}}, N("b"), {S("c")}},
                          Arm{Pattern{Pattern::Wildcard{}}, std::nullopt, {S("d")}}},
                         {}}},
        "a b {c} {d}", "a b [{c}] [{d}]");
    row(Expr{Expr::Try{N("a"), N("b"), {}}}, "a b");
    row(Expr{Expr::Try{N("a"), std::nullopt, {}}}, "a");
    // The clauses run before the element and the value.
    row(Expr{Expr::Comp{CompKind::MapComp,
                        N("a"),
                        N("b"),
                        {CompFor{false, "x", {}, N("c"), N("d"), {}}, CompFor{false, "y", {}, N("e"), std::nullopt, {}}},
                        {}}},
        "c d e a b");
    // This row and the next two cover the else forms: a fallback expression, a single statement
    // and a handler body. The flat walk looks through all three.
    row(Expr{Expr::OrElse{N("a"), Else{Else::Fallback{N("b")}}, {}}}, "a b", "a <b>");
    row(Expr{Expr::OrElse{N("a"), Else{Else::Leave{S("b")}}, {}}}, "a {b}", "a <{b}>");
    row(Expr{Expr::OrElse{N("a"), Else{Else::Handler{std::nullopt, {S("b"), S("c")}, {}}}, {}}}, "a {b} {c}",
        "a <{b} {c}>");
    row(Expr{Expr::NewRef{N("a"), {}}}, "a");
    row(Expr{Expr::Closure{{ClosureParam{"p", {}, std::nullopt}}, N("a"), {}}}, "a");
    return r;
}

struct StmtRow {
    Stmt s;
    std::string children;
    std::string parts;
};

std::vector<StmtRow> stmt_rows() {
    std::vector<StmtRow> r;
    auto row = [&](Stmt s, std::string flat_, std::string parts_ = "=") {
        if (parts_ == "=") parts_ = flat_;
        r.push_back(StmtRow{std::move(s), std::move(flat_), std::move(parts_)});
    };
    // A local function hands out its body as a block. One whose body is absent has no parts, which
    // differs from the "[]" of an empty body.
    FnDecl with_body;
    with_body.body = std::vector<Stmt>{S("a"), S("b")};
    FnDecl without_body;
    auto arm = [](SelectOp op, const std::string& body) { return SelectArm{std::move(op), {S(body)}, {}}; };

    row(Stmt{Stmt::Let{"x", {}, false, N("a"), Else{Else::Fallback{N("b")}}}}, "a b", "a <b>");
    row(Stmt{Stmt::Let{"x", {}, false, N("a"), std::nullopt}}, "a");
    row(Stmt{Stmt::Assign{N("a"), BinOp::Add, N("b"), {}}}, "a b");
    row(Stmt{Stmt::While{N("a"), {S("b")}, {}}}, "a {b}", "a [{b}]");
    row(Stmt{Stmt::For{false, "x", {}, false, N("a"), {S("b")}, {}, {}, {}}}, "a {b}", "a [{b}]");
    row(Stmt{Stmt::Break{{}, std::nullopt}}, "");
    row(Stmt{Stmt::Continue{{}, std::nullopt}}, "");
    row(Stmt{Stmt::Return{N("a"), {}}}, "a");
    row(Stmt{Stmt::Return{std::nullopt, {}}}, "");
    row(Stmt{Stmt::Eval{N("a")}}, "a");
    row(Stmt{Stmt::Handle{N("a"), Else{Else::Leave{S("b")}}}}, "a {b}", "a <{b}>");
    row(Stmt{Stmt::Defer{S("a"), {}}}, "{a}");
    row(Stmt{Stmt::With{N("a"), "m", {}, {S("b")}, {}}}, "a {b}", "a [{b}]");
    row(Stmt{Stmt::Unsafe{{S("a")}, {}}}, "{a}", "[{a}]");
    row(Stmt{Stmt::LetTuple{{}, N("a"), {}}}, "a");
    row(Stmt{Stmt::LocalFn{with_body}}, "{a} {b}", "[{a} {b}]");
    row(Stmt{Stmt::LocalFn{without_body}}, "");
    // Every arm's head before any arm's body.
    row(Stmt{Stmt::Select{{arm(SelectOp{SelectOp::Recv{"v", {}, N("a")}}, "b"),
                           arm(SelectOp{SelectOp::Send{N("c"), N("d")}}, "e"),
                           arm(SelectOp{SelectOp::After{N("f")}}, "g"), arm(SelectOp{SelectOp::Closed{}}, "h")},
                          {}}},
        "a c d f {b} {e} {g} {h}", "a c d f [{b}] [{e}] [{g}] [{h}]");
    return r;
}

TEST(Children, EveryExpressionKind) {
    std::set<Expr::Kind> kinds;
    for (const auto& row : expr_rows()) {
        kinds.insert(row.e.kind());
        // A failure then shows the kind as a number; rows of the same kind share it.
        SCOPED_TRACE(int(row.e.kind()));
        EXPECT_EQ(flat(row.e), row.children);
        EXPECT_EQ(parts(row.e), row.parts);
    }
    // The set drops repeated kinds, so this fails when the variant has an alternative without a
    // row.
    EXPECT_EQ(kinds.size(), std::variant_size_v<decltype(Expr{}.v)>);
}

TEST(Children, EveryStatementKind) {
    std::set<Stmt::Kind> kinds;
    for (const auto& row : stmt_rows()) {
        kinds.insert(row.s.kind());
        SCOPED_TRACE(int(row.s.kind()));
        EXPECT_EQ(flat(row.s), row.children);
        EXPECT_EQ(parts(row.s), row.parts);
    }
    EXPECT_EQ(kinds.size(), std::variant_size_v<decltype(Stmt{}.v)>);
}

// A true answer stops the walk at once, wherever the child sits.
TEST(Children, StopsAtTheFirstTrueAnswer) {
    // For the While row, "a {b}", k = 1 must see "a" and k = 2 must see "a {b}". Both must answer
    // true, even though the second stop leaves nothing to skip.
    auto check = [](const auto& node, const std::string& children) {
        size_t n = count_words(children);
        for (size_t k = 1; k <= n; ++k) {
            SCOPED_TRACE(children + " stopping at " + std::to_string(k));
            auto [stopped, seen] = stop_after(node, k);
            EXPECT_TRUE(stopped);
            EXPECT_EQ(seen, first_words(children, k));
        }
        // No child is number n + 1, so the walk must finish and return false. For a node without
        // children this is the only check made, as n is 0 and the loop does not run.
        auto [stopped, seen] = stop_after(node, n + 1);
        EXPECT_FALSE(stopped);
        EXPECT_EQ(seen, children);
    };
    for (const auto& row : expr_rows()) check(row.e, row.children);
    for (const auto& row : stmt_rows()) check(row.s, row.children);
}

}  // namespace

}  // namespace children_cases
