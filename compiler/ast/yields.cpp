// The parts of a `select`, and yield statements: the parser writes
// `yield e` as a call statement of the plain name `yield`.
#include "ast/walk.hpp"

namespace zyl::ast {

// Copies the pieces of a `select`'s arms into flat lists, and builds, recognises and searches for
// yield statements, which have no node kind of their own. yield_call and yield_arg are two ends of
// one convention: what the first builds, the second accepts. The operand getters and the Yields
// walker all go through yield_arg, so they agree on what counts as a yield. The walker's only
// state is a depth counter, and its functions call one another until a yield is found.
std::vector<Expr> select_heads(const std::vector<SelectArm>& arms) {
    std::vector<Expr> out;
    for (auto& arm : arms) {
        // A Send arm adds two entries and a Closed arm none, so a position in the result is not an
        // arm number: Recv, Send, Closed, After give 1 + 2 + 0 + 1 = 4 heads.
        switch (arm.op.kind()) {
        case SelectOp::Kind::Recv: out.push_back(std::get<SelectOp::Recv>(arm.op.v).chan); break;
        case SelectOp::Kind::Send: {
            auto& s = std::get<SelectOp::Send>(arm.op.v);
            out.push_back(s.chan);
            out.push_back(s.value);
            break;
        }
        case SelectOp::Kind::After: out.push_back(std::get<SelectOp::After>(arm.op.v).ms); break;
        case SelectOp::Kind::Closed: break;
        }
    }
    return out;
}

// Gives one entry per arm, even for an empty body, so index i here is arm i, unlike in the list of
// heads.
std::vector<std::vector<Stmt>> select_bodies(const std::vector<SelectArm>& arms) {
    std::vector<std::vector<Stmt>> out;
    out.reserve(arms.size());
    for (auto& arm : arms) out.push_back(arm.body);
    return out;
}

bool select_has_fallback(const std::vector<SelectArm>& arms) {
    for (auto& arm : arms) {
        auto k = arm.op.kind();
        if (k == SelectOp::Kind::After || k == SelectOp::Kind::Closed) return true;
    }
    return false;
}

Stmt yield_call(const Expr& value, const Pos& pos) {
    std::vector<Arg> args;
    // Exactly one argument, since yield_arg turns down a call with any other count.
    args.push_back(Arg{std::nullopt, false, false, value, std::nullopt});
    return Stmt{Stmt::Eval{Expr{Expr::Call{Expr{Expr::Name{"yield", pos}}, std::move(args), pos}}}};
}

bool is_yield_callee(const Expr& e) {
    auto* n = std::get_if<Expr::Name>(&e.v);
    return n && n->name == "yield";
}

namespace {

// The result points into `e` and lives no longer than that tree; yield_operand hands out a copy
// instead. `yield(a, b)` gives null and so counts as an ordinary call.
const Expr* yield_arg(const Expr& e) {
    auto* c = std::get_if<Expr::Call>(&e.v);
    if (!c || !is_yield_callee(*c->callee) || c->args.size() != 1) return nullptr;
    return &c->args[0].value;
}

bool is_yield_stmt(const Stmt& s) {
    auto* ev = std::get_if<Stmt::Eval>(&s.v);
    return ev && yield_arg(ev->value);
}

// Past the depth bound the answer is "no yield"; the tree readers never
// build trees that deep.
struct Yields {
    int depth = 0;

    // Holds one level for as long as it lives, so every early return in stmt and expr gives its
    // level back.
    struct Deeper {
        int& d;
        explicit Deeper(int& depth) : d(depth) { ++d; }
        ~Deeper() { --d; }
    };

    bool block(const std::vector<Stmt>& body) {
        for (auto& s : body)
            if (stmt(s)) return true;
        return false;
    }

    bool else_part(const Else& e) {
        return for_each_child(e, [&](const Expr& x) { return expr(x); }, [&](const Stmt& x) { return stmt(x); });
    }

    bool stmt(const Stmt& s) {
        Deeper guard(depth);
        if (depth > WALK_DEPTH_LIMIT) return false;
        // Must come before the switch: an Eval statement reaches the default case, where expr
        // answers false for a call.
        if (is_yield_stmt(s)) return true;
        // Loop heads, assignment targets, `select` heads and the values of
        // `return` and tuple bindings are not looked into.
        switch (s.kind()) {
        case Stmt::Kind::Assign: return expr(std::get<Stmt::Assign>(s.v).value);
        case Stmt::Kind::While: return block(std::get<Stmt::While>(s.v).body);
        case Stmt::Kind::For: return block(std::get<Stmt::For>(s.v).body);
        case Stmt::Kind::With: return block(std::get<Stmt::With>(s.v).body);
        case Stmt::Kind::Select:
            for (auto& arm : std::get<Stmt::Select>(s.v).arms)
                if (block(arm.body)) return true;
            return false;
        case Stmt::Kind::Return:
        case Stmt::Kind::LetTuple: return false;
        case Stmt::Kind::LocalFn: return false;  // a local function's yields are its own
        default:
            // Let, Eval, Handle, Defer and Unsafe have their children searched here; Break and
            // Continue have none and give false.
            return for_each_child(s, [&](const Expr& x) { return expr(x); }, [&](const Stmt& x) { return stmt(x); });
        }
    }

    // Only statement bodies nested in expressions are looked into.
    bool expr(const Expr& e) {
        Deeper guard(depth);
        if (depth > WALK_DEPTH_LIMIT) return false;
        switch (e.kind()) {
        case Expr::Kind::If: {
            auto& f = std::get<Expr::If>(e.v);
            for (auto& br : f.branches)
                if (block(br.body)) return true;
            return f.els && block(*f.els);
        }
        case Expr::Kind::Match:
            for (auto& arm : std::get<Expr::Match>(e.v).arms)
                if (block(arm.body)) return true;
            return false;
        // Only the `else` side is searched, not the value before it.
        case Expr::Kind::OrElse: return else_part(*std::get<Expr::OrElse>(e.v).otherwise);
        default: return false;
        }
    }
};

}  // namespace

std::optional<Expr> yield_operand(const Expr& e) {
    if (auto* v = yield_arg(e)) return *v;
    return std::nullopt;
}

std::optional<Expr> yield_stmt_operand(const Stmt& s) {
    if (auto* ev = std::get_if<Stmt::Eval>(&s.v)) return yield_operand(ev->value);
    return std::nullopt;
}

bool has_yield(const std::vector<Stmt>& body) { return Yields{}.block(body); }
bool stmt_yields(const Stmt& s) { return Yields{}.stmt(s); }

}  // namespace zyl::ast
