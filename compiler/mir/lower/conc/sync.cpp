// Task groups and mutexes as runtime calls, `with` blocks, and the scope
// exit actions that unlock a `with` and end a group on every path out.
// A mutex holds its value as one word in optional form, never shared with a
// place of the program: values are copied going in and coming out.
#include <algorithm>

#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

const std::string& RULE_LOCK = rules::code(Rule::conc_share_5);

bool is_group(const Ty& t) { return t.tag == TyTag::Group || t.tag == TyTag::GroupOf; }

// Whether a block end of this function ends the group g.
bool ends_here(const Lower& lw, int64_t g) {
    return std::any_of(lw.exits.begin(), lw.exits.end(), [&](const ExitAction& a) { return a.kind == 1 && a.value == g; });
}

bool mutex_elem_ok(const Ty& t) {
    if (t.tag == TyTag::Opt) return t.t().tag != TyTag::Opt && mutex_elem_ok(t.t());
    return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Bytes, TyTag::Char, TyTag::List,
                      TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Enum, TyTag::Tensor, TyTag::F32, TyTag::Tuple,
                      TyTag::Ref, TyTag::Sized, TyTag::Opt});
}

bool copied_out(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Tuple, TyTag::Any});
}

// What a mutex gives back is a copy, also inside an optional.
bool held_copied(const Ty& t) { return copied_out(t) || (t.tag == TyTag::Opt && copied_out(t.t())); }

// A value going into a mutex: a copy of a place, in optional form.
int64_t stored(Lower& lw, const ast::Expr& src, const Val& v) {
    int64_t id = lw.copy_if_place(src, v);
    return some(lw, Val{id, v.ty}).id;
}

// A word coming out of a mutex, as a value of its own.
Val loaded(Lower& lw, int64_t w, const Ty& e) {
    Val v = unwrap(lw, Val{w, Ty::Opt(e)});
    if (held_copied(e)) v.id = e.tag == TyTag::Opt ? copy_present(lw, v) : copy_value(lw, v);
    return v;
}

// The copy of what `get` or `swap` gave. A holder's own `get` or `swap`
// inside a `with` on the mutex's storage (conc/withlog.cpp) reads it as it
// was before the block: the runtime puts the logged words back for the
// copy and the block's words again after it.
Val peeked(Lower& lw, int64_t mx, int64_t w, const Ty& e) {
    Val v = loaded(lw, w, e);
    if (held_copied(e) && !lw.opts.off("withlog")) lw.call("rt.mutex_peek_end", {mx}, Ty::Unit());
    return v;
}

// Whether the mutex keeps a value of type t raw in its own cell: an int, a
// character, a sized int, a flat enum, which it would box otherwise.
bool kept_raw(Lower& lw, const Ty& t) {
    return !lw.opts.off("mutexcell") &&
           (tag_in(t, {TyTag::Int, TyTag::Char, TyTag::Sized}) || (t.tag == TyTag::Enum && is_flat(lw, t.n)));
}

// The words of the runtime's mutex record and globals that the inline
// paths below touch (task.zyl): the value word, the owner, the next held
// mutex, the waiter count, the own cell; the pool, the race detector's
// state and the main thread's list of held mutexes.
constexpr int64_t MX_VALUE = 8, MX_OWNER = 16, MX_NEXT = 32, MX_WAITERS = 40, MX_CELL = 48;
constexpr int64_t G_POOL = 30, G_RACE = 33, G_HELD = 52;

int64_t at(Lower& lw, int64_t base, int64_t off) {
    return lw.op(Opcode::Add, {base, lw.konst(off, Ty::Int())}, Ty::Int());
}

int64_t global_word(Lower& lw, int64_t k) { return prim_op(lw, Prim::Global, {lw.konst(k, Ty::Int())}, Ty::Int()); }

// Lock and unlock of a mutex of a plain value inline while no pool has
// started (the caller is then the only thread, the main one, owner 1) and
// the race detector is off: a compare-and-swap and the held list's head
// instead of two runtime calls with their owner lookups. Everything else
// takes the runtime's way.
bool mutex_inline(Lower& lw, const Ty& e) {
    return !lw.opts.off("mutexfast") && !race_enabled(lw) && kept_raw(lw, e);
}

