// `s.char_at(i) else ...`: a string whose characters are all one byte is
// read directly; any other string, and an index outside it, asks the runtime.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

std::optional<Ty> Lower::recv_ty(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Str:
        case K::Interp: return Ty::Str();
        case K::Name: {
            auto key = lookup(std::get<ast::Expr::Name>(e.v).name);
            if (!key) return std::nullopt;
            return this->var_ty.get_or(*key, Ty::Unknown());
        }
        case K::Call: {
            const ast::Expr& callee = *std::get<ast::Expr::Call>(e.v).callee;
            if (callee.kind() != K::Name) return std::nullopt;
            const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
            if (lookup(n)) return std::nullopt;
            const Sig* s = this->sigs.find(this->resolve_fn_key(n));
            if (!s) return std::nullopt;
            return s->ret;
        }
        case K::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            auto key = this->method_key(*m.recv, m.name);
            const Sig* s = key ? this->sigs.find(*key) : nullptr;
            if (!s) return std::nullopt;
            return s->ret;
        }
        case K::Member: {
            const auto& m = std::get<ast::Expr::Member>(e.v);
            auto r = this->recv_ty(*m.recv);
            if (!r || r->tag != TyTag::Struct) return std::nullopt;
            if (const auto* slots = this->structs.find(r->n))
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
    auto t = this->recv_ty(*m.recv);
    return t && t->tag == TyTag::Str;
}

OptVal Lower::lower_char_at_else(const ast::Expr& e, const ast::Else& other, const ast::Pos& pos) {
    const auto& m = std::get<ast::Expr::Method>(e.v);
    auto s = this->lower_value(*m.recv, std::nullopt);
    if (!s) return std::nullopt;
    auto iv = this->lower_value(m.args[0].value, Ty::Int());
    if (!iv) return std::nullopt;
    if (iv->ty.tag != TyTag::Int)
        return this->unsupported(m.name_pos, "`.char_at()` needs an `int`, found `" + iv->ty.name() + "`");
    return this->char_at_else(*s, iv->id, other, pos);
}

OptVal Lower::char_at_else(const Val& s, int64_t i, const ast::Else& other, const ast::Pos& pos) {
    int64_t a = this->emit(packed(-1, "prim", {s.id}, 0, 0.0, "str_addr", -1), Ty::Int());
    int64_t n = this->load(a, 1, Ty::Int());
    int64_t join = this->new_block();
    int64_t r = this->new_value(Ty::Char(), "");
    this->blocks[join].params.push_back(r);
    int64_t b1 = this->new_block(), b2 = this->new_block(), fast = this->new_block(), slow = this->new_block();
    int64_t found = this->new_block(), absent = this->new_block();
    this->branch(this->op("ge", {i, this->konst(0, Ty::Int())}, Ty::Bool()), b1, {}, slow, {});
    this->seal(b1);
    this->cur = b1;
    this->branch(this->op("lt", {i, n}, Ty::Bool()), b2, {}, slow, {});
    this->seal(b2);
    this->cur = b2;
    int64_t len = this->load(a, 0, Ty::Int());
    this->branch(this->op("eq", {len, n}, Ty::Bool()), fast, {}, slow, {});
    this->seal(fast);
    this->seal(slow);
    this->cur = fast;
    int64_t at = this->op("add", {this->op("add", {a, this->konst(16, Ty::Int())}, Ty::Int()), i}, Ty::Int());
    int64_t ch = this->emit(packed(-1, "prim", {at}, 0, 0.0, "load8", -1), Ty::Char());
    this->jump(join, {ch});
    this->cur = slow;
    Ty oc = Ty::Opt(Ty::Char());
    int64_t o = this->call("rt.str_char_at", {s.id, i}, oc);
    this->branch(this->op("ne", {o, this->konst(0, Ty::Int())}, Ty::Bool()), found, {}, absent, {});
    this->seal(found);
    this->seal(absent);
    this->cur = found;
    this->jump(join, {this->unwrap(Val{o, oc}).id});
    this->cur = absent;
    return this->else_part(other, true, Ty::Unknown(), join, r, Ty::Char(), pos);
}

}  // namespace zyl::mir
