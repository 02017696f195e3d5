// The statement blocks nested in statements and expressions, every `for`
// loop of a body and every `let` binding, for the parallel-loop analyses.
#include "ast/walk.hpp"
#include "check/parallel/parallel.hpp"

namespace zyl::check {

namespace {

using Blocks = std::vector<const Block*>;

// Collects pointers to the blocks found directly inside a statement or expression, without
// entering those blocks. Statements, expressions and `else` parts call one another to gather them,
// and `loops` and `each_let` then descend block by block to cover a whole body. The pointers refer
// into the syntax tree, which must stay alive and unchanged while the results are used.
void append_indep_blocks(Blocks& out, const Blocks& more) { out.insert(out.end(), more.begin(), more.end()); }

void expr_blocks_into(const ast::Expr& e, Blocks& out, int64_t nest) {
    if (nest > ast::WALK_DEPTH_LIMIT) return;
    // Range bounds, `ref` values and interpolated strings are not searched.
    if (std::holds_alternative<ast::Expr::Range>(e.v) || std::holds_alternative<ast::Expr::NewRef>(e.v) ||
        std::holds_alternative<ast::Expr::Interp>(e.v))
        return;
    // A block is noted but not opened here; its own statements are reached when a caller asks
    // `each_block` about them.
    ast::for_each_part(
        e, [&](const ast::Expr& x) { expr_blocks_into(x, out, nest + 1); }, [&](const Block& b) { out.push_back(&b); },
        [&](const ast::Else& x) { append_indep_blocks(out, else_blocks(x)); });
}

}  // namespace

std::vector<const Block*> expr_blocks(const ast::Expr& e) {
    Blocks out;
    expr_blocks_into(e, out, 0);
    return out;
}

std::vector<const Block*> else_blocks(const ast::Else& e) {
    if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) return expr_blocks(f->value);
    if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) return each_block(*l->stmt);
    // The two other forms are handled above, so this must be a handler; `std::get` throws for
    // anything else.
    return {&std::get<ast::Else::Handler>(e.v).body};
}

std::vector<const Block*> each_block(const ast::Stmt& s) {
    // A local function without a body still gives a block, an empty one.
    static const Block EMPTY;
    Blocks out;
    if (auto* f = std::get_if<ast::Stmt::LocalFn>(&s.v); f && !f->decl->body) {
        out.push_back(&EMPTY);
        return out;
    }
    ast::for_each_part(
        s, [&](const ast::Expr& x) { append_indep_blocks(out, expr_blocks(x)); }, [&](const Block& b) { out.push_back(&b); },
        [&](const ast::Stmt& x) { append_indep_blocks(out, each_block(x)); },
        [&](const ast::Else& x) { append_indep_blocks(out, else_blocks(x)); });
    return out;
}

static void loops_into(const Block& body, std::vector<const ast::Stmt::For*>& out, int64_t nest) {
    if (nest > ast::WALK_DEPTH_LIMIT) return;
    for (const auto& s : body) {
        // The loop is added before its blocks are entered, so outer loops precede inner ones: `for
        // a` containing `for b` gives `a`, `b`.
        if (auto* f = std::get_if<ast::Stmt::For>(&s.v)) out.push_back(f);
        for (const Block* b : each_block(s)) loops_into(*b, out, nest + 1);
    }
}

std::vector<const ast::Stmt::For*> loops(const Block& body) {
    std::vector<const ast::Stmt::For*> out;
    loops_into(body, out, 0);
    return out;
}

static void lets_into(const Block& body, std::vector<std::pair<std::string, const ast::Expr*>>& out, int64_t nest) {
    if (nest > ast::WALK_DEPTH_LIMIT) return;
    for (const auto& s : body) {
        // Bindings are kept in a list of pairs, so a name bound twice appears twice, in the order
        // found. Only plain `let` counts; a tuple binding isn't recorded, though its nested blocks
        // are still searched.
        if (auto* l = std::get_if<ast::Stmt::Let>(&s.v)) out.emplace_back(l->name, &l->value);
        for (const Block* b : each_block(s)) lets_into(*b, out, nest + 1);
    }
}

std::vector<std::pair<std::string, const ast::Expr*>> each_let(const Block& body) {
    std::vector<std::pair<std::string, const ast::Expr*>> out;
    lets_into(body, out, 0);
    return out;
}

}  // namespace zyl::check