// The branch to `fast` when no pool runs and the race detector is off.
void when_alone(Lower& lw, int64_t fast, int64_t slow) {
    int64_t pool = prim_op(lw, Prim::Load64, {global_word(lw, G_POOL)}, Ty::Int());
    int64_t race = prim_op(lw, Prim::Load64, {global_word(lw, G_RACE)}, Ty::Int());
    int64_t either = lw.op(Opcode::Bor, {pool, race}, Ty::Int());
    lw.branch(lw.op(Opcode::Eq, {either, lw.konst(0, Ty::Int())}, Ty::Bool()), fast, {}, slow, {});
}

// The value word of mutex m, locked for the caller (0 with a fault pending).
int64_t mutex_lock_word(Lower& lw, int64_t mx, const Ty& e) {
    const Ty o = Ty::Opt(e);
    if (!mutex_inline(lw, e)) return lw.call("rt.mutex_lock", {mx}, o);
    int64_t m = lw.op(Opcode::Copy, {mx}, Ty::Int());
    int64_t take = lw.new_block(), fast = lw.new_block(), slow = lw.new_block(), join = lw.new_block();
    int64_t word = lw.new_value(o, "");
    lw.blocks[join].params.push_back(word);
    when_alone(lw, take, slow);
    lw.seal(take);
    lw.cur = take;
    int64_t got = prim_op(lw, Prim::AtomicCas, {at(lw, m, MX_OWNER), lw.konst(0, Ty::Int()), lw.konst(1, Ty::Int())},
                          Ty::Int());
    lw.branch(lw.op(Opcode::Eq, {got, lw.konst(0, Ty::Int())}, Ty::Bool()), fast, {}, slow, {});
    lw.seal(fast);
    lw.seal(slow);
    lw.cur = fast;
    int64_t held = global_word(lw, G_HELD);
    prim_op(lw, Prim::Store64, {at(lw, m, MX_NEXT), prim_op(lw, Prim::Load64, {held}, Ty::Int())}, Ty::Unit());
    prim_op(lw, Prim::Store64, {held, m}, Ty::Unit());
    lw.jump(join, {prim_op(lw, Prim::Load64, {at(lw, m, MX_VALUE)}, o)});
    lw.cur = slow;
    lw.jump(join, {lw.call("rt.mutex_lock", {mx}, o)});
    lw.seal(join);
    lw.cur = join;
    return word;
}

// The release of mutex m with value v: 0, or the text of the fault. A value
// kept raw goes to the mutex's own cell, so that a `with` changing it
// allocates no box at every release.
int64_t mutex_release(Lower& lw, int64_t mx, const Val& v) {
    bool raw = kept_raw(lw, v.ty);
    int64_t w = raw ? v.id : some(lw, v).id;
    if (!mutex_inline(lw, v.ty))
        return lw.call("rt.mutex_unlock", {mx, w, lw.konst(raw ? 1 : 0, Ty::Bool())}, Ty::Int());
    int64_t m = lw.op(Opcode::Copy, {mx}, Ty::Int());
    int64_t look = lw.new_block(), fast = lw.new_block(), pass = lw.new_block(), slow = lw.new_block();
    int64_t join = lw.new_block();
    int64_t r = lw.new_value(Ty::Int(), "");
    lw.blocks[join].params.push_back(r);
    when_alone(lw, look, slow);
    lw.seal(look);
    lw.cur = look;
    // The caller holds it when it heads the held list: a mutex locked
    // inline is always its head until it is unlocked.
    int64_t held = global_word(lw, G_HELD);
    int64_t head = prim_op(lw, Prim::Load64, {held}, Ty::Int());
    lw.branch(lw.op(Opcode::Eq, {head, m}, Ty::Bool()), fast, {}, slow, {});
    lw.seal(fast);
    lw.seal(slow);
    lw.cur = fast;
    int64_t cell = at(lw, m, MX_CELL);
    prim_op(lw, Prim::Store64, {cell, w}, Ty::Unit());
    prim_op(lw, Prim::Store64, {at(lw, m, MX_VALUE), cell}, Ty::Unit());
    int64_t next = at(lw, m, MX_NEXT);
    prim_op(lw, Prim::Store64, {held, prim_op(lw, Prim::Load64, {next}, Ty::Int())}, Ty::Unit());
    prim_op(lw, Prim::Store64, {next, lw.konst(0, Ty::Int())}, Ty::Unit());
    prim_op(lw, Prim::AtomicXchg, {at(lw, m, MX_OWNER), lw.konst(0, Ty::Int())}, Ty::Int());
    int64_t waiters = prim_op(lw, Prim::Load64, {at(lw, m, MX_WAITERS)}, Ty::Int());
    lw.branch(lw.op(Opcode::Eq, {waiters, lw.konst(0, Ty::Int())}, Ty::Bool()), join, {lw.konst(0, Ty::Int())}, pass,
              {});
    lw.seal(pass);
    lw.cur = pass;
    lw.call("rt.mutex_pass", {mx}, Ty::Unit());
    lw.jump(join, {lw.konst(0, Ty::Int())});
    lw.cur = slow;
    lw.jump(join, {lw.call("rt.mutex_unlock", {mx, w, lw.konst(1, Ty::Bool())}, Ty::Int())});
    lw.seal(join);
    lw.cur = join;
    return r;
}

