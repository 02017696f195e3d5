// Primitives: calls in runtime code that become one "prim" instruction.
#include <algorithm>

#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/core/tree.hpp"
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

}  // namespace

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
