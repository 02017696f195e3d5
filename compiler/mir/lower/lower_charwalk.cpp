// `for c in s.chars()`: a walk over the bytes that steps one byte for a
// character below 128 and asks the runtime only for longer ones.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// Lowers `for c in s.chars()` to a loop over byte offsets, provided the receiver is known to be a
// string. A false result means that nothing was lowered and the loop is still the caller's to
// handle; true means it has been dealt with here. Each round loads one byte, gets the character
// and the next offset from one of two paths, runs the body, and stores that offset in the latch.
bool Lower::lower_chars_for(const std::string& x, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                            bool mutable_, const ast::Pos& pos) {
    if (mutable_ || iter.kind() != ast::Expr::Kind::Method) return false;
    const auto& m = std::get<ast::Expr::Method>(iter.v);
    if (m.name != "chars" || !m.args.empty()) return false;
    return chars_walk(x, *m.recv, body, pos);
}

bool Lower::chars_walk(const std::string& x, const ast::Expr& recv, const std::vector<ast::Stmt>& body,
                       const ast::Pos& pos) {
    auto rt = recv_ty(recv);
    if (!rt || rt->tag != TyTag::Str) return false;
    auto s = lower_value(recv, std::nullopt);
    // The answer is true although no loop was built: the receiver has already been through
    // lowering once, and false would invite a second attempt.
    if (!s) return true;
    push_scope();
    int64_t len = call("rt.str_byte_len", {s->id}, Ty::Int());
    int64_t addr = emit(packed(-1, Opcode::Prim, {s->id}, 0, 0.0, "str_addr", -1), Ty::Int());
    int64_t base = op(Opcode::Add, {addr, konst(16, Ty::Int())}, Ty::Int());
    // The running number gives nested walks separate hidden counters.
    std::string key = "#i" + std::to_string(++nvars);
    var_ty.set(key, Ty::Int());
    write_var(key, cur, konst(0, Ty::Int()));
    int64_t head = new_block();
    jump(head, {});
    cur = head;
    int64_t i = read_var(key, head);
    int64_t in = new_block(), exit = new_block(), latch = new_block();
    branch(op(Opcode::Lt, {i, len}, Ty::Bool()), in, {}, exit, {});
    seal(in);
    cur = in;
    int64_t b = emit(packed(-1, Opcode::Prim, {op(Opcode::Add, {base, i}, Ty::Int())}, 0, 0.0, "load8", -1), Ty::Int());
    int64_t join = new_block();
    int64_t ch = new_value(Ty::Char(), "");
    int64_t nx = new_value(Ty::Int(), "");
    // Both paths must pass their values in this order, character first and next offset second.
    blocks[join].params = {ch, nx};
    int64_t one = new_block(), multi = new_block();
    branch(op(Opcode::Lt, {b, konst(128, Ty::Int())}, Ty::Bool()), one, {}, multi, {});
    seal(one);
    seal(multi);
    cur = one;
    // A byte such as 97 is its own character code, so this path passes on 97 and i + 1 without a
    // call.
    jump(join, {op(Opcode::Copy, {b}, Ty::Char()), op(Opcode::Add, {i, konst(1, Ty::Int())}, Ty::Int())});
    cur = multi;
    int64_t c = call("rt.str_walk_char", {s->id, i}, Ty::Char());
    int64_t n = call("rt.str_walk_next", {s->id, i}, Ty::Int());
    jump(join, {c, n});
    seal(join);
    cur = join;
    declare(x, Ty::Char(), ch);
    // Jumps out of the body target latch or exit, so both stay unsealed until the body has been
    // lowered.
    loops.push_back(LoopRec{latch, exit, pos});
    lower_block(body, false);
    loops.pop_back();
    jump(latch, {});
    seal(latch);
    cur = latch;
    // The offset is advanced here and not in join, so a round cut short by a jump to latch still
    // moves on.
    write_var(key, latch, nx);
    jump(head, {});
    // The back edge was head's last predecessor; until it existed, head could not be sealed.
    seal(head);
    seal(exit);
    cur = exit;
    pop_scope();
    return true;
}

}  // namespace zyl::mir