void push_exit(Lower& lw, int64_t kind, const ast::Pos& pos, int64_t value, const std::string& name, const Ty& t) {
    lw.exits.push_back(ExitAction{kind, pos, (int64_t)lw.scopes.size(), (int64_t)lw.loops.size(), value, name, t});
}

std::optional<int64_t> group_member(Lower& lw, const ast::Expr& x) {
    if (const auto* u = std::get_if<ast::Expr::Unary>(&x.v); u && u->op == ast::UnOp::Spawn) {
        auto h = lower_spawn(lw, *u->operand, u->pos);
        if (!h) return std::nullopt;
        return h->id;
    }
    if (const auto* n = std::get_if<ast::Expr::Name>(&x.v)) {
        auto key = lw.lookup(n->name);
        if (!key) {
            lw.unsupported(n->pos, "this task handle");
            return std::nullopt;
        }
        return lw.read_var(*key, lw.cur);
    }
    // An element of a list or map of handles made by a comprehension.
    if (is_handle_at(lw, x)) {
        auto v = lw.lower_value(x, Ty::Int());
        if (!v) return std::nullopt;
        return v->id;
    }
    lw.unsupported(expr_pos(x), "`add` of anything but a task");
    return std::nullopt;
}

// With `ok` (not -1), the results are read only when the wait went well:
// a member that trapped left no result, and copying its empty word out as
// a list or a text would read through null.
Val group_results(Lower& lw, int64_t g, const Ty& e, int64_t ok) {
    int64_t n = lw.call("rt.group_count", {g}, Ty::Int());
    Ty lt = Ty::List(e);
    int64_t list = lw.call("rt.list_new", {n}, lt);
    int64_t head = lw.new_block();
    int64_t i = lw.new_value(Ty::Int(), "");
    lw.blocks[head].params.push_back(i);
    int64_t inside = lw.new_block(), out = lw.new_block();
    if (ok >= 0) {
        int64_t start = lw.new_block();
        lw.branch(ok, start, {}, out, {});
        lw.seal(start);
        lw.cur = start;
    }
    lw.jump(head, {lw.konst(0, Ty::Int())});
    lw.cur = head;
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), inside, {}, out, {});
    lw.seal(inside);
    lw.cur = inside;
    int64_t w = lw.call("rt.group_result", {g, i}, Ty::Int());
    if (e.is_float()) {
        w = prim_op(lw, Prim::BitsFloat, {w}, Ty::Float());
    } else {
        w = lw.op(Opcode::Copy, {w}, e);
        if (copied_out(e)) w = copy_value(lw, Val{w, e});
    }
    lw.call(push_entry(e), {list, w}, Ty::Unit());
    lw.jump(head, {lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int())});
    lw.seal(head);
    lw.seal(out);
    lw.cur = out;
    return Val{list, lt};
}

// The statement's position that a group's deadlock report at a block end names.
ast::Pos group_end_expr(const ast::Expr& e) {
    const ast::Expr* x = &e;
    while (true) {
        if (const auto* c = std::get_if<ast::Expr::Call>(&x->v)) {
            x = &*c->callee;
        } else if (const auto* m = std::get_if<ast::Expr::Method>(&x->v)) {
            x = &*m->recv;
        } else if (const auto* m = std::get_if<ast::Expr::Member>(&x->v)) {
            x = &*m->recv;
        } else if (const auto* ix = std::get_if<ast::Expr::Index>(&x->v)) {
            x = &*ix->recv;
        } else if (const auto* b = std::get_if<ast::Expr::Binary>(&x->v)) {
            x = &*b->lhs;
        } else {
            return expr_pos(*x);
        }
    }
}

