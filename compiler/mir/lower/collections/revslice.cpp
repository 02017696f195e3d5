// A prefix of a list reversed through a copy and written back: a slice
// bound to a name, reversed, then copied back element by element into the
// same range, the copy read nowhere after. The list ends as if its range
// were reversed where it lies, which is what runs: no copy is made and no
// other code sees the middle state.
#include "ast/walk.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

const std::string* rp_name(const ast::Expr& e) {
    const auto* n = std::get_if<ast::Expr::Name>(&e.v);
    return n ? &n->name : nullptr;
}

bool rp_is_name(const ast::Expr& e, const std::string& name) {
    const auto* n = rp_name(e);
    return n && *n == name;
}

bool rp_zero_lo(const std::optional<Box<ast::Expr>>& lo) {
    if (!lo) return true;
    const auto* i = std::get_if<ast::Expr::Int>(&(*lo)->v);
    return i && i->value == "0";
}

// The same value when evaluated twice with no assignment between: literals,
// names other than `except` and sums, differences and products of those.
bool rp_stable(const ast::Expr& e, const std::string& except, int depth) {
    if (depth > 16) return false;
    switch (e.kind()) {
        case ast::Expr::Kind::Int: return true;
        case ast::Expr::Kind::Name: return std::get<ast::Expr::Name>(e.v).name != except;
        case ast::Expr::Kind::Binary: {
            const auto& x = std::get<ast::Expr::Binary>(e.v);
            bool arith = x.op == ast::BinOp::Add || x.op == ast::BinOp::Sub || x.op == ast::BinOp::Mul;
            return arith && rp_stable(*x.lhs, except, depth + 1) && rp_stable(*x.rhs, except, depth + 1);
        }
        default: return false;
    }
}

// Nothing that counts, traces or watches statements one by one.
bool rp_plain(const Lower& lw) {
    const auto& m = lw.instr;
    return !m.on && !m.steps && !m.vals && !m.rec && m.sp < 0 && m.watch.empty() && m.probe.line == 0 &&
           lw.ctsteps.steps < 0 && !lw.tk.in_chunk;
}

bool rp_scalar(const Ty& e) {
    return e.tag == TyTag::Int || e.tag == TyTag::Char || e.tag == TyTag::Bool || e.is_float() || e.is_sized();
}

struct RpShape {
    const std::string* list = nullptr;
    const ast::Expr::Range* range = nullptr;
};

// `mut h := xs[0..b]`, `h.reverse()`, `for i in 0..b` with only
// `xs[i] = h[i]`, and h named nowhere after.
std::optional<RpShape> rp_shape(const std::vector<ast::Stmt>& body, size_t i) {
    if (i + 2 >= body.size()) return std::nullopt;
    const auto* let = std::get_if<ast::Stmt::Let>(&body[i].v);
    if (!let || !let->mutable_ || let->otherwise) return std::nullopt;
    const std::string& h = let->name;
    const auto* ix = std::get_if<ast::Expr::Index>(&let->value.v);
    if (!ix) return std::nullopt;
    const std::string* xs = rp_name(*ix->recv);
    const auto* r = std::get_if<ast::Expr::Range>(&ix->index->v);
    if (!xs || *xs == h || !r || !r->hi || !rp_zero_lo(r->lo)) return std::nullopt;

    const auto* ev = std::get_if<ast::Stmt::Eval>(&body[i + 1].v);
    const auto* m = ev ? std::get_if<ast::Expr::Method>(&ev->value.v) : nullptr;
    if (!m || m->name != "reverse" || !m->args.empty() || !rp_is_name(*m->recv, h)) return std::nullopt;

    const auto* f = std::get_if<ast::Stmt::For>(&body[i + 2].v);
    if (!f || f->is_par || f->mutable_ || f->body.size() != 1 || f->var == h || f->var == *xs) return std::nullopt;
    const auto* fr = std::get_if<ast::Expr::Range>(&f->iter->v);
    if (!fr || !fr->hi || !fr->lo || !rp_zero_lo(fr->lo) || fr->inclusive != r->inclusive ||
        !rp_stable(**r->hi, h, 0) || !same_expr(**r->hi, **fr->hi))
        return std::nullopt;
    const auto* as = std::get_if<ast::Stmt::Assign>(&f->body[0].v);
    if (!as || as->op) return std::nullopt;
    const auto* to = std::get_if<ast::Expr::Index>(&as->target->v);
    const auto* from = std::get_if<ast::Expr::Index>(&as->value.v);
    if (!to || !from || !rp_is_name(*to->recv, *xs) || !rp_is_name(*to->index, f->var) || !rp_is_name(*from->recv, h) ||
        !rp_is_name(*from->index, f->var))
        return std::nullopt;

    OrderedSet after;
    for (size_t k = i + 3; k < body.size(); k++) ast::stmt_names(body[k], after);
    if (after.has(h)) return std::nullopt;
    return RpShape{xs, r};
}

}  // namespace

size_t reversed_prefix(Lower& lw, const std::vector<ast::Stmt>& body, size_t i) {
    if (!lw.opts.on("revprefix") || !rp_plain(lw)) return 0;
    auto s = rp_shape(body, i);
    if (!s) return 0;
    auto key = lw.lookup(*s->list);
    if (!key) return 0;
    Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
    if (t.tag != TyTag::List || !rp_scalar(t.e()) || flat_list_struct(lw, t)) return 0;
    const auto& let = std::get<ast::Stmt::Let>(body[i].v);
    auto x = lw.lower_value(*std::get<ast::Expr::Index>(let.value.v).recv, std::nullopt);
    if (!x) return 3;
    int64_t len = lw.op(Opcode::Len, {x->id}, Ty::Int());
    // The slice's own checks and trap.
    auto bs = slice_bounds(lw, len, s->range->lo, s->range->hi, s->range->inclusive, s->range->pos, RULE_BOUNDS, 7);
    if (!bs) return 3;
    const Ty& e = t.e();
    int64_t one = lw.konst(1, Ty::Int());
    std::string lo = "#rl" + std::to_string(++lw.nvars), hi = "#rh" + std::to_string(++lw.nvars);
    lw.var_ty.set(lo, Ty::Int());
    lw.var_ty.set(hi, Ty::Int());
    lw.write_var(lo, lw.cur, bs->lo);
    lw.write_var(hi, lw.cur, lw.op(Opcode::Sub, {bs->end, one}, Ty::Int()));
    int64_t head = lw.new_block(), in = lw.new_block(), exit = lw.new_block();
    lw.jump(head, {});
    lw.cur = head;
    int64_t j = lw.read_var(lo, head), k = lw.read_var(hi, head);
    lw.branch(lw.op(Opcode::Lt, {j, k}, Ty::Bool()), in, {}, exit, {});
    lw.seal(in);
    lw.cur = in;
    // Both indexes lie inside the checked range.
    int64_t a = lw.op(Opcode::Get, {x->id, j}, e);
    int64_t b = lw.op(Opcode::Get, {x->id, k}, e);
    lw.emit_void(packed(-1, Opcode::Set, {x->id, j, b}, 0, 0.0, "", -1));
    lw.emit_void(packed(-1, Opcode::Set, {x->id, k, a}, 0, 0.0, "", -1));
    lw.write_var(lo, lw.cur, lw.op(Opcode::Add, {j, one}, Ty::Int()));
    lw.write_var(hi, lw.cur, lw.op(Opcode::Sub, {k, one}, Ty::Int()));
    lw.jump(head, {});
    lw.seal(head);
    lw.seal(exit);
    lw.cur = exit;
    return 3;
}

}  // namespace zyl::mir
