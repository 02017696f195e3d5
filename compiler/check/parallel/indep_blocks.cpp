// The statement blocks nested in statements and expressions, every `for`
// loop of a body and every `let` binding, for the parallel-loop analyses.
#include "ast/walk.hpp"
#include "check/parallel/parallel.hpp"

namespace zyl::check {

namespace {

using Blocks = std::vector<const Block*>;

void append(Blocks& out, const Blocks& more) { out.insert(out.end(), more.begin(), more.end()); }

// The select arms' bodies, kept alive beside the statement they came from.
void select_blocks(const ast::Stmt::Select& s, Blocks& out) {
    for (const auto& h : s.arms) {
        if (auto* r = std::get_if<ast::SelectOp::Recv>(&h.op.v)) append(out, expr_blocks(r->chan));
        if (auto* d = std::get_if<ast::SelectOp::Send>(&h.op.v)) {
            append(out, expr_blocks(d->chan));
            append(out, expr_blocks(d->value));
        }
        if (auto* a = std::get_if<ast::SelectOp::After>(&h.op.v)) append(out, expr_blocks(a->ms));
    }
    for (const auto& h : s.arms) out.push_back(&h.body);
}

void expr_blocks_into(const ast::Expr& e, Blocks& out, int64_t nest) {
    if (nest > ast::WALK_DEPTH_LIMIT) return;
    // Range bounds, `ref` values and interpolated strings are not searched.
    if (std::holds_alternative<ast::Expr::Range>(e.v) || std::holds_alternative<ast::Expr::NewRef>(e.v) ||
        std::holds_alternative<ast::Expr::Interp>(e.v))
        return;
    each_child(
        e, [&](const ast::Expr& x) { expr_blocks_into(x, out, nest + 1); }, [&](const Block& b) { out.push_back(&b); },
        [&](const ast::Else& x) { append(out, else_blocks(x)); });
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
    return {&std::get<ast::Else::Handler>(e.v).body};
}

std::vector<const Block*> each_block(const ast::Stmt& s) {
    static const Block EMPTY;
    Blocks out;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            using S = ast::Stmt;
            if constexpr (std::is_same_v<T, S::Let>) {
                append(out, expr_blocks(x.value));
                if (x.otherwise) append(out, else_blocks(*x.otherwise));
            } else if constexpr (std::is_same_v<T, S::Assign>) {
                append(out, expr_blocks(*x.target));
                append(out, expr_blocks(x.value));
            } else if constexpr (std::is_same_v<T, S::While>) {
                append(out, expr_blocks(x.cond));
                out.push_back(&x.body);
            } else if constexpr (std::is_same_v<T, S::For>) {
                append(out, expr_blocks(*x.iter));
                out.push_back(&x.body);
            } else if constexpr (std::is_same_v<T, S::Return>) {
                if (x.value) append(out, expr_blocks(*x.value));
            } else if constexpr (std::is_same_v<T, S::Eval>) {
                append(out, expr_blocks(x.value));
            } else if constexpr (std::is_same_v<T, S::Handle>) {
                append(out, expr_blocks(x.value));
                append(out, else_blocks(*x.otherwise));
            } else if constexpr (std::is_same_v<T, S::Defer>) {
                append(out, each_block(*x.stmt));
            } else if constexpr (std::is_same_v<T, S::With>) {
                append(out, expr_blocks(*x.mutex));
                out.push_back(&x.body);
            } else if constexpr (std::is_same_v<T, S::Unsafe>) {
                out.push_back(&x.body);
            } else if constexpr (std::is_same_v<T, S::LetTuple>) {
                append(out, expr_blocks(x.value));
            } else if constexpr (std::is_same_v<T, S::LocalFn>) {
                out.push_back(x.decl->body ? &*x.decl->body : &EMPTY);
            } else if constexpr (std::is_same_v<T, S::Select>) {
                select_blocks(x, out);
            }
        },
        s.v);
    return out;
}

static void loops_into(const Block& body, std::vector<const ast::Stmt::For*>& out, int64_t nest) {
    if (nest > ast::WALK_DEPTH_LIMIT) return;
    for (const auto& s : body) {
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
