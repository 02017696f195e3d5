// The expression walk: the direct parts of an expression in source order.
// Comprehensions and `ref` values yield nothing, so no analysis built on it
// looks inside them.
#include "check/expr/expr_walk.hpp"

#include "ast/walk.hpp"
#include "check/checker.hpp"

namespace zyl::check {

namespace {

using E = ast::Expr;

void add(std::vector<Node>& out, const E& e) { out.push_back(Node{Node::Kind::NExpr, &e, nullptr}); }
void add_block(std::vector<Node>& out, const std::vector<ast::Stmt>& b) {
    out.push_back(Node{Node::Kind::NBlock, nullptr, &b});
}

}  // namespace

// Test is tried first; std::get then throws if the condition is neither Test nor Bind, so a new
// kind of condition needs its own branch here. The reference points into `c` and lives no longer
// than it does.
const ast::Expr& cond_value(const ast::Cond& c) {
    if (auto* t = std::get_if<ast::Cond::Test>(&c.v)) return t->value;
    return std::get<ast::Cond::Bind>(c.v).value;
}

// A bare `return` also gives null, so callers test the pointer before they use it.
const ast::Expr* leave_value(const ast::Stmt& s) {
    if (auto* r = std::get_if<ast::Stmt::Return>(&s.v); r && r->value) return &*r->value;
    return nullptr;
}

// The nodes hold pointers into the tree of `e`, not copies. The list is good only while that tree
// stays alive and its statement vectors aren't changed.
std::vector<Node> expr_walk(const ast::Expr& e) {
    std::vector<Node> out;
    // The result is an empty list, so mentions_in finds no part to search in such an expression
    // and answers false.
    if (e.kind() == E::Kind::Comp || e.kind() == E::Kind::NewRef) return out;
    ast::for_each_part(
        e, [&](const E& x) { add(out, x); }, [&](const std::vector<ast::Stmt>& b) { add_block(out, b); },
        [&](const ast::Else& els) {
            // A leaving `else` gives only the value it returns.
            if (auto* f = std::get_if<ast::Else::Fallback>(&els.v)) add(out, f->value);
            else if (auto* l = std::get_if<ast::Else::Leave>(&els.v)) {
                // A leaving statement without a value, such as a bare `return`, adds no node at
                // all.
                if (const ast::Expr* v = leave_value(*l->stmt)) add(out, *v);
            } else add_block(out, std::get<ast::Else::Handler>(els.v).body);
        });
    return out;
}

namespace {

bool mentions_in(const ast::Expr& e, const std::string& n, int64_t depth);

// The depth is passed on unchanged, because only the step from an expression to its parts counts
// as a level. A statement costs nothing extra on its way to the bound.
bool stmt_mentions_in(const ast::Stmt& s, const std::string& n, int64_t depth) {
    using S = ast::Stmt;
    switch (s.kind()) {
        case S::Kind::Let: return mentions_in(std::get<S::Let>(s.v).value, n, depth);
        case S::Kind::Assign: {
            const auto& a = std::get<S::Assign>(s.v);
            return mentions_in(*a.target, n, depth) || mentions_in(a.value, n, depth);
        }
        case S::Kind::Return: {
            const auto& r = std::get<S::Return>(s.v);
            // The test for a value comes first, since a bare `return` has nothing to dereference.
            return r.value && mentions_in(*r.value, n, depth);
        }
        case S::Kind::Eval: return mentions_in(std::get<S::Eval>(s.v).value, n, depth);
        case S::Kind::Handle: return mentions_in(std::get<S::Handle>(s.v).value, n, depth);
        case S::Kind::While:
        case S::Kind::For:
        case S::Kind::Break:
        case S::Kind::Continue:
        case S::Kind::Defer:
        case S::Kind::With:
        case S::Kind::Unsafe:
        case S::Kind::LetTuple:
        case S::Kind::LocalFn:
        case S::Kind::Select: return false;
    }
    return false;
}

// Past the depth bound a part counts as mentioning the name: the answer
// that keeps every rewrite built on it from going ahead.
bool mentions_in(const ast::Expr& e, const std::string& n, int64_t depth) {
    // This comes before any other test, so a very deep tree ends the recursion here. An expression
    // exactly at the limit is still examined.
    if (depth > WALK_DEPTH_LIMIT) return true;
    // A name has no parts, so the answer is settled here. Only the spelling is compared: another
    // local of the same name counts as a mention too.
    if (auto* x = std::get_if<ast::Expr::Name>(&e.v)) return x->name == n;
    for (const Node& part : expr_walk(e)) {
        if (part.kind == Node::Kind::NExpr) {
            if (mentions_in(*part.expr, n, depth + 1)) return true;
        } else {
            for (const auto& s : *part.block)
                if (stmt_mentions_in(s, n, depth + 1)) return true;
        }
    }
    return false;
}

// An `if` or a `match` is held whatever it contains, even when `n` appears nowhere in it, because
// its branches break the straight line that held_block_names looks for.
bool held(const ast::Expr& e, const std::string& n) {
    return e.kind() == ast::Expr::Kind::If || e.kind() == ast::Expr::Kind::Match || mentions_name(e, n);
}

}  // namespace

bool mentions_name(const ast::Expr& e, const std::string& n) { return mentions_in(e, n, 0); }
bool stmt_mentions(const ast::Stmt& s, const std::string& n) { return stmt_mentions_in(s, n, 0); }

// The first statement that isn't plain settles the answer as true. An empty list gives false.
bool held_block_names(const std::vector<ast::Stmt>& body, const std::string& n) {
    using S = ast::Stmt;
    for (const auto& s : body) {
        switch (s.kind()) {
            case S::Kind::Let: {
                const auto& l = std::get<S::Let>(s.v);
                // A `let` with an `else` can go two ways, so it counts without a look at its value
                // or at the name.
                if (l.otherwise || held(l.value, n)) return true;
                break;
            }
            case S::Kind::Assign: {
                const auto& a = std::get<S::Assign>(s.v);
                if (held(*a.target, n) || held(a.value, n)) return true;
                break;
            }
            // These two carry no expression that could name `n`, so the scan moves on to the next
            // statement.
            case S::Kind::Break:
            case S::Kind::Continue: break;
            case S::Kind::Return: {
                const auto& r = std::get<S::Return>(s.v);
                if (r.value && held(*r.value, n)) return true;
                break;
            }
            case S::Kind::Eval:
                if (held(std::get<S::Eval>(s.v).value, n)) return true;
                break;
            // Statements of these kinds give true without being searched, so true doesn't prove
            // that `n` is mentioned. Callers may rely only on a false answer.
            case S::Kind::While:
            case S::Kind::For:
            case S::Kind::Handle:
            case S::Kind::Defer:
            case S::Kind::With:
            case S::Kind::Unsafe:
            case S::Kind::LetTuple:
            case S::Kind::LocalFn:
            case S::Kind::Select: return true;
        }
    }
    return false;
}

}  // namespace zyl::check
