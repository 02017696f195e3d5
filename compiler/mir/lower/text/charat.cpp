// `s.char_at(i) else ...` and `s.chars()[i]`: a string whose characters are
// all one byte is read directly; any other string, and an index outside it,
// asks the runtime.
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

std::optional<Ty> recv_ty(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Str:
        case K::Interp: return Ty::Str();
        case K::Name: {
            auto key = lw.lookup(std::get<ast::Expr::Name>(e.v).name);
            if (!key) return std::nullopt;
            return lw.var_ty.get_or(*key, Ty::Unknown());
        }
        case K::Call: {
            const ast::Expr& callee = *std::get<ast::Expr::Call>(e.v).callee;
            if (callee.kind() != K::Name) return std::nullopt;
            const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
            if (lw.lookup(n)) return std::nullopt;
            const Sig* s = lw.sigs.find(resolve_fn_key(lw, n));
            if (!s) return std::nullopt;
            return s->ret;
        }
        case K::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            auto key = method_key(lw, *m.recv, m.name);
            const Sig* s = key ? lw.sigs.find(*key) : nullptr;
            if (!s) return std::nullopt;
            return s->ret;
        }
        case K::Member: {
            const auto& m = std::get<ast::Expr::Member>(e.v);
            auto r = recv_ty(lw, *m.recv);
            if (!r || r->tag != TyTag::Struct) return std::nullopt;
            if (const auto* slots = lw.structs.find(r->n))
                for (const auto& [name, t] : *slots)
                    if (name == m.name) return t;
            return std::nullopt;
        }
        case K::Index: {
            // An element of a list or a map's value (a slice keeps the list).
            const auto& ix = std::get<ast::Expr::Index>(e.v);
            if (ix.index->kind() == K::Range) return std::nullopt;
            auto r = recv_ty(lw, *ix.recv);
            if (r && r->tag == TyTag::List) return r->e();
            if (r && r->tag == TyTag::Map) return r->v();
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

bool is_char_at(Lower& lw, const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Method) return false;
    const auto& m = std::get<ast::Expr::Method>(e.v);
    if (m.name != "char_at" || m.args.size() != 1 || m.args[0].label) return false;
    auto t = recv_ty(lw, *m.recv);
    return t && t->tag == TyTag::Str;
}

OptVal lower_char_at_else(Lower& lw, const ast::Expr& e, const ast::Else& other, const ast::Pos& pos) {
    const auto& m = std::get<ast::Expr::Method>(e.v);
    auto s = lw.lower_value(*m.recv, std::nullopt);
    if (!s) return std::nullopt;
    auto iv = lw.lower_value(m.args[0].value, Ty::Int());
    if (!iv) return std::nullopt;
    if (iv->ty.tag != TyTag::Int)
        return lw.unsupported(m.name_pos, "`.char_at()` needs an `int`, found `" + iv->ty.name() + "`");
    return char_at_else(lw, *s, iv->id, other, pos);
}

namespace {

// Branches on whether every character of the string at a (n of them) is
// one byte: fast reads character i's byte and jumps to join with it; slow,
// where the runtime is asked, is left the current block.
void one_byte_char(Lower& lw, int64_t a, int64_t n, int64_t i, int64_t join, int64_t fast, int64_t slow) {
    int64_t len = load(lw, a, 0, Ty::Int());
    lw.branch(lw.op(Opcode::Eq, {len, n}, Ty::Bool()), fast, {}, slow, {});
    lw.seal(fast);
    lw.seal(slow);
    lw.cur = fast;
    int64_t at = lw.op(Opcode::Add, {lw.op(Opcode::Add, {a, lw.konst(16, Ty::Int())}, Ty::Int()), i}, Ty::Int());
    lw.jump(join, {lw.emit(prim_inst(Prim::Load8, {at}), Ty::Char())});
    lw.cur = slow;
}

}  // namespace

