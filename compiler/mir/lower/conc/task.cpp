// Tasks: a spawn allocates a task record, stores the arguments into it and
// starts it; `wait` with `?` or `else` waits for its result. Each spawn site
// gets an entry "task.K" that unpacks the record and calls the function,
// and "rt.dispatch" maps a job's number to its entry.
#include <algorithm>

#include "host/text.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/generics/generics.hpp"

namespace zyl::mir {

namespace {

// Where the task record keeps its result and its arguments, and how many
// argument words fit before the runtime's own.
constexpr int64_t T_RESULT = 16;
constexpr int64_t T_ARGS_TASK = 80;
constexpr size_t T_MAX_ARGS = 14;
// The job numbers of the runtime's own chunk jobs.
constexpr int64_t JOB_TENSOR = 0x40000000;
constexpr int64_t JOB_SCAN = 0x40000001;
constexpr int64_t JOB_PUSH = 0x40000002;

const std::string& RULE_TASK_DEADLOCK = rules::code(Rule::conc_task_7);

std::string handle_key(const Lower& lw, const std::string& key) { return lw.fn_name + "|" + key; }

// A result word as a value of the task's result type.
Val result_of(Lower& lw, int64_t r, const Ty& t) {
    if (t.is_unit()) return Val{-1, Ty::Unit()};
    if (t.is_float()) return Val{prim_op(lw, Prim::BitsFloat, {r}, Ty::Float()), Ty::Float()};
    if (lw.vals[r] == t) return Val{r, t};
    return Val{lw.op(Opcode::Copy, {r}, t), t};
}

}  // namespace

int64_t prim_op(Lower& lw, Prim p, const Ids& args, const Ty& t) { return rawop(lw, p, args, t); }

void trap_if_message(Lower& lw, int64_t m, const std::string& rule, const ast::Pos& pos) {
    int64_t fail = lw.new_block(), ok = lw.new_block();
    lw.branch(lw.op(Opcode::Ne, {m, lw.konst(0, Ty::Int())}, Ty::Bool()), fail, {}, ok, {});
    lw.seal(fail);
    lw.seal(ok);
    lw.cur = fail;
    message_trap(lw, m, rule, pos);
    lw.cur = ok;
}

void chan_deadlock_trap(Lower& lw, const ast::Pos& pos) {
    trap_if_message(lw, lw.call("rt.chan_fault", {}, Ty::Int()), RULE_TASK_DEADLOCK, pos);
}

std::optional<std::string> task_key(Lower& lw, const std::string& name) {
    auto key = lw.lookup(name);
    if (!key || !lw.tk.handles.has(handle_key(lw, *key))) return std::nullopt;
    return handle_key(lw, *key);
}

namespace {

// `xs[i]` (an element) rather than `xs[a..b]` (a slice).
const ast::Expr::Index* element_at(const ast::Expr& e) {
    const auto* ix = std::get_if<ast::Expr::Index>(&e.v);
    return ix && ix->index->kind() != ast::Expr::Kind::Range ? ix : nullptr;
}

}  // namespace

std::optional<HandleOf> handle_list_of(Lower& lw, const ast::Expr& list, int64_t id) {
    // A slice of a list of handles holds handles too.
    if (const auto* ix = std::get_if<ast::Expr::Index>(&list.v); ix && !element_at(list))
        return handle_list_of(lw, *ix->recv, -1);
    // So do the values of a map of handles, and the list reversed.
    if (const auto* m = std::get_if<ast::Expr::Method>(&list.v);
        m && (m->name == "values" || m->name == "#values" || m->name == "reversed") && m->args.empty())
        return handle_list_of(lw, *m->recv, -1);
    if (const auto* n = std::get_if<ast::Expr::Name>(&list.v)) {
        auto key = lw.lookup(n->name);
        if (key)
            if (const HandleOf* h = lw.tk.handle_lists.find(handle_key(lw, *key))) return *h;
    }
    if (id >= 0 && lw.tk.fresh_handles && lw.tk.fresh_handles->first == id) return lw.tk.fresh_handles->second;
    return std::nullopt;
}

void note_handle_let(Lower& lw, const std::string& key, const ast::Expr& value) {
    if (value.kind() == ast::Expr::Kind::Method || value.kind() == ast::Expr::Kind::Name) {
        if (auto h = handle_list_of(lw, value, -1)) keep_handle_list(lw, key, *h);
        return;
    }
    const auto* ix = std::get_if<ast::Expr::Index>(&value.v);
    if (!ix) return;
    auto h = handle_list_of(lw, *ix->recv, -1);
    if (!h) return;
    if (element_at(value)) {
        declare_handle(lw, key, *h);
    } else {
        lw.tk.handle_lists.set(handle_key(lw, key), *h);
    }
}

void note_handle_get(Lower& lw, const std::string& key, const ast::Expr& value) {
    const auto* m = std::get_if<ast::Expr::Method>(&value.v);
    bool one = m && ((m->name == "get" && m->args.size() == 1) ||
                     ((m->name == "first" || m->name == "last") && m->args.empty()));
    if (!one) return;
    if (auto h = handle_list_of(lw, *m->recv, -1)) declare_handle(lw, key, *h);
}

void keep_handle_list(Lower& lw, const std::string& key, const HandleOf& h) {
    lw.tk.handle_lists.set(handle_key(lw, key), h);
}

void note_handle_list(Lower& lw, const std::string& key, int64_t id) {
    if (!lw.tk.fresh_handles || lw.tk.fresh_handles->first != id) return;
    lw.tk.handle_lists.set(handle_key(lw, key), lw.tk.fresh_handles->second);
    lw.tk.fresh_handles.reset();
}

void declare_handle(Lower& lw, const std::string& key, const HandleOf& h) {
    std::string k = handle_key(lw, key);
    lw.tk.handles.set(k, h.ret);
    if (h.fallible) {
        lw.tk.fallible.add(k);
        lw.tk.task_errs.set(k, h.err);
    }
}

bool is_handle_at(Lower& lw, const ast::Expr& e) {
    const auto* ix = element_at(e);
    return ix && handle_list_of(lw, *ix->recv, -1).has_value();
}

namespace {

HandleOf site_handle(Lower& lw, const SpawnSite& site) {
    HandleOf h{site.ret, false, Ty::Unknown()};
    if (const Sig* sig = lw.sigs.find(site.function); sig && sig->fails) {
        h.fallible = true;
        h.err = lw.call_errs.get_or(site.function, Ty::Unknown());
    }
    return h;
}

// The handle a wait or cancel names, with what its wait gives: a task
// variable, an element of a list of handles, or a task spawned right there.
std::optional<std::pair<int64_t, HandleOf>> named_handle(Lower& lw, const ast::Expr& recv) {
    if (const auto* u = std::get_if<ast::Expr::Unary>(&recv.v); u && u->op == ast::UnOp::Spawn) {
        size_t before = lw.tk.sites.size();
        auto v = lower_spawn(lw, *u->operand, u->pos);
        if (!v || lw.tk.sites.size() == before) return std::pair{int64_t(-1), HandleOf{}};
        return std::pair{v->id, site_handle(lw, lw.tk.sites.back())};
    }
    if (const auto* n = std::get_if<ast::Expr::Name>(&recv.v)) {
        auto key = task_key(lw, n->name);
        if (!key) return std::nullopt;
        HandleOf h{*lw.tk.handles.find(*key), lw.tk.fallible.has(*key), lw.tk.task_errs.get_or(*key, Ty::Unknown())};
        return std::pair{lw.read_var(*lw.lookup(n->name), lw.cur), h};
    }
    const auto* ix = element_at(recv);
    if (!ix) return std::nullopt;
    auto h = handle_list_of(lw, *ix->recv, -1);
    if (!h) return std::nullopt;
    auto v = lw.lower_value(recv, Ty::Int());
    if (!v) return std::pair{int64_t(-1), *h};
    return std::pair{v->id, *h};
}

}  // namespace

// A comprehension whose element (or a map's value) is a `spawn` starts one
// task per element: the handle is bound to a hidden name, which goes into
// the list or map.
std::optional<std::pair<ast::Stmt, ast::Expr>> spawn_binding(Lower& lw, const ast::Expr& elem, const ast::Pos& pos) {
    const auto* u = std::get_if<ast::Expr::Unary>(&elem.v);
    if (!u || u->op != ast::UnOp::Spawn) return std::nullopt;
    std::string h = "#task" + std::to_string(++lw.nvars);
    return std::pair{ast::Stmt{ast::Stmt::Let{h, pos, false, elem, {}}}, ast::Expr{ast::Expr::Name{h, pos}}};
}

void note_spawn_comp(Lower& lw, size_t sites_before, int64_t id) {
    if (lw.tk.sites.size() <= sites_before) return;
    lw.tk.fresh_handles = std::pair{id, site_handle(lw, lw.tk.sites.back())};
}

void lower_spawn_let(Lower& lw, const std::string& name, const ast::Pos& pos, const ast::Expr& value) {
    const ast::Expr* x = &value;
    ast::Pos at = pos;
    if (const auto* u = std::get_if<ast::Expr::Unary>(&value.v); u && u->op == ast::UnOp::Spawn) {
        x = &*u->operand;
        at = u->pos;
    }
    size_t before = lw.tk.sites.size();
    auto h = lower_spawn(lw, *x, at);
    if (!h || lw.tk.sites.size() == before) {
        lw.declare(name, Ty::Unknown(), -1);
        return;
    }
    std::string key = handle_key(lw, lw.declare(name, Ty::Int(), h->id));
    const SpawnSite& site = lw.tk.sites.back();
    lw.tk.handles.set(key, site.ret);
    const Sig* sig = lw.sigs.find(site.function);
    if (sig && sig->fails) {
        lw.tk.fallible.add(key);
        lw.tk.task_errs.set(key, lw.call_errs.get_or(site.function, Ty::Unknown()));
    }
}

namespace {

// A generic function the spawn found no instance of (a type's own).
std::string spawn_generic_text(const std::string& name) { return "`spawn` of the generic function `" + name + "`"; }

}  // namespace

OptVal lower_spawn(Lower& lw, const ast::Expr& e, const ast::Pos& pos) {
    if (const auto* c = std::get_if<ast::Expr::Call>(&e.v)) {
        const auto* n = std::get_if<ast::Expr::Name>(&c->callee->v);
        const auto* ta = std::get_if<ast::Expr::TypeArgs>(&c->callee->v);
        if (n || ta) {
            const std::string& name = n ? n->name : ta->name;
            if (auto g = generic_fn_key(lw, name))
                return spawn_generic(lw, *g, name, ta ? ta->args : std::vector<ast::TypeRef>{}, c->args,
                                     n ? n->pos : ta->pos, pos);
        }
        if (!n) return lw.unsupported(c->pos, "`spawn` of anything but a function");
        return spawn_call(lw, lw.prefix + n->name, n->name, n->pos, c->args, c->pos, pos);
    }
    if (const auto* m = std::get_if<ast::Expr::Method>(&e.v))
        if (auto mod = lw.is_module_expr(*m->recv)) {
            if (std::string g = *mod + "." + m->name; lw.gen.fns.has(g) && !lw.sigs.has(g))
                return spawn_generic(lw, g, m->name, {}, m->args, m->name_pos, pos);
            return spawn_call(lw, *mod + "." + m->name, m->name, m->name_pos, m->args, m->name_pos, pos);
        }
    // A type's own function (no `self`), as `S.make(3)`.
    if (const auto* m = std::get_if<ast::Expr::Method>(&e.v))
        if (const auto* tn = std::get_if<ast::Expr::Name>(&m->recv->v); tn && !lw.lookup(tn->name))
            if (std::string full = lw.prefix + tn->name + "." + m->name; lw.sigs.has(full) && lw.fn_decl.has(full) &&
                                                                         !lw.fn_decl.find(full)->receiver)
                return spawn_call(lw, full, m->name, m->name_pos, m->args, m->name_pos, pos);
    return lw.unsupported(pos, "`spawn` of anything but a function call");
}

OptVal spawn_call(Lower& lw, const std::string& full, const std::string& name, const ast::Pos& npos,
                  const std::vector<ast::Arg>& written, const ast::Pos& cpos, const ast::Pos& pos) {
    if (lw.refused.has(full)) {
        lw.broken = true;
        return std::nullopt;
    }
    const Sig* found = lw.sigs.find(full);
    if (!found) return lw.unsupported(npos, lw.gen.fns.has(full) ? spawn_generic_text(name) : "calling `" + name + "`");
    if (!lw.threaded) return lw.unsupported(pos, "`spawn`");
    const Sig sig = *found;
    // The record has room for 14 argument words; the runtime's follow.
    if (sig.params.size() > T_MAX_ARGS)
        return lw.unsupported(pos, "`spawn` of a function with more than 14 parameters");
    // The record holds a word per parameter in order: labels are put in
    // place and left-out defaults filled in here, at the spawn.
    if (!labels_known(lw, full, written)) return std::nullopt;
    auto ordered = ordered_key_args(lw, full, written);
    const std::vector<ast::Arg>& args = ordered ? *ordered : written;
    if (args.size() != sig.params.size()) return lw.unsupported(cpos, "this call");
    int64_t k = (int64_t)lw.tk.sites.size();
    int64_t rec = lw.call("rt.task_new", {lw.konst(k, Ty::Int())}, Ty::Int());
    Ids passed;
    // Only this spawn's own arguments; a spawn inside one is no member.
    bool joined = lw.spawn_joined;
    lw.spawn_joined = false;
    for (size_t j = 0; j < args.size(); j++) {
        if (args[j].label) return lw.unsupported(cpos, "labelled arguments");
        const Ty& p = sig.params[j];
        lw.spawn_joined = joined;
        note_view_spawn_arg(lw, full, args, j, p);
        lw.spawn_joined = false;
        auto v = lw.lower_value(args[j].value, p);
        lw.lent_slice = nullptr;
        lw.lent_view = false;
        if (!v) return std::nullopt;
        int64_t id = lw.convert(*v, p, expr_pos(args[j].value));
        id = lw.copy_if_place(args[j].value, Val{id, p});
        passed.push_back(id);
        int64_t at = lw.op(Opcode::Add, {rec, lw.konst(T_ARGS_TASK + 8 * (int64_t)j, Ty::Int())}, Ty::Int());
        prim_op(lw, p.is_float() ? Prim::Storef : Prim::Store64, {at, id}, Ty::Unit());
    }
    lw.call("rt.task_start", {rec}, Ty::Unit());
    trace_spawn(lw, full, sig.params, passed, rec, pos);
    lw.tk.sites.push_back(SpawnSite{full, sig.params, sig.ret, -1});
    return Val{rec, Ty::Int()};
}

// The instance the arguments bind is the task's function; the arguments are
// lowered first, as a generic call's are, to find it.
OptVal spawn_generic(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::TypeRef>& targs,
                     const std::vector<ast::Arg>& written, const ast::Pos& at, const ast::Pos& pos) {
    if (!lw.threaded) return lw.unsupported(pos, "`spawn`");
    const ast::FnDecl decl = lw.gen.fns.find(g)->decl;
    if (decl.params.size() > T_MAX_ARGS)
        return lw.unsupported(pos, "`spawn` of a function with more than 14 parameters");
    if (!labels_name_params(lw, decl, written)) return std::nullopt;
    auto ordered = order_by_params(written, decl.params);
    const std::vector<ast::Arg>& args = ordered ? *ordered : written;
    if (args.size() != decl.params.size()) return lw.unsupported(at, "this call");
    lw.spawn_joined = false;
    auto b = bind_generic_call(lw, g, name, targs, args, at, std::nullopt);
    lw.lent_slice = nullptr;
    lw.lent_view = false;
    if (!b) return std::nullopt;
    Ids passed;
    for (size_t j = 0; j < args.size(); j++) {
        const Ty& p = b->sig.params[j];
        int64_t id = lw.convert(b->vs[j], p, expr_pos(args[j].value));
        passed.push_back(lw.copy_if_place(args[j].value, Val{id, p}));
    }
    int64_t k = (int64_t)lw.tk.sites.size();
    int64_t rec = lw.call("rt.task_new", {lw.konst(k, Ty::Int())}, Ty::Int());
    for (size_t j = 0; j < passed.size(); j++) {
        const Ty& p = b->sig.params[j];
        int64_t slot = lw.op(Opcode::Add, {rec, lw.konst(T_ARGS_TASK + 8 * (int64_t)j, Ty::Int())}, Ty::Int());
        prim_op(lw, p.is_float() ? Prim::Storef : Prim::Store64, {slot, passed[j]}, Ty::Unit());
    }
    lw.call("rt.task_start", {rec}, Ty::Unit());
    trace_spawn(lw, b->key, b->sig.params, passed, rec, pos);
    lw.tk.sites.push_back(SpawnSite{b->key, b->sig.params, b->sig.ret, -1});
    return Val{rec, Ty::Int()};
}

bool is_wait_expr(const ast::Expr& e) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    return m && m->name == "wait" && m->args.empty();
}