std::optional<ast::Pos> group_end_at(const ast::Stmt& s) {
    using K = ast::Stmt::Kind;
    switch (s.kind()) {
        case K::Assign: return group_end_expr(*std::get<ast::Stmt::Assign>(s.v).target);
        case K::Eval: return group_end_expr(std::get<ast::Stmt::Eval>(s.v).value);
        case K::Handle: return group_end_expr(std::get<ast::Stmt::Handle>(s.v).value);
        case K::Break:
        case K::Continue:
        case K::Defer: return std::nullopt;
        default: return stmt_pos(s);
    }
}

}  // namespace

// ---- Construction ----

std::optional<Ty> group_type_of(Lower& lw, const std::vector<ast::TypeRef>& ts) {
    if (ts.empty()) return Ty::Group();
    if (ts.size() > 1) return std::nullopt;
    auto e = lw.type_of(ts[0]);
    if (!e || e->is_unknown() || e->is_unit()) return std::nullopt;
    return Ty::GroupOf(*e);
}

OptVal lower_sync_new(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (name == "Mutex") return lower_mutex_new(lw, nullptr, args, pos);
    return lower_group_new(lw, nullptr, args, pos);
}

OptVal lower_group_new(Lower& lw, const std::vector<ast::TypeRef>* ts, const std::vector<ast::Arg>& args,
                       const ast::Pos& pos) {
    if (!args.empty()) return lw.unsupported(pos, "this `TaskGroup`");
    auto t = ts ? group_type_of(lw, *ts) : std::optional<Ty>(Ty::Group());
    if (!t) return lw.unsupported(pos, "a `TaskGroup` of this type");
    // A plain group gives no results, so its members that ended well can go.
    int64_t g = lw.call(t->tag == TyTag::Group ? "rt.group_new_plain" : "rt.group_new", {}, *t);
    push_exit(lw, 1, pos, g, "", Ty::Unit());
    return Val{g, *t};
}

// The function that made the group ended it as it returned, waiting for the
// tasks it had then; tasks added here on are waited for where this binding's
// block ends, as for a group made here. A group a record owns waits at the
// record's release instead.
void end_called_group(Lower& lw, const ast::Expr& value, const Val& v) {
    if (!is_group(v.ty) || v.id < 0) return;
    if (value.kind() != ast::Expr::Kind::Call && value.kind() != ast::Expr::Kind::Method) return;
    if (!ends_here(lw, v.id)) push_exit(lw, 1, expr_pos(value), v.id, "", Ty::Unit());
}

OptVal lower_mutex_new(Lower& lw, const std::vector<ast::TypeRef>* ts, const std::vector<ast::Arg>& args,
                       const ast::Pos& pos) {
    if (args.size() != 1 || args[0].label) return lw.unsupported(pos, "this `Mutex`");
    Ty want = Ty::Unknown();
    if (ts) {
        if (ts->size() != 1) return lw.unsupported(pos, "this `Mutex`");
        auto t = lw.type_of((*ts)[0]);
        if (!t) return lw.unsupported(pos, "a `Mutex` of this type");
        want = *t;
    }
    auto v = lw.lower_value(args[0].value, want.is_unknown() ? std::nullopt : std::optional<Ty>(want));
    if (!v) return std::nullopt;
    Ty e = want.is_unknown() ? v->ty : want;
    if (!mutex_elem_ok(e)) return lw.unsupported(pos, "a `Mutex` of `" + e.name() + "`");
    int64_t id = lw.convert(*v, e, expr_pos(args[0].value));
    int64_t w = stored(lw, args[0].value, Val{id, e});
    Ty mt = Ty::Mutex(e);
    return Val{lw.call("rt.mutex_new", {w}, mt), mt};
}