OptVal char_at_else(Lower& lw, const Val& s, int64_t i, const ast::Else& other, const ast::Pos& pos) {
    int64_t a = lw.emit(prim_inst(Prim::StrAddr, {s.id}), Ty::Int());
    int64_t n = load(lw, a, 1, Ty::Int());
    int64_t join = lw.new_block();
    int64_t r = lw.new_value(Ty::Char(), "");
    lw.blocks[join].params.push_back(r);
    int64_t b1 = lw.new_block(), b2 = lw.new_block(), fast = lw.new_block(), slow = lw.new_block();
    int64_t absent = lw.new_block();
    // With charin an index outside the text goes straight to the fallback and
    // the runtime is asked only for a character it knows is there.
    bool in = lw.opts.on("charin");
    int64_t out = in ? absent : slow;
    lw.branch(lw.op(Opcode::Ge, {i, lw.konst(0, Ty::Int())}, Ty::Bool()), b1, {}, out, {});
    lw.seal(b1);
    lw.cur = b1;
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), b2, {}, out, {});
    lw.seal(b2);
    lw.cur = b2;
    one_byte_char(lw, a, n, i, join, fast, slow);
    if (in) {
        lw.jump(join, {lw.call("rt.str_char_in", {s.id, i}, Ty::Char())});
        lw.seal(absent);
        lw.cur = absent;
        return else_part(lw, other, true, Ty::Unknown(), join, r, Ty::Char(), pos);
    }
    int64_t found = lw.new_block();
    Ty oc = Ty::Opt(Ty::Char());
    int64_t o = lw.call("rt.str_char_at", {s.id, i}, oc);
    lw.branch(lw.op(Opcode::Ne, {o, lw.konst(0, Ty::Int())}, Ty::Bool()), found, {}, absent, {});
    lw.seal(found);
    lw.seal(absent);
    lw.cur = found;
    lw.jump(join, {unwrap(lw, Val{o, oc}).id});
    lw.cur = absent;
    return else_part(lw, other, true, Ty::Unknown(), join, r, Ty::Char(), pos);
}

OptVal chars_index(Lower& lw, const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos) {
    using K = ast::Expr::Kind;
    if (!lw.opts.on("charindex") || recv.kind() != K::Method || index.kind() == K::Range) return std::nullopt;
    const auto& m = std::get<ast::Expr::Method>(recv.v);
    if (m.name != "chars" || !m.args.empty()) return std::nullopt;
    auto t = recv_ty(lw, *m.recv);
    if (!t || t->tag != TyTag::Str) return std::nullopt;
    auto s = lw.lower_value(*m.recv, std::nullopt);
    if (!s) return std::nullopt;
    auto iv = lw.lower_value(index, Ty::Int());
    if (!iv) return std::nullopt;
    if (iv->ty.tag != TyTag::Int) return lw.unsupported(expr_pos(index), "a character index needs an `int`");
    int64_t i = iv->id;
    int64_t a = lw.emit(prim_inst(Prim::StrAddr, {s->id}), Ty::Int());
    int64_t n = load(lw, a, 1, Ty::Int());
    lw.emit_void(packed(-1, Opcode::Bounds, {i, n}, 0, 0.0, "", lw.bounds_site(pos)));
    int64_t join = lw.new_block();
    int64_t r = lw.new_value(Ty::Char(), "");
    lw.blocks[join].params.push_back(r);
    int64_t fast = lw.new_block(), slow = lw.new_block();
    one_byte_char(lw, a, n, i, join, fast, slow);
    if (lw.opts.on("charin")) {
        lw.jump(join, {lw.call("rt.str_char_in", {s->id, i}, Ty::Char())});
    } else {
        Ty oc = Ty::Opt(Ty::Char());
        int64_t o = lw.call("rt.str_char_at", {s->id, i}, oc);
        lw.jump(join, {unwrap(lw, Val{o, oc}).id});
    }
    lw.seal(join);
    lw.cur = join;
    return Val{r, Ty::Char()};
}

}  // namespace zyl::mir