OptVal lower_wait(Lower& lw, const ast::Expr& e, const ast::Pos& pos) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || !is_wait_expr(e)) return lw.unsupported(pos, "`?`");
    const auto* u = std::get_if<ast::Expr::Unary>(&m->recv->v);
    if (!std::get_if<ast::Expr::Name>(&m->recv->v) && !is_handle_at(lw, *m->recv) && !(u && u->op == ast::UnOp::Spawn))
        return lw.unsupported(pos, "`wait` on anything but a task variable");
    auto named = named_handle(lw, *m->recv);
    if (!named) return lw.unsupported(pos, "`?`");
    if (named->first < 0) return std::nullopt;
    Ty ret = named->second.ret;
    int64_t h = named->first;
    int64_t a = trace_line(lw, m->name_pos), b = trace_line(lw, pos);
    trace_wait(lw, h, m->name_pos);
    int64_t r = lw.call("rt.task_wait", {h, a, b}, Ty::Int());
    chan_deadlock_trap(lw, m->name_pos);
    Val v = result_of(lw, r, ret);
    // In a function that can't fail this is the problem every such `?` is:
    // a task's failure is never dropped. A task may trap whatever its
    // function fails with.
    if (named->second.fallible) note_failure(lw, named->second.err);
    note_failure(lw, Ty::Struct("Trapped"));
    return propagate_result(lw, v, nullptr, pos);
}