void own_groups(Lower& lw, const std::vector<std::pair<std::string, Ty>>& slots, const Ids& vals) {
    for (size_t k = 0; k < slots.size() && k < vals.size(); k++)
        if (slots[k].second.tag == TyTag::Group && vals[k] >= 0) lw.call("rt.group_own", {vals[k]}, Ty::Unit());
}

// ---- Methods ----

bool is_task_cancel(Lower& lw, const ast::Expr& recv, const std::string& name) {
    if (name != "cancel") return false;
    const auto* n = std::get_if<ast::Expr::Name>(&recv.v);
    return n ? task_key(lw, n->name).has_value() : is_handle_at(lw, recv);
}

void mutex_fault_check(Lower& lw, int64_t w, const ast::Pos& pos) {
    int64_t fault = lw.new_block(), ok = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {w, lw.konst(0, Ty::Int())}, Ty::Bool()), fault, {}, ok, {});
    lw.seal(fault);
    lw.seal(ok);
    lw.cur = fault;
    trap_if_message(lw, lw.call("rt.chan_fault", {}, Ty::Int()), RULE_LOCK, pos);
    lw.jump(ok, {});
    lw.cur = ok;
}

OptVal lower_sync_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos,
                         const std::vector<ast::Arg>& args) {
    for (const auto& a : args)
        if (a.label || a.mutable_) return lw.unsupported(pos, "this method call");
    const Ty& t = r.ty;
    const Val none{-1, Ty::Unit()};
    if (t.tag == TyTag::Int) {
        if (name == "cancel" && args.empty()) {
            lw.call("rt.task_cancel", {r.id}, Ty::Unit());
            return none;
        }
        return lw.unsupported(pos, "`." + name + "()` on `" + t.name() + "`");
    }
    if (is_group(t)) {
        if (name == "cancel" && args.empty()) {
            lw.call("rt.group_cancel", {r.id}, Ty::Unit());
            return none;
        }
        if (name == "add" && args.size() == 1) {
            // A group this function made, still open, ends before it returns.
            lw.spawn_joined = ends_here(lw, r.id);
            auto h = group_member(lw, args[0].value);
            lw.spawn_joined = false;
            if (!h) return std::nullopt;
            lw.call("rt.group_add", {r.id, *h}, Ty::Unit());
            return none;
        }
        return lw.unsupported(pos, "`." + name + "()` on `TaskGroup`");
    }
    if (t.tag != TyTag::Mutex) return lw.unsupported(pos, "`." + name + "()` on `" + t.name() + "`");
    const Ty e = t.e();
    const Ty o = Ty::Opt(e);
    // A get, set or swap whose wait for the mutex found a deadlock stops
    // there, the access left out.
    if (args.empty() && name == "get") {
        int64_t w = lw.call("rt.mutex_get", {r.id}, o);
        chan_deadlock_trap(lw, pos);
        return peeked(lw, r.id, w, e);
    }
    if (args.empty() && name == "lock") {
        int64_t w = mutex_lock_word(lw, r.id, e);
        mutex_fault_check(lw, w, pos);
        return loaded(lw, w, e);
    }
    if (args.size() == 1 && (name == "set" || name == "swap" || name == "unlock")) {
        auto v = lw.lower_value(args[0].value, e);
        if (!v) return std::nullopt;
        // A plain value given to a mutex of an optional is present.
        if (e.tag == TyTag::Opt && !same_ty(v->ty, e) && v->ty.tag != TyTag::Opt)
            *v = Val{lw.convert(*v, e, expr_pos(args[0].value)), e};
        if (!same_ty(v->ty, e))
            return lw.unsupported(pos, "`." + name + "()` of `" + v->ty.name() + "` on `" + t.name() + "`");
        if (name == "unlock") {
            int64_t id = lw.copy_if_place(args[0].value, *v);
            trap_if_message(lw, mutex_release(lw, r.id, Val{id, v->ty}), RULE_LOCK, pos);
            return none;
        }
        int64_t w = stored(lw, args[0].value, *v);
        if (name == "set") {
            lw.call("rt.mutex_set", {r.id, w}, Ty::Unit());
            chan_deadlock_trap(lw, pos);
            return none;
        }
        int64_t old = lw.call("rt.mutex_swap", {r.id, w}, o);
        chan_deadlock_trap(lw, pos);
        return peeked(lw, r.id, old, e);
    }
    return lw.unsupported(pos, "`." + name + "()` on `" + t.name() + "`");
}

