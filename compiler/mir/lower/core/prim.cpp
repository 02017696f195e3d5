// Primitives: calls in runtime code that become one "prim" instruction.
#include <algorithm>
#include <charconv>
#include <climits>

#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

bool is_rt_prim(const std::string& name) { return prim_info(prim_by_text(name)).rt; }

namespace {

Ty prim_ty(PrimRes r) {
    switch (r) {
        case PrimRes::Int: return Ty::Int();
        case PrimRes::Float: return Ty::Float();
        case PrimRes::List: return Ty::List(Ty::Int());
        case PrimRes::Str: return Ty::Str();
        case PrimRes::Unit: break;
    }
    return Ty::Unit();
}

// The value the back end gives target() or cpu(), when the build says.
std::optional<int64_t> target_word(const Lower& lw, Prim p) {
    if (lw.opts.target_os < 0 || lw.opts.off("rtconst")) return std::nullopt;
    if (p == Prim::Target) return lw.opts.target_os;
    if (p == Prim::Cpu) return lw.opts.target_cpu;
    return std::nullopt;
}

// The value of a pure expression of literals, target(), cpu() and calls of
// constant runtime functions; none for any other.
std::optional<int64_t> const_value(Lower& lw, const ast::Expr& e, int depth) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Bool: return std::get<ast::Expr::Bool>(e.v).value ? 1 : 0;
        case K::Int: {
            const std::string& t = std::get<ast::Expr::Int>(e.v).value;
            int64_t v = 0;
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
            return v;
        }
        case K::Call: {
            const auto& c = std::get<ast::Expr::Call>(e.v);
            if (!c.args.empty() || c.callee->kind() != K::Name) return std::nullopt;
            const std::string& n = std::get<ast::Expr::Name>(c.callee->v).name;
            if (is_rt_prim(n)) return target_word(lw, prim_by_text(n));
            return rt_const(lw, "rt." + n, depth + 1);
        }
        case K::Unary: {
            const auto& u = std::get<ast::Expr::Unary>(e.v);
            auto v = const_value(lw, *u.operand, depth);
            if (!v) return std::nullopt;
            if (u.op == ast::UnOp::Not) return *v == 0 ? 1 : 0;
            if (u.op == ast::UnOp::Neg && *v != INT64_MIN) return -*v;
            return std::nullopt;
        }
        case K::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            auto l = const_value(lw, *b.lhs, depth);
            auto r = l ? const_value(lw, *b.rhs, depth) : std::nullopt;
            if (!r) return std::nullopt;
            switch (b.op) {
                case ast::BinOp::Eq: return *l == *r;
                case ast::BinOp::Ne: return *l != *r;
                case ast::BinOp::Lt: return *l < *r;
                case ast::BinOp::Le: return *l <= *r;
                case ast::BinOp::Gt: return *l > *r;
                case ast::BinOp::Ge: return *l >= *r;
                case ast::BinOp::And: return *l != 0 && *r != 0;
                case ast::BinOp::Or: return *l != 0 || *r != 0;
                default: return std::nullopt;
            }
        }
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<int64_t> rt_const(Lower& lw, const std::string& key, int depth) {
    if (lw.opts.target_os < 0 || lw.opts.off("rtconst") || back_end_body(key)) return std::nullopt;
    if (auto it = lw.rt_consts.find(key); it != lw.rt_consts.end()) return it->second;
    // Too deep a chain is no constant (nor is a cycle).
    if (depth > 8) return std::nullopt;
    std::optional<int64_t> v;
    const ast::FnDecl* const* d = lw.rt_decls.find(key);
    const Sig* sig = lw.sigs.find(key);
    if (d && sig && (sig->ret.tag == TyTag::Bool || sig->ret.tag == TyTag::Int)) {
        const ast::FnDecl& f = **d;
        // A body that does not parse is reported where it is lowered.
        (void)ast::settle_later(f);
        if (f.params.empty() && !f.receiver && f.generics.empty() && f.contracts.empty() && f.body &&
            f.body->size() == 1)
            if (auto e = final_expr(f.body->front())) v = const_value(lw, *e, depth);
    }
    lw.rt_consts[key] = v;
    return v;
}

namespace {

// A literal of up to nine digits, or -1.
int64_t small_literal(const ast::Expr& x) {
    const auto* lit = std::get_if<ast::Expr::Int>(&x.v);
    bool digits = lit && !lit->value.empty() && lit->value.size() < 10 &&
                  std::all_of(lit->value.begin(), lit->value.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? std::stoll(lit->value) : -1;
}

}  // namespace

OptVal lower_prim(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args) {
    Prim p = prim_by_text(name);
    // The runtime's words are numbered by hand; one past the last would be
    // the program's first constant slot.
    if (p == Prim::Global && !args.empty()) {
        int64_t w = small_literal(args[0].value);
        if (w < 0 || w >= RUNTIME_WORDS) {
            lw.problem(expr_pos(args[0].value), "a runtime global word is a number below " +
                                                    std::to_string(RUNTIME_WORDS) +
                                                    " (RUNTIME_WORDS in mir/ir/module_facts.hpp; raise it for more words)");
            return std::nullopt;
        }
    }
    if (auto c = target_word(lw, p)) return Val{lw.konst(*c, Ty::Int()), Ty::Int()};
    // Room in the frame is sized as the function is built.
    if (p == Prim::StackRoom && args.size() == 1) {
        int64_t bytes = small_literal(args[0].value);
        if (bytes < 1) {
            lw.problem(expr_pos(args[0].value), "stack_room takes a number of bytes from 1 to 999999999");
            return std::nullopt;
        }
        return Val{lw.emit(packed(-1, Opcode::Salloc, {}, bytes, 0.0, "", -1), Ty::Int()), Ty::Int()};
    }
    bool symbolic = prim_info(p).sym;
    std::string symbol;
    Ids ops;
    for (size_t k = 0; k < args.size(); k++) {
        const ast::Expr& x = args[k].value;
        if (symbolic && k == 0) {
            if (x.kind() != ast::Expr::Kind::Str) return lw.unsupported(expr_pos(x), "a computed symbol name");
            symbol = std::get<ast::Expr::Str>(x.v).value;
            continue;
        }
        auto v = lw.lower_value(x, std::nullopt);
        if (!v) return std::nullopt;
        ops.push_back(v->id);
    }
    if (p == Prim::ImportCall) return Val{lw.call("libsys." + symbol, ops, Ty::Int()), Ty::Int()};
    // A hint only: with the word off the runtime runs as if it were not there.
    if (p == Prim::Prefetch && lw.opts.off("prefetch")) return Val{-1, Ty::Unit()};
    // With the word off a release store orders the loads after it too.
    if (p == Prim::StoreRelease && lw.opts.off("relstore")) {
        lw.emit(packed(-1, Opcode::Prim, ops, 0, 0.0, std::string(prim_text(Prim::AtomicXchg)), -1), Ty::Int());
        return Val{-1, Ty::Unit()};
    }
    Ty t = prim_ty(prim_info(p).result);
    Inst i = packed(-1, Opcode::Prim, ops, 0, 0.0, symbolic ? name + ":" + symbol : name, -1);
    if (t.is_unit()) {
        lw.emit_void(i);
        return Val{-1, Ty::Unit()};
    }
    return Val{lw.emit(i, t), t};
}

}  // namespace zyl::mir
