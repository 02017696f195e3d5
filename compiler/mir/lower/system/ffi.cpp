// Calls into C. An `extern c fn` becomes a MIR function that finds the C
// function's address through a numbered binding and calls it in the C
// convention; calls of variadic C functions and of C functions that take a
// callback are lowered where they stand. Signatures with a struct go through
// "rt.ffi_cs", which lays the arguments out by a text code of the signature.
#include "mir/lower/system/ffi.hpp"

#include <algorithm>

#include "host/text.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "rules/rules.hpp"

namespace zyl::mir {

namespace {

// Nested struct fields followed no deeper than this for a signature code.
constexpr int64_t CODE_DEPTH = 16;
constexpr int64_t C_INT_REGS = 6;
constexpr int64_t C_FLOAT_REGS = 8;

int64_t k_int(Lower& lw, int64_t v) { return lw.konst(v, Ty::Int()); }

int64_t call_word(Lower& lw, const ast::Pos& p) {
    if (lw.in_rt) return 0;
    return (lw.file << 44) | (int64_t(p.line) << 20) | p.col;
}

std::optional<std::string> code_of(Lower& lw, const Ty& t, int64_t depth) {
    switch (t.tag) {
        case TyTag::Int: return std::string("q");
        case TyTag::Float: return std::string("d");
        case TyTag::Bool: return std::string("b");
        case TyTag::F32: return std::string("f");
        case TyTag::Ptr:
        case TyTag::Fn: return std::string("p");
        case TyTag::Sized: return c_sized_code(t.int_kind);
        case TyTag::Struct: {
            const auto* slots = lw.structs.find(t.n);
            if (!slots || slots->empty() || depth > CODE_DEPTH) return std::nullopt;
            std::string out = "{";
            for (const auto& [name, ft] : *slots) {
                auto c = code_of(lw, ft, depth + 1);
                if (!c) return std::nullopt;
                out += *c;
            }
            return out + "}";
        }
        default: return std::nullopt;
    }
}

bool is_struct(const Ty& t) { return t.tag == TyTag::Struct; }

// The icall's value by the result type: none for unit, an f32 result
// through the runtime, any other normalised.
Val c_result(Lower& lw, const Inst& icall, const Ty& r) {
    if (r.is_unit()) {
        lw.emit_void(icall);
        return Val{-1, Ty::Unit()};
    }
    if (r.tag == TyTag::F32) {
        int64_t raw = lw.emit(icall, Ty::Float());
        return Val{lw.call("rt.ffi_f32_res", {raw}, Ty::F32()), Ty::F32()};
    }
    // A bool or sized result arrives as a whole register: its word first.
    bool raw = r.tag == TyTag::Bool || r.is_sized();
    return Val{from_c(lw, lw.emit(icall, raw ? Ty::Int() : r), r), r};
}

// A C call of the program, parked for the collector while it runs: one that
// blocks would otherwise hold every other thread at the next collection.
Val parked_c_call(Lower& lw, const Inst& icall, const Ty& ret) {
    bool park = lw.threaded && !lw.in_rt;
    if (park) lw.call("rt.c_call_enter", {}, Ty::Unit());
    Val r = c_result(lw, icall, ret);
    if (park) lw.call("rt.c_call_leave", {}, Ty::Unit());
    return r;
}

void end_with(Lower& lw, const Val& v, const std::string& name, const ast::Pos& pos) {
    lw.finish(return_of(v.ty.is_unit() ? -1 : v.id));
    lw.end_fn(name, pos);
}

}  // namespace

std::optional<std::string> c_sized_code(IntKind k) {
    switch (k) {
        case IntKind::U64: return std::string("Q");
        case IntKind::I32: return std::string("i");
        case IntKind::U32: return std::string("I");
        case IntKind::I16: return std::string("h");
        case IntKind::U16: return std::string("H");
        case IntKind::I8: return std::string("c");
        case IntKind::U8: return std::string("C");
    }
    return std::nullopt;
}

std::optional<std::string> c_code(Lower& lw, const Ty& t) { return code_of(lw, t, 0); }

bool cs_needed(const Sig& s) { return is_struct(s.ret) || std::any_of(s.params.begin(), s.params.end(), is_struct); }

int64_t from_c(Lower& lw, int64_t v, const Ty& t) {
    if (t.tag == TyTag::Bool) {
        int64_t low = lw.op(Opcode::Band, {v, k_int(lw, 255)}, Ty::Int());
        return lw.op(Opcode::Ne, {low, k_int(lw, 0)}, Ty::Bool());
    }
    if (t.is_sized()) return lw.op(Opcode::Copy, {sized_wrap(lw, t.int_kind, v)}, t);
    return v;
}

// ---- Bindings ----

void ffi_trap(Lower& lw, const std::string& rule, int64_t msg, const ast::Pos& pos) {
    if (lw.in_rt) {
        lw.emit_void(packed(-1, Opcode::Trap, {msg, msg}, 15, 0.0, "", -1));
        lw.finish(unreachable_term());
        return;
    }
    message_trap(lw, msg, rule, pos);
}

int64_t ffi_bound(Lower& lw, const std::optional<std::string>& lib, const std::string& name, const ast::Pos& pos) {
    int64_t k = lw.ffi_k++;
    int64_t libv = lw.str_value(lib.value_or(""));
    int64_t has = lw.konst(lib ? 1 : 0, Ty::Bool());
    int64_t namev = lw.str_value(name);
    int64_t addr = lw.call("rt.ffi_addr", {k_int(lw, k), libv, has, namev}, Ty::Int());
    int64_t fail = lw.new_block();
    check(lw, lw.op(Opcode::Ne, {addr, k_int(lw, 0)}, Ty::Bool()), fail);
    int64_t found = lw.cur;
    lw.seal(fail);
    lw.cur = fail;
    int64_t st = lw.call("rt.ffi_status", {}, Ty::Int());
    int64_t msg = lw.call("rt.ffi_load_msg", {st, libv, has, namev}, Ty::Str());
    int64_t t1 = lw.new_block(), t2 = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {st, k_int(lw, 1)}, Ty::Bool()), t1, {}, t2, {});
    lw.seal(t1);
    lw.seal(t2);
    lw.cur = t1;
    ffi_trap(lw, rules::code(Rule::ffi_load_1), msg, pos);
    lw.cur = t2;
    ffi_trap(lw, rules::code(Rule::ffi_load_2), msg, pos);
    lw.cur = found;
    return addr;
}