std::optional<Maybe> maybe_wait(Lower& lw, const ast::Expr& e) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || !is_wait_expr(e)) return std::nullopt;
    auto named = named_handle(lw, *m->recv);
    if (!named || named->first < 0) return std::nullopt;
    Ty ret = named->second.ret;
    bool fallible = named->second.fallible;
    int64_t h = named->first;
    Ty word = ret.is_unit() || ret.is_float() ? Ty::Int() : ret;
    trace_wait(lw, h, m->name_pos);
    int64_t r = lw.call("rt.task_try", {h, trace_line(lw, m->name_pos), lw.konst(fallible ? 1 : 0, Ty::Int())}, word);
    chan_deadlock_trap(lw, m->name_pos);
    int64_t ok = lw.op(Opcode::Not, {lw.call("rt.failed", {}, Ty::Bool())}, Ty::Bool());
    // The function's errors and `Trapped` together are a union, whose type is
    // told at run time.
    Ty trapped = Ty::Struct("Trapped");
    Ty err = fallible && named->second.err.name() != trapped.name() ? Ty::Unknown() : trapped;
    return Maybe{result_of(lw, r, ret), ok, false, err};
}

// ---- Entries and the dispatcher ----

void build_task_fns(Lower& lw) {
    if (!lw.threaded) return;
    gen_fork_seqs(lw);
    while (lw.tk.built < (int64_t)lw.tk.sites.size()) {
        int64_t k = lw.tk.built++;
        const SpawnSite site = lw.tk.sites[k];
        std::string name = "task." + std::to_string(k);
        if (site.loop >= 0) {
            build_par_fn(lw, k, lw.tk.pars[(size_t)site.loop]);
            continue;
        }
        Ids ps = lw.begin_fn(name, Ty::Unit(), {Ty::Int()});
        lw.fails = false;
        int64_t rec = ps[0];
        Ids vs;
        for (size_t j = 0; j < site.params.size(); j++) {
            const Ty& p = site.params[j];
            int64_t at = lw.op(Opcode::Add, {rec, lw.konst(T_ARGS_TASK + 8 * (int64_t)j, Ty::Int())}, Ty::Int());
            vs.push_back(prim_op(lw, p.is_float() ? Prim::Loadf : Prim::Load64, {at}, p));
        }
        // The record outlives the call in every handle to the task: once
        // unpacked, its argument words let go of what they held, so a value
        // the task dropped (an exchange it never answered, say) isn't kept.
        for (size_t j = 0; j < site.params.size(); j++) {
            int64_t at = lw.op(Opcode::Add, {rec, lw.konst(T_ARGS_TASK + 8 * (int64_t)j, Ty::Int())}, Ty::Int());
            prim_op(lw, Prim::Store64, {at, lw.konst(0, Ty::Int())}, Ty::Unit());
        }
        // Tasks that spawn and wait for each other recurse through the
        // runtime (a waiter runs a queued task itself): the entry's call gets
        // the depth check, which the recursion pass keeps only on a cycle.
        int64_t depth = lw.add_site(RULE_CALL, SiteKind::Call, site.function, {1, 1});
        Inst call = packed(-1, Opcode::Call, vs, 0, 0.0, site.function, depth);
        int64_t r = -1;
        if (site.ret.is_unit())
            lw.emit_void(call);
        else
            r = lw.emit(call, site.ret);
        if (!site.ret.is_unit()) {
            int64_t at = lw.op(Opcode::Add, {rec, lw.konst(T_RESULT, Ty::Int())}, Ty::Int());
            prim_op(lw, site.ret.is_float() ? Prim::Storef : Prim::Store64, {at, r}, Ty::Unit());
        }
        lw.finish(return_of(-1));
        lw.end_fn(name, {1, 1});
    }
}

