// `s.char_at(i) else ...`: a string whose characters are all one byte is
// read directly; any other string, and an index outside it, asks the runtime.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// Recognises `s.char_at(i)` with an else part and lowers it to a small graph of blocks. recv_ty
// works out a receiver's type from names, signatures and struct fields without lowering the
// receiver, so is_char_at can turn an expression down before code is emitted for it.
// lower_char_at_else then lowers receiver and index, and char_at_else builds the bounds tests, the
// direct byte read, the runtime path and the else part around one join block.
std::optional<Ty> Lower::recv_ty(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Str:
        case K::Interp: return Ty::Str();
        case K::Name: {
            auto key = lookup(std::get<ast::Expr::Name>(e.v).name);
            if (!key) return std::nullopt;
            return var_ty.get_or(*key, Ty::Unknown());
        }
        case K::Call: {
            const ast::Expr& callee = *std::get<ast::Expr::Call>(e.v).callee;
            if (callee.kind() != K::Name) return std::nullopt;
            const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
            // A local variable of this name hides the function, so the function's signature says
            // nothing about this call.
            if (lookup(n)) return std::nullopt;
            const Sig* s = sigs.find(resolve_fn_key(n));
            if (!s) return std::nullopt;
            return s->ret;
        }
        case K::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            auto key = method_key(*m.recv, m.name);
            const Sig* s = key ? sigs.find(*key) : nullptr;
            if (!s) return std::nullopt;
            return s->ret;
        }
        case K::Member: {
            const auto& m = std::get<ast::Expr::Member>(e.v);
            // Recurses through chained members: for `a.b.c`, the type of `a.b` must come out as a
            // struct before slot `c` is looked up.
            auto r = recv_ty(*m.recv);
            if (!r || r->tag != TyTag::Struct) return std::nullopt;
            if (const auto* slots = structs.find(r->n))
                for (const auto& [name, t] : *slots)
                    if (name == m.name) return t;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

bool Lower::is_char_at(const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Method) return false;
    const auto& m = std::get<ast::Expr::Method>(e.v);
    if (m.name != "char_at" || m.args.size() != 1 || m.args[0].label) return false;
    auto t = recv_ty(*m.recv);
    return t && t->tag == TyTag::Str;
}

// Call this only on an expression that is_char_at accepts: std::get throws on another kind, and
// args[0] is read without a size test. The receiver is lowered before the index, which keeps their
// side effects in source order.
OptVal Lower::lower_char_at_else(const ast::Expr& e, const ast::Else& other, const ast::Pos& pos) {
    const auto& m = std::get<ast::Expr::Method>(e.v);
    auto s = lower_value(*m.recv, std::nullopt);
    if (!s) return std::nullopt;
    auto iv = lower_value(m.args[0].value, Ty::Int());
    if (!iv) return std::nullopt;
    if (iv->ty.tag != TyTag::Int)
        return unsupported(m.name_pos, "`.char_at()` needs an `int`, found `" + iv->ty.name() + "`");
    return char_at_else(*s, iv->id, other, pos);
}

OptVal Lower::char_at_else(const Val& s, int64_t i, const ast::Else& other, const ast::Pos& pos) {
    int64_t a = emit(packed(-1, Opcode::Prim, {s.id}, 0, 0.0, "str_addr", -1), Ty::Int());
    int64_t n = load(a, 1, Ty::Int());
    int64_t join = new_block();
    int64_t r = new_value(Ty::Char(), "");
    blocks[join].params.push_back(r);
    int64_t b1 = new_block(), b2 = new_block(), fast = new_block(), slow = new_block();
    int64_t found = new_block(), absent = new_block();
    // Both index tests come before the byte read: an index of -1 leaves for slow here, and one
    // equal to n leaves at the next test.
    branch(op(Opcode::Ge, {i, konst(0, Ty::Int())}, Ty::Bool()), b1, {}, slow, {});
    seal(b1);
    cur = b1;
    branch(op(Opcode::Lt, {i, n}, Ty::Bool()), b2, {}, slow, {});
    seal(b2);
    cur = b2;
    int64_t len = load(a, 0, Ty::Int());
    // Only when the two header words agree is character i also byte i.
    branch(op(Opcode::Eq, {len, n}, Ty::Bool()), fast, {}, slow, {});
    seal(fast);
    // Three branches lead to slow, so it is sealed only after the last of them is in place.
    seal(slow);
    cur = fast;
    // The bytes start 16 past the string's address, after the two header words: i = 2 reads the
    // byte at a + 18.
    int64_t at = op(Opcode::Add, {op(Opcode::Add, {a, konst(16, Ty::Int())}, Ty::Int()), i}, Ty::Int());
    int64_t ch = emit(packed(-1, Opcode::Prim, {at}, 0, 0.0, "load8", -1), Ty::Char());
    jump(join, {ch});
    cur = slow;
    Ty oc = Ty::Opt(Ty::Char());
    int64_t o = call("rt.str_char_at", {s.id, i}, oc);
    // An empty optional is the word 0, so any other word holds a character to unwrap.
    branch(op(Opcode::Ne, {o, konst(0, Ty::Int())}, Ty::Bool()), found, {}, absent, {});
    seal(found);
    seal(absent);
    cur = found;
    jump(join, {unwrap(Val{o, oc}).id});
    cur = absent;
    return else_part(other, true, Ty::Unknown(), join, r, Ty::Char(), pos);
}

}  // namespace zyl::mir