bool is_wait_all_expr(const ast::Expr& e) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    return m && m->name == "wait_all" && m->args.empty();
}

std::optional<Maybe> wait_all_maybe(Lower& lw, const ast::Expr& e) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m) return std::nullopt;
    auto g = lw.lower_value(*m->recv, std::nullopt);
    if (!g || !is_group(g->ty)) return std::nullopt;
    lw.call("rt.group_wait", {g->id, trace_line(lw, m->name_pos)}, Ty::Unit());
    chan_deadlock_trap(lw, m->name_pos);
    int64_t ok = lw.op(Opcode::Not, {lw.call("rt.failed", {}, Ty::Bool())}, Ty::Bool());
    Val v = g->ty.tag == TyTag::GroupOf ? group_results(lw, g->id, g->ty.e(), ok) : Val{-1, Ty::Unit()};
    return Maybe{v, ok, false, Ty::Struct("Trapped")};
}

// ---- `with` and scope exits ----

void lower_with(Lower& lw, const ast::Stmt::With& w) {
    auto m = lw.lower_value(*w.mutex, std::nullopt);
    if (!m) return;
    if (m->ty.tag != TyTag::Mutex) {
        lw.problem(w.pos, "`with` of a `" + m->ty.name() + "`");
        return;
    }
    const Ty e = m->ty.e();
    std::vector<int64_t> pre;
    bool own = with_in_place(lw, w, e, pre);
    auto fields = own ? std::nullopt : with_fields(lw, w, e);
    int64_t word = mutex_lock_word(lw, m->id, e);
    mutex_fault_check(lw, word, w.pos);
    Val v = own || fields ? unwrap(lw, Val{word, Ty::Opt(e)}) : loaded(lw, word, e);
    if (fields) with_fields_enter(lw, m->id, v, *fields);
    for (int64_t k : pre)
        with_log_word(lw, m->id, v.id, 8 * k);
    lw.push_scope();
    std::string key = lw.declare(w.var, e, v.id);
    push_exit(lw, 0, w.pos, m->id, key, e);
    if (own) {
        std::string mx = "#with.mx" + std::to_string(lw.nvars++);
        lw.declare(mx, m->ty, m->id);
        lw.with_logs.push_back({key, m->id});
        lw.with_log_names.push_back({w.var, mx});
        if (lw.opts.on("withprelog")) lw.with_pre_mx.push_back(m->id);
    }
    lw.lower_block(w.body, false);
    if (own) {
        lw.with_logs.pop_back();
        lw.with_log_names.pop_back();
        if (lw.opts.on("withprelog")) lw.with_pre_mx.pop_back();
    }
    if (!lw.done()) run_exit(lw, lw.exits.back());
    lw.exits.pop_back();
    lw.pop_scope();
}

void run_exit(Lower& lw, const ExitAction& a) {
    if (a.kind == 0) {
        int64_t v = lw.read_var(a.name, lw.cur);
        // A release that fails is never silent, here as in `unlock`.
        trap_if_message(lw, mutex_release(lw, a.value, Val{v, a.ty}), RULE_LOCK, a.pos);
        return;
    }
    lw.call("rt.group_end", {a.value}, Ty::Unit());
    chan_deadlock_trap(lw, a.pos);
}

void unwind_exits(Lower& lw) {
    const std::vector<ExitAction> pending = lw.exits;
    for (size_t k = pending.size(); k-- > 0;)
        run_exit(lw, pending[k]);
}

void unwind_loop_to(Lower& lw, int64_t depth) {
    const std::vector<ExitAction> pending = lw.exits;
    for (size_t k = pending.size(); k-- > 0 && pending[k].loopn >= depth;)
        run_exit(lw, pending[k]);
}

void end_scope_exits(Lower& lw, const std::vector<ast::Stmt>& body) {
    std::optional<ast::Pos> at = body.empty() ? std::nullopt : group_end_at(body.back());
    while (!lw.exits.empty() && lw.exits.back().depth == (int64_t)lw.scopes.size()) {
        ExitAction a = lw.exits.back();
        lw.exits.pop_back();
        if (a.kind == 1 && at) a.pos = *at;
        if (!lw.done()) run_exit(lw, a);
    }
}

}  // namespace zyl::mir
