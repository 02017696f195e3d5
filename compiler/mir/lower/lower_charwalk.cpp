// `for c in s.chars()`: a walk over the bytes that steps one byte for a
// character below 128 and asks the runtime only for longer ones.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool Lower::lower_chars_for(const std::string& x, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                            bool mutable_, const ast::Pos& pos) {
    if (mutable_ || iter.kind() != ast::Expr::Kind::Method) return false;
    const auto& m = std::get<ast::Expr::Method>(iter.v);
    if (m.name != "chars" || !m.args.empty()) return false;
    return this->chars_walk(x, *m.recv, body, pos);
}

bool Lower::chars_walk(const std::string& x, const ast::Expr& recv, const std::vector<ast::Stmt>& body,
                       const ast::Pos& pos) {
    auto rt = this->recv_ty(recv);
    if (!rt || rt->tag != TyTag::Str) return false;
    auto s = this->lower_value(recv, std::nullopt);
    if (!s) return true;
    this->push_scope();
    int64_t len = this->call("rt.str_byte_len", {s->id}, Ty::Int());
    int64_t addr = this->emit(packed(-1, "prim", {s->id}, 0, 0.0, "str_addr", -1), Ty::Int());
    int64_t base = this->op("add", {addr, this->konst(16, Ty::Int())}, Ty::Int());
    std::string key = "#i" + std::to_string(++this->nvars);
    this->var_ty.set(key, Ty::Int());
    this->write_var(key, this->cur, this->konst(0, Ty::Int()));
    int64_t head = this->new_block();
    this->jump(head, {});
    this->cur = head;
    int64_t i = this->read_var(key, head);
    int64_t in = this->new_block(), exit = this->new_block(), latch = this->new_block();
    this->branch(this->op("lt", {i, len}, Ty::Bool()), in, {}, exit, {});
    this->seal(in);
    this->cur = in;
    int64_t b = this->emit(packed(-1, "prim", {this->op("add", {base, i}, Ty::Int())}, 0, 0.0, "load8", -1), Ty::Int());
    int64_t join = this->new_block();
    int64_t ch = this->new_value(Ty::Char(), "");
    int64_t nx = this->new_value(Ty::Int(), "");
    this->blocks[join].params = {ch, nx};
    int64_t one = this->new_block(), multi = this->new_block();
    this->branch(this->op("lt", {b, this->konst(128, Ty::Int())}, Ty::Bool()), one, {}, multi, {});
    this->seal(one);
    this->seal(multi);
    this->cur = one;
    this->jump(join, {this->op("copy", {b}, Ty::Char()), this->op("add", {i, this->konst(1, Ty::Int())}, Ty::Int())});
    this->cur = multi;
    int64_t c = this->call("rt.str_walk_char", {s->id, i}, Ty::Char());
    int64_t n = this->call("rt.str_walk_next", {s->id, i}, Ty::Int());
    this->jump(join, {c, n});
    this->seal(join);
    this->cur = join;
    this->declare(x, Ty::Char(), ch);
    this->loops.push_back(LoopRec{latch, exit, pos});
    this->lower_block(body, false);
    this->loops.pop_back();
    this->jump(latch, {});
    this->seal(latch);
    this->cur = latch;
    this->write_var(key, latch, nx);
    this->jump(head, {});
    this->seal(head);
    this->seal(exit);
    this->cur = exit;
    this->pop_scope();
    return true;
}

}  // namespace zyl::mir