void call_c_guard(Lower& lw) {
    // Without the runtime (or before it is read) there is no guard to call.
    if (lw.ffi_k == 0 || !lw.rt_decls.has(C_GUARD)) return;
    for (auto& f : lw.funcs) {
        if (f.name != "main" || f.blocks.empty()) continue;
        auto& insts = f.blocks[0].insts;
        if (!insts.empty() && insts[0].opcode == Opcode::Call && insts[0].name == C_GUARD) return;
        insts.insert(insts.begin(), packed(-1, Opcode::Call, {}, 0, 0.0, C_GUARD, -1));
        lw.rt_queue.push_back(C_GUARD);
        return;
    }
}

// ---- Bodies of `extern c fn` ----

void lower_extern_body(Lower& lw, const ast::FnDecl& f, const std::string& name, const Ids& ps) {
    if (is_c_callback(f)) {
        lower_cb_body(lw, f, name, ps);
        return;
    }
    if (!f.ext) {
        lw.unsupported(f.pos, "a function without a body");
        lw.end_fn(name, f.pos);
        return;
    }
    if (known_c_fn(f)) {
        const Sig* s = lw.sigs.find(name);
        Ty r = s ? s->ret : Ty::Unit();
        int64_t v = lw.call("rt.ffi_" + f.name, ps, r);
        end_with(lw, Val{v, r}, name, f.pos);
        return;
    }
    lower_extern_dyn(lw, f, name, ps);
}

void lower_extern_dyn(Lower& lw, const ast::FnDecl& f, const std::string& name, const Ids& ps) {
    const Sig* found = lw.sigs.find(name);
    if (!found) return;
    Sig s = *found;
    if (lw.ffi_k >= FFI_BINDINGS) {
        lw.problem(f.pos, "`extern c fn " + f.name + "`: more than " + std::to_string(FFI_BINDINGS) +
                              " C functions in one program");
        lw.end_fn(name, f.pos);
        return;
    }
    if (cs_needed(s)) {
        extern_cs_body(lw, f, name, ps, s);
        return;
    }
    int64_t ints = 0, floats = 0;
    for (const Ty& t : s.params)
        ++(t.is_float() ? floats : ints);
    if (ints > C_INT_REGS || floats > C_FLOAT_REGS) {
        lw.problem(f.pos, "`extern c fn " + f.name + "` takes more arguments than the C registers hold");
        lw.end_fn(name, f.pos);
        return;
    }
    int64_t addr = ffi_bound(lw, f.ext->lib, f.name, f.pos);
    Ids ops{addr};
    for (size_t k = 0; k < s.params.size() && k < ps.size(); ++k)
        ops.push_back(s.params[k].tag == TyTag::F32 ? lw.call("rt.ffi_f32_arg", {ps[k]}, Ty::Float()) : ps[k]);
    Inst icall = packed(-1, Opcode::Icall, ops, call_word(lw, f.pos), 0.0, "c", -1);
    end_with(lw, parked_c_call(lw, icall, s.ret), name, f.pos);
}

void extern_cs_body(Lower& lw, const ast::FnDecl& f, const std::string& name, const Ids& ps, const Sig& s) {
    int64_t addr = ffi_bound(lw, f.ext->lib, f.name, f.pos);
    auto r = cs_call(lw, addr, s, ps, f.pos);
    if (!r) {
        lw.end_fn(name, f.pos);
        return;
    }
    end_with(lw, *r, name, f.pos);
}

