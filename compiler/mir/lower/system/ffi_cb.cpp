// C callbacks: C never calls a program function itself but a generated
// "cb#" function that asks the runtime whether program code may run, takes
// the arguments as C left them, calls the target and hands its result back.
#include <algorithm>

#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/system/ffi.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/core/tree.hpp"
#include "rules/rules.hpp"

namespace zyl::mir {

namespace {

// The key under which the program's function `name` stands.
std::string target_key(Lower& lw, const std::string& name) {
    std::string key = lw.prefix + name;
    if (!lw.sigs.has(key) && lw.lazy_names.has(name)) return name;
    return key;
}

// Ends the current block with the ffi.cb.4 trap unless `ok` holds.
void cb_check(Lower& lw, int64_t ok, const std::string& msg_entry, const ast::Pos& pos) {
    int64_t fail = lw.new_block();
    check(lw, ok, fail);
    int64_t cont = lw.cur;
    lw.seal(fail);
    lw.cur = fail;
    ffi_trap(lw, rules::code(Rule::ffi_cb_4), lw.call(msg_entry, {}, Ty::Str()), pos);
    lw.cur = cont;
}

}  // namespace

std::optional<int64_t> cb_value(Lower& lw, const std::string& name, const ast::Pos& pos) {
    if (lw.lookup(name)) return std::nullopt;
    std::string key = target_key(lw, name);
    const Sig* sig = lw.sigs.find(key);
    const ast::FnDecl* decl = lw.fn_decl.find(key);
    if (!sig || !decl || needs_c_call(lw, key)) return std::nullopt;
    std::string c = CB_PREFIX + key;
    if (!lw.sigs.has(c)) {
        ast::FnDecl d = *decl;
        d.attrs = {ast::Attr{"c callback", pos, key}};
        d.body.reset();
        d.contracts.clear();
        d.ext.reset();
        lw.sigs.set(c, Sig{sig->params, sig->ret, false});
        lw.gen.queue.push_back(Instance{c, d, {}, "", lw.fn_file.get_or(key, lw.file)});
    }
    return lw.emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, c, -1), Ty::Int());
}

OptVal cb_arg(Lower& lw, const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Name)
        return lw.unsupported(expr_pos(e), "a C callback that isn't the name of a declared function");
    const auto& nm = std::get<ast::Expr::Name>(e.v);
    auto v = cb_value(lw, nm.name, nm.pos);
    if (!v) return lw.unsupported(nm.pos, "a C callback that isn't a declared function");
    return Val{*v, Ty::Int()};
}

void lower_cb_body(Lower& lw, const ast::FnDecl& d, const std::string& name, const Ids& ps) {
    const Sig* found = lw.sigs.find(name);
    if (!found) return;
    Sig s = *found;
    std::string target;
    for (const auto& a : d.attrs)
        if (a.name == "c callback") target = a.arg.value_or("");
    cb_check(lw, lw.call("rt.ffi_cb_ok", {}, Ty::Bool()), "rt.ffi_cb_msg", d.pos);
    // Program code runs only outside the collector's wait of the C call.
    int64_t parked = lw.threaded ? lw.call("rt.ffi_cb_enter", {}, Ty::Int()) : -1;
    Ids args;
    for (size_t k = 0; k < s.params.size() && k < ps.size(); ++k) {
        const Ty& t = s.params[k];
        int64_t p = ps[k];
        if (t.is_sized() && t.int_kind != IntKind::U64) {
            int64_t word = lw.op(Opcode::Copy, {p}, Ty::Int());
            args.push_back(lw.op(Opcode::Copy, {sized_wrap(lw, t.int_kind, word)}, t));
        } else if (t.tag == TyTag::Bool) {
            int64_t word = lw.op(Opcode::Copy, {p}, Ty::Int());
            int64_t low = lw.op(Opcode::Band, {word, lw.konst(255, Ty::Int())}, Ty::Int());
            args.push_back(lw.op(Opcode::Ne, {low, lw.konst(0, Ty::Int())}, Ty::Bool()));
        } else if (t.tag == TyTag::F32) {
            args.push_back(lw.call("rt.ffi_f32_res", {p}, Ty::F32()));
        } else {
            args.push_back(p);
        }
    }
    int64_t r = lw.call_direct(contract_key(lw, target), args, s.ret, d.pos, d.name);
    // C can't see a failure: one the target leaves behind ends the program
    // here rather than surfacing at some later, unrelated call.
    const Sig* ts = lw.sigs.find(target);
    if (ts && ts->fails) {
        int64_t failed = lw.call("rt.failed", {}, Ty::Bool());
        cb_check(lw, lw.op(Opcode::Eq, {failed, lw.konst(0, Ty::Bool())}, Ty::Bool()), "rt.ffi_cb_fail_msg", d.pos);
    }
    int64_t out = -1;
    if (s.ret.tag == TyTag::F32)
        out = lw.call("rt.ffi_f32_arg", {r}, Ty::Float());
    else if (!s.ret.is_unit())
        out = r;
    if (parked >= 0) lw.call("rt.ffi_cb_leave", {parked}, Ty::Unit());
    lw.finish(return_of(out));
    lw.end_fn(name, d.pos);
}

}  // namespace zyl::mir