// The dispatcher is made again whenever sites were added since: rounds of
// generated functions may spawn late.
void gen_task_dispatch(Lower& lw) {
    if (!lw.threaded) return;
    const std::string name = "rt.dispatch";
    if (lw.tk.dispatched == (int64_t)lw.tk.sites.size()) return;
    lw.tk.dispatched = (int64_t)lw.tk.sites.size();
    auto old = std::find_if(lw.funcs.begin(), lw.funcs.end(), [&](const Func& f) { return f.name == name; });
    Ids ps = lw.begin_fn(name, Ty::Unit(), {Ty::Int(), Ty::Int()});
    lw.fails = false;
    int64_t n = ps[0], rec = ps[1];
    auto test = [&](int64_t k, const std::string& callee) {
        int64_t yes = lw.new_block(), no = lw.new_block();
        lw.seal(yes);
        lw.seal(no);
        lw.branch(lw.op(Opcode::Eq, {n, lw.konst(k, Ty::Int())}, Ty::Bool()), yes, {}, no, {});
        lw.cur = yes;
        // A runtime without the chunk job still gets the test, never taken.
        if (!callee.empty()) lw.call(callee, {rec}, Ty::Unit());
        lw.finish(return_of(-1));
        lw.cur = no;
    };
    test(JOB_TENSOR, lw.sigs.has("rt.tensor_chunk") ? "rt.tensor_chunk" : "");
    test(JOB_SCAN, lw.sigs.has("rt.scan_chunk") ? "rt.scan_chunk" : "");
    test(JOB_PUSH, lw.sigs.has("rt.push_job") ? "rt.push_job" : "");
    for (int64_t k = 0; k < (int64_t)lw.tk.sites.size(); k++)
        test(k, "task." + std::to_string(k));
    lw.finish(return_of(-1));
    size_t at = old == lw.funcs.end() ? std::string::npos : (size_t)(old - lw.funcs.begin());
    lw.end_fn(name, {1, 1});
    if (at != std::string::npos && lw.funcs.back().name == name) {
        lw.funcs[at] = std::move(lw.funcs.back());
        lw.funcs.pop_back();
    }
}

}  // namespace zyl::mir