OptVal cs_call(Lower& lw, int64_t addr, const Sig& s, const Ids& vs, const ast::Pos& pos) {
    std::string code;
    for (const Ty& t : s.params) {
        auto c = c_code(lw, t);
        if (!c) return lw.unsupported(pos, "this C call");
        code += *c;
    }
    code += ":";
    if (!s.ret.is_unit()) {
        auto c = c_code(lw, s.ret);
        if (!c) return lw.unsupported(pos, "this C call");
        code += *c;
    }
    int64_t n = int64_t(vs.size());
    int64_t block =
        lw.call("rt.obj_new", {k_int(lw, 8 * std::max<int64_t>(n, 1)), k_int(lw, RECORD_KIND)}, Ty::Int());
    for (int64_t k = 0; k < n; ++k)
        lw.emit_void(packed(-1, Opcode::Store, {block, vs[size_t(k)]}, 8 * k, 0.0, "", -1));
    int64_t r = lw.call("rt.ffi_cs", {addr, lw.str_value(code), block}, Ty::Int());
    const Ty& rt = s.ret;
    if (rt.is_unit()) return Val{-1, Ty::Unit()};
    if (rt.is_float()) return Val{lw.emit(prim_inst(Prim::BitsFloat, {r}), rt), rt};
    if (is_struct(rt)) return Val{lw.op(Opcode::Copy, {r}, rt), rt};
    return Val{from_c(lw, r, rt), rt};
}

// ---- C calls lowered at the call site ----

bool is_variadic_c(Lower& lw, const std::string& key) {
    const ast::FnDecl* d = lw.fn_decl.find(key);
    return d && std::any_of(d->attrs.begin(), d->attrs.end(), [](const ast::Attr& a) { return a.name == "variadic c"; });
}

bool needs_c_call(Lower& lw, const std::string& key) {
    const ast::FnDecl* d = lw.fn_decl.find(key);
    const Sig* s = lw.sigs.find(key);
    if (!d || !s) return false;
    if (is_variadic_c(lw, key)) return true;
    return d->ext && std::any_of(s->params.begin(), s->params.end(), [](const Ty& t) { return t.is_fn(); });
}

OptVal lower_variadic(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                      const ast::Pos& npos) {
    const ast::FnDecl* found = lw.fn_decl.find(key);
    const Sig* sig = lw.sigs.find(key);
    if (!found || !sig) return lw.unsupported(npos, "this call");
    const ast::FnDecl d = *found;
    const Sig s = *sig;
    size_t nf = s.params.size();
    bool variadic = is_variadic_c(lw, key);
    if (args.size() < nf || (args.size() > nf && !variadic)) return lw.unsupported(pos, "this call");
    if (lw.ffi_k >= FFI_BINDINGS) return lw.unsupported(pos, "more than " + std::to_string(FFI_BINDINGS) + " C functions");
    bool cs = cs_needed(s);
    Ids ops;
    int64_t floats = 0;
    bool failed = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const ast::Arg& a = args[k];
        if (a.label) return lw.unsupported(pos, "labelled arguments");
        Val v;
        if (k < nf && s.params[k].is_fn()) {
            if (a.value.kind() != ast::Expr::Kind::Name) {
                lw.unsupported(expr_pos(a.value), "a C callback that isn't the name of a declared function");
                failed = true;
                continue;
            }
            const auto& nm = std::get<ast::Expr::Name>(a.value.v);
            auto cb = cb_value(lw, nm.name, nm.pos);
            if (!cb) {
                lw.unsupported(nm.pos, "a C callback that isn't a declared function");
                failed = true;
                continue;
            }
            v = Val{*cb, Ty::Int()};
        } else if (k < nf) {
            auto x = lw.lower_value(a.value, s.params[k]);
            if (!x) return std::nullopt;
            v = Val{lw.convert(*x, s.params[k], expr_pos(a.value)), x->ty};
        } else {
            auto x = lw.lower_value(a.value, std::nullopt);
            if (!x) return std::nullopt;
            v = *x;
        }
        if (v.ty.is_float()) ++floats;
        if (k < nf && s.params[k].tag == TyTag::F32 && !cs)
            ops.push_back(lw.call("rt.ffi_f32_arg", {v.id}, Ty::Float()));
        else
            ops.push_back(v.id);
    }
    if (failed) return std::nullopt;
    if (floats > C_FLOAT_REGS) return lw.unsupported(pos, "more than 8 float arguments in a C call");
    // A struct passed to a variadic function would travel as its object
    // pointer, which C would read as the struct's bytes.
    if (cs && variadic) return lw.unsupported(pos, "this C call");
    int64_t addr = ffi_bound(lw, d.ext ? d.ext->lib : std::nullopt, d.name, d.pos);
    if (cs && !variadic) return cs_call(lw, addr, s, ops, pos);
    Ids all{addr};
    all.insert(all.end(), ops.begin(), ops.end());
    std::string conv = variadic ? "cv" + std::to_string(nf) : "c";
    return parked_c_call(lw, packed(-1, Opcode::Icall, all, call_word(lw, pos), 0.0, conv, -1), s.ret);
}

}  // namespace zyl::mir
