// Primitives: calls in runtime code that become one "prim" instruction.
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

const OrderedMap<std::string, std::string>& PRIMS() {
    static const OrderedMap<std::string, std::string> t = [] {
        OrderedMap<std::string, std::string> m;
        const char* const rows[][2] = {
            {"load64", "int"},        {"store64", "unit"},    {"load8", "int"},
            {"store8", "unit"},       {"loadf", "float"},     {"storef", "unit"},
            {"loadf32", "float"},     {"storef32", "unit"},   {"syscall", "int"},
            {"global", "int"},        {"str_addr", "int"},    {"list_addr", "int"},
            {"list_at", "list"},      {"str_at", "str"},      {"float_bits", "int"},
            {"bits_float", "float"},  {"f32_round", "float"}, {"target", "int"},
            {"code_tab", "int"},      {"frame_ptr", "int"},   {"atomic_load", "int"},
            {"atomic_store", "unit"}, {"atomic_xchg", "int"}, {"atomic_add", "int"},
            {"atomic_cas", "int"},    {"sp", "int"},          {"clone", "int"},
            {"restart", "unit"},      {"sigreturn", "unit"},  {"win_arg0", "int"},
            {"import_call", "int"},   {"fn_addr", "int"},     {"gc_regs", "int"},
            {"globals_end", "int"},   {"import_addr", "int"},   {"teb", "int"},
            {"ctx_save", "int"},      {"ctx_jump", "unit"},     {"cpu", "int"},
            {"prefetch", "unit"},
        };
        for (const auto& r : rows)
            m.set(r[0], r[1]);
        return m;
    }();
    return t;
}

namespace {

Ty prim_ty(const std::string& name) {
    if (name == "int") return Ty::Int();
    if (name == "float") return Ty::Float();
    if (name == "list") return Ty::List(Ty::Int());
    if (name == "str") return Ty::Str();
    return Ty::Unit();
}

}  // namespace

OptVal lower_prim(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args) {
    bool symbolic = name == "import_call" || name == "fn_addr" || name == "import_addr";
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
    if (name == "import_call") return Val{lw.call("libsys." + symbol, ops, Ty::Int()), Ty::Int()};
    // A hint only: with the word off the runtime runs as if it were not there.
    if (name == "prefetch" && lw.opts.off("prefetch")) return Val{-1, Ty::Unit()};
    Ty t = prim_ty(*PRIMS().find(name));
    Inst i = packed(-1, Opcode::Prim, ops, 0, 0.0, symbolic ? name + ":" + symbol : name, -1);
    if (t.is_unit()) {
        lw.emit_void(i);
        return Val{-1, Ty::Unit()};
    }
    return Val{lw.emit(i, t), t};
}

}  // namespace zyl::mir
