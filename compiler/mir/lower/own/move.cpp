// Move elision: a copy of a variable's value whose source is not read again
// on any path after the copy hands over the source value instead. Only the
// copies of bindings from owned locals are noted (never of parameters, loop
// or pattern variables, or captured variables, which share storage with
// someone else), so the source was a value of its own.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "ast/walk.hpp"
#include "mir/ir/text_calls.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/system/net.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool is_move_source(Lower& lw, const ast::Expr& e, int64_t depth = 0);


// An `else` that leaves gives nothing in place of the value; a fallback or
// a block's last value read from a place is copied, another must be fresh
// itself.
bool else_fresh(Lower& lw, const ast::Else& otherwise, int64_t depth) {
    switch (otherwise.kind()) {
        case ast::Else::Kind::Leave: return true;
        case ast::Else::Kind::Fallback: {
            const ast::Expr& f = std::get<ast::Else::Fallback>(otherwise.v).value;
            // A place is copied where it is the fallback.
            return is_place_expr(f) ? !lw.in_rt : is_move_source(lw, f, depth + 1);
        }
        case ast::Else::Kind::Handler: {
            const auto& body = std::get<ast::Else::Handler>(otherwise.v).body;
            if (body.empty()) return false;
            using S = ast::Stmt::Kind;
            auto k = body.back().kind();
            if (k == S::Return || k == S::Break || k == S::Continue) return true;
            auto tail = final_expr(body.back());
            return tail && (is_place_expr(*tail) ? !lw.in_rt : is_move_source(lw, *tail, depth + 1));
        }
    }
    return false;
}

// A method whose result is handed over: a program function (a borrowed
// value is copied on return) or a runtime entry that builds a new record.
// A built-in method of a list, map or text may give an element in place.
bool fresh_method(Lower& lw, const ast::Expr::Method& m) {
    // `pop` and `remove_at` hand over the element the list gave up; an
    // in-place list of records gives a view into its storage instead.
    if ((m.name == "pop" || m.name == "remove_at") && !lw.opts.off("popmove"))
        if (auto t = held_ty(lw, *m.recv); t && t->tag == TyTag::List && !flat_struct_of(lw, t->e())) return true;
    // The reads and the removal of an in-place list that copy the record out.
    if (auto t = held_ty(lw, *m.recv); t && t->tag == TyTag::List && flat_struct_of(lw, t->e()) &&
                                       flat_gives_copy(lw, m.name, m.args.size()))
        return true;
    // `lock` hands out a copy of the mutex's value, which the holder owns
    // until it gives it back with `unlock`.
    if (m.name == "lock" && m.args.empty() && !lw.opts.off("lockmove"))
        if (auto t = held_ty(lw, *m.recv); t && t->tag == TyTag::Mutex &&
                                           tag_in(t->e(), {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Tuple}))
            return true;
    // A task handle is waited once: its result is handed over.
    if (m.name == "wait" && m.args.empty() && m.recv->kind() == ast::Expr::Kind::Name && !lw.opts.off("waitmove"))
        if (auto k = lw.lookup(std::get<ast::Expr::Name>(m.recv->v).name); k && lw.tk.handles.has(lw.fn_name + "|" + *k))
            return true;
    auto key = method_key(lw, *m.recv, m.name, m.name_pos);
    if (!key) return false;
    if (lw.fn_decl.has(*key)) return true;
    auto n = net_method(*key);
    return n && n->ret.tag == TyTag::Struct;
}

// Whether a binding of e owns its value: a place is copied at the binding,
// a literal, a call and a handing-over method give a new value, and `?`
// and `else` keep what the value they wrap gives.
bool is_move_source(Lower& lw, const ast::Expr& e, int64_t depth) {
    if (depth > lower_depth_limit()) return false;
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Name:
        case K::ListLit:
        case K::Call:
        case K::Member:
        case K::Index:
        case K::MapLit: return true;
        // A comprehension builds a list of its own.
        case K::Comp: return !lw.opts.off("compmove");
        case K::Method: return !lw.opts.off("freshtail") && fresh_method(lw, std::get<ast::Expr::Method>(e.v));
        case K::Try: return !lw.opts.off("freshtail") && is_move_source(lw, *std::get<ast::Expr::Try>(e.v).expr, depth + 1);
        case K::OrElse: {
            if (lw.opts.off("freshtail")) return false;
            const auto& o = std::get<ast::Expr::OrElse>(e.v);
            // A place before `else` is copied with whatever the fallback gave.
            if (is_place_expr(*o.value)) return true;
            return is_move_source(lw, *o.value, depth + 1) && else_fresh(lw, *o.otherwise, depth);
        }
        default: return false;
    }
}

// A fresh copy of its first operand: the value it gives shares nothing.
bool is_copy_call(const Inst& i) {
    const std::string& n = i.name;
    return i.opcode == Opcode::Call &&
           (n.starts_with("copy.") || n.starts_with("rt.list_copy") || n.starts_with("rt.map_copy") ||
            n.starts_with("rt.flat_copy"));
}

// A result that can't lead back into an object: a truth value, a number
// that is no address, an immutable text.
bool plain_result(const Ty& t) {
    return tag_in(t, {TyTag::Bool, TyTag::Float, TyTag::F32, TyTag::Str, TyTag::Char, TyTag::U8, TyTag::Unit});
}

// Whether the instruction's result may point into storage that one of its
// operands reaches. Program functions give back values of their own (a
// borrowed value is copied on return); runtime entries and primitives may
// give an element, a field or an address.
bool may_view(const Func& f, const Inst& i, const Ty& result, bool scalar_get, bool checked_int) {
    if (plain_result(result) || is_copy_call(i)) return false;
    // Arithmetic that traps on overflow is a program's own on its integers
    // (a count or an element added into a total), never an address.
    if (checked_int && i.site >= 0 && (i.opcode == Opcode::Add || i.opcode == Opcode::Sub || i.opcode == Opcode::Mul))
        return false;
    // An element of a list of numbers is a number: it leads nowhere.
    if (scalar_get && i.opcode == Opcode::Get && i.argc() == 2 && i.arg(0) >= 0) {
        const Ty& l = f.vals[(size_t)i.arg(0)];
        if (l.tag == TyTag::List && l.ts.size() == 1 && tag_in(l.e(), {TyTag::Int, TyTag::Float, TyTag::Bool,
                                                                       TyTag::Char, TyTag::U8, TyTag::F32}))
            return false;
    }
    switch (i.opcode) {
        case Opcode::Len:
        case Opcode::Cap: return false;
        case Opcode::Call: return i.name.starts_with("rt.") || result.tag != TyTag::Int;
        default: return true;
    }
}

// Where each value is defined and read, gathered once per function.
struct Flow {
    Ids def_block, def_at;                          // def_at -1: a block parameter
    std::vector<const Inst*> def;                   // the defining instruction
    std::vector<std::vector<const Inst*>> users;    // instructions reading the value
    std::vector<Ids> into;                          // parameter: the values passed to it
    std::vector<Ids> passed_to;                     // value: the parameters it is passed to
    std::vector<Ids> read_in;                       // blocks reading the value
    // copied_from's answers by value and level of joins (v * 9 + depth).
    mutable std::map<int64_t, int64_t> copied;
};

Flow flow_of(const Func& f) {
    size_t n = f.vals.size();
    Flow w{Ids(n, 0), Ids(n, -1), std::vector<const Inst*>(n, nullptr), std::vector<std::vector<const Inst*>>(n),
           std::vector<Ids>(n), std::vector<Ids>(n), std::vector<Ids>(n), {}};
    auto read = [&](int64_t v, int64_t b) {
        if (v < 0 || (size_t)v >= n) return;
        if (w.read_in[(size_t)v].empty() || w.read_in[(size_t)v].back() != b) w.read_in[(size_t)v].push_back(b);
    };
    for (size_t b = 0; b < f.blocks.size(); b++) {
        const Block& blk = f.blocks[b];
        for (int64_t p : blk.params)
            w.def_block[(size_t)p] = (int64_t)b;
        for (size_t at = 0; at < blk.insts.size(); at++) {
            const Inst& i = blk.insts[at];
            if (i.dst >= 0) {
                w.def_block[(size_t)i.dst] = (int64_t)b;
                w.def_at[(size_t)i.dst] = (int64_t)at;
                w.def[(size_t)i.dst] = &i;
            }
            for (int64_t v : i.operands()) {
                if (v < 0) continue;
                read(v, (int64_t)b);
                w.users[(size_t)v].push_back(&i);
            }
        }
        for (int64_t v : blk.term.uses())
            read(v, (int64_t)b);
        for (size_t t = 0; t < blk.term.targets.size() && t < blk.term.args.size(); t++) {
            const auto& ps = f.blocks[(size_t)blk.term.targets[t]].params;
            for (size_t k = 0; k < blk.term.args[t].size() && k < ps.size(); k++) {
                int64_t a = blk.term.args[t][k];
                if (a < 0) continue;
                read(a, (int64_t)b);
                w.into[(size_t)ps[k]].push_back(a);
                w.passed_to[(size_t)a].push_back(ps[k]);
            }
        }
    }
    return w;
}

// The values that may be the object x is at a copy of it, or lead into
// it: x; the values a block parameter among them may have come from; the
// sources of plain copies and selects among them; and everything read
// from any of these that may point into storage (fields, elements,
// addresses), with the parameters such values are passed to.
std::vector<bool> views_of(const Func& f, const Flow& w, int64_t x, bool scalar_get, bool checked_int) {
    std::vector<bool> in(f.vals.size(), false);
    Ids todo{x};
    in[(size_t)x] = true;
    auto add = [&](int64_t v) {
        if (v >= 0 && !in[(size_t)v]) {
            in[(size_t)v] = true;
            todo.push_back(v);
        }
    };
    while (!todo.empty()) {
        int64_t v = todo.back();
        todo.pop_back();
        for (const Inst* i : w.users[(size_t)v])
            if (i->dst >= 0 && may_view(f, *i, f.vals[(size_t)i->dst], scalar_get, checked_int)) add(i->dst);
        for (int64_t p : w.passed_to[(size_t)v])
            add(p);
        for (int64_t a : w.into[(size_t)v])
            add(a);
        if (const Inst* d = w.def[(size_t)v]; d && (d->opcode == Opcode::Copy || d->opcode == Opcode::Select))
            for (int64_t a : d->operands())
                if (a >= 0 && !plain_result(f.vals[(size_t)a])) add(a);
    }
    return in;
}

// A view written into storage: that storage is read through addresses the
// walk can't follow (a deferred statement's saved values, a list element
// written back), so the source must keep its own value.
// A parallel loop's environment (made by rt.env_new) is read by the loop's
// workers only until the loop ends, within the block that fills it: a word
// stored there is no holder the moves must keep.
bool env_word(const Flow& w, int64_t v, int64_t depth = 0) {
    const Inst* d = v >= 0 ? w.def[(size_t)v] : nullptr;
    if (!d || depth > 2) return false;
    if (d->opcode == Opcode::Add && d->argc() == 2) return env_word(w, d->arg(0), depth + 1);
    return d->opcode == Opcode::Call && d->name == "rt.env_new";
}

// The value v copies, through plain copies and block parameters that are
// given one value on every edge (a variable carried through a join). Each
// answer is kept: a store's check walks the same joins again and again.
int64_t copied_from(const Flow& w, int64_t v, int64_t depth = 0) {
    const int64_t key = v * 9 + depth;
    if (auto it = w.copied.find(key); it != w.copied.end()) return it->second;
    for (int k = 0; k < 8 && v >= 0 && depth < 8; k++) {
        const Inst* d = w.def[(size_t)v];
        if (d && d->opcode == Opcode::Copy && d->argc() == 1 && d->arg(0) >= 0) {
            v = d->arg(0);
            continue;
        }
        if (d || w.def_at[(size_t)v] != -1 || w.into[(size_t)v].empty()) break;
        int64_t one = -1;
        bool mixed = false;
        for (int64_t a : w.into[(size_t)v]) {
            int64_t r = a == v ? v : copied_from(w, a, depth + 1);
            if (r == v) continue;
            if (one >= 0 && r != one) {
                mixed = true;
                break;
            }
            one = r;
        }
        if (mixed || one < 0) break;
        v = one;
    }
    w.copied[key] = v;
    return v;
}

// Whether v is the object x or one read out of it, field by field and
// element by element: a store there stays inside the value that moves.
// A plain copy of such a value, or it plus a constant offset (a word of
// the record a primitive store writes: a map's memo of its last entry),
// is inside too.
bool inside(const Flow& w, int64_t v, int64_t x, int64_t depth = 0) {
    if (v == x || copied_from(w, v) == copied_from(w, x)) return true;
    const Inst* d = v >= 0 ? w.def[(size_t)v] : nullptr;
    if (!d || depth > 4 || d->argc() < 1) return false;
    if (d->opcode == Opcode::Add && d->argc() == 2) {
        const Inst* k = d->arg(1) >= 0 ? w.def[(size_t)d->arg(1)] : nullptr;
        return k && k->opcode == Opcode::Const && inside(w, d->arg(0), x, depth + 1);
    }
    if (d->opcode != Opcode::Load && d->opcode != Opcode::Get && d->opcode != Opcode::Copy) return false;
    return inside(w, d->arg(0), x, depth + 1);
}

bool view_stored(const Flow& w, const std::vector<bool>& in, bool env_free, int64_t copy = -1, int64_t own = -1) {
    for (size_t v = 0; v < in.size(); v++) {
        if (!in[v]) continue;
        for (const Inst* i : w.users[v]) {
            bool plain = i->opcode == Opcode::Prim && prim_plain_store(i->prim) && i->argc() == 2;
            bool store = i->opcode == Opcode::Store || i->opcode == Opcode::Stx || i->opcode == Opcode::Set ||
                         prim_plain_store(i->prim);
            if (!store) continue;
            Ids ops = i->operands();
            if (env_free && !ops.empty() && ops[0] != (int64_t)v && env_word(w, ops[0])) continue;
            // An inline copy's own words, stored into the new object.
            if (copy >= 0 && !ops.empty() && ops[0] == copy) continue;
            // A word of the value stored back into the value itself (`a.n
            // += 1`, `a.xs[i] -= d`) moves with it.
            if (own >= 0 && (i->opcode == Opcode::Store || i->opcode == Opcode::Set || plain) && !ops.empty() &&
                inside(w, ops[0], own))
                continue;
            for (size_t k = 1; k < ops.size(); k++)
                if (ops[k] == (int64_t)v) return true;
        }
    }
    return false;
}

int64_t moved(const Ids& repl, int64_t x) {
    while (x >= 0 && repl[(size_t)x] != x)
        x = repl[(size_t)x];
    return x;
}

// Whether y's value at instruction at of block b is read afterwards: later
// in b, or in a block reached from b before y is defined anew. A y defined
// after the copy in b itself is a new value at every later read.
bool read_later(const Func& f, const Flow& w, int64_t y, int64_t b, size_t at) {
    int64_t def = w.def_block[(size_t)y];
    if (def == b && w.def_at[(size_t)y] > (int64_t)at) return false;
    const Block& blk = f.blocks[(size_t)b];
    for (size_t k = at + 1; k < blk.insts.size(); k++)
        for (int64_t v : blk.insts[k].operands())
            if (v == y) return true;
    for (int64_t v : blk.term.uses())
        if (v == y) return true;
    for (const auto& edge : blk.term.args)
        for (int64_t v : edge)
            if (v == y) return true;
    const Ids& readers = w.read_in[(size_t)y];
    if (readers.empty()) return false;
    std::vector<bool> reads(f.blocks.size(), false), seen(f.blocks.size(), false);
    for (int64_t r : readers)
        reads[(size_t)r] = true;
    Ids stack(blk.term.targets.rbegin(), blk.term.targets.rend());
    while (!stack.empty()) {
        int64_t s = stack.back();
        stack.pop_back();
        if (s == def || seen[(size_t)s]) continue;
        seen[(size_t)s] = true;
        if (reads[(size_t)s]) return true;
        for (auto it = f.blocks[(size_t)s].term.targets.rbegin(); it != f.blocks[(size_t)s].term.targets.rend(); ++it)
            stack.push_back(*it);
    }
    return false;
}

}  // namespace

bool move_source(Lower& lw, const ast::Expr& e) { return is_move_source(lw, e, 0); }

Func elide_moves(const Func& f, const Ids& moves, bool env_free, bool own_stores, bool scalar_get, bool checked_int) {
    if (moves.empty()) return f;
    std::vector<bool> noted(f.vals.size(), false);
    Ids src_of(f.vals.size(), -1);  // an inline tuple copy's source
    for (size_t k = 0; k < moves.size(); k++) {
        int64_t v = moves[k];
        if (v <= -2 && k + 1 < moves.size()) {
            int64_t c = moves[++k];
            if (c >= 0 && c < (int64_t)noted.size() && -v - 2 < (int64_t)noted.size()) src_of[(size_t)c] = -v - 2;
            v = c;
        }
        if (v >= 0 && v < (int64_t)noted.size()) noted[(size_t)v] = true;
    }
    Flow w = flow_of(f);
    Ids repl(f.vals.size());
    for (size_t v = 0; v < repl.size(); v++)
        repl[v] = (int64_t)v;
    std::vector<std::vector<bool>> gone(f.blocks.size());
    bool any = false;
    for (size_t b = 0; b < f.blocks.size(); b++) {
        const auto& insts = f.blocks[b].insts;
        gone[b].assign(insts.size(), false);
        for (size_t at = 0; at < insts.size(); at++) {
            const Inst& i = insts[at];
            if (i.dst < 0 || !noted[(size_t)i.dst] || i.opcode != Opcode::Call || i.argc() < 1) continue;
            bool inline_copy = i.name == "rt.obj_new" && src_of[(size_t)i.dst] >= 0;
            int64_t x = inline_copy ? src_of[(size_t)i.dst] : i.arg(0);
            if (x < 0 || !(f.vals[(size_t)x] == f.vals[(size_t)i.dst])) continue;
            auto in = views_of(f, w, x, scalar_get, checked_int);
            // An inline copy reads the source's words to store them into
            // the new object; those reads hold nothing once it is the source.
            if (inline_copy)
                for (const Inst* u : w.users[(size_t)x]) {
                    if (u->opcode != Opcode::Load || u->dst < 0) continue;
                    bool into_copy = true;
                    for (const Inst* r : w.users[(size_t)u->dst])
                        into_copy = into_copy && r->opcode == Opcode::Store && r->arg(0) == i.dst && r->arg(1) == u->dst;
                    if (into_copy && w.passed_to[(size_t)u->dst].empty()) in[(size_t)u->dst] = false;
                }
            if (view_stored(w, in, env_free, inline_copy ? i.dst : -1, own_stores ? x : -1)) continue;
            bool seen_later = false;
            for (size_t y = 0; y < in.size() && !seen_later; y++)
                if (in[y]) seen_later = read_later(f, w, (int64_t)y, (int64_t)b, at);
            if (seen_later) continue;
            repl[(size_t)i.dst] = x;
            gone[b][at] = true;
            any = true;
        }
    }
    if (!any) return f;
    Func g = f;
    for (size_t b = 0; b < g.blocks.size(); b++) {
        std::vector<Inst> kept;
        for (size_t at = 0; at < f.blocks[b].insts.size(); at++) {
            if (gone[b][at]) continue;
            Ids ops = f.blocks[b].insts[at].operands();
            for (auto& o : ops)
                if (o >= 0) o = moved(repl, o);
            kept.push_back(f.blocks[b].insts[at].with_args(ops));
        }
        g.blocks[b].insts = std::move(kept);
        Term& t = g.blocks[b].term;
        if (t.cond >= 0) t.cond = moved(repl, t.cond);
        if (t.value >= 0) t.value = moved(repl, t.value);
        for (auto& edge : t.args)
            for (auto& a : edge)
                if (a >= 0) a = moved(repl, a);
    }
    return g;
}

namespace {

// An append to the string value x: `rt.str_cat(x, b)`, or `rt.sb_str(x)`
// first after `rt.sb_begin()` with the builder's `rt.sb_text()` later in
// the block and no other builder start between (`text` is its place).
struct Append {
    size_t block = 0, at = 0, text = 0;
    int64_t x = -1;
    bool built = false;
};

std::optional<Append> append_at(const Block& blk, size_t b, size_t at) {
    const Inst& i = blk.insts[at];
    if (i.opcode != Opcode::Call || i.argc() < 1) return std::nullopt;
    if (i.name == "rt.str_cat" && i.argc() == 2 && i.dst >= 0) return Append{b, at, at, i.arg(0), false};
    if (i.name != "rt.sb_str" || at == 0 || blk.insts[at - 1].opcode != Opcode::Call ||
        blk.insts[at - 1].name != "rt.sb_begin")
        return std::nullopt;
    for (size_t k = at + 1; k < blk.insts.size(); k++) {
        const Inst& j = blk.insts[k];
        if (j.opcode != Opcode::Call) continue;
        if (j.name == "rt.sb_begin" || j.name == "rt.sb_reset") return std::nullopt;
        if (j.name == "rt.sb_text") return j.dst >= 0 ? std::optional<Append>(Append{b, at, k, i.arg(0), true}) : std::nullopt;
    }
    return std::nullopt;
}

bool is_literal(const Flow& w, int64_t v) {
    const Inst* d = w.def[(size_t)v];
    return d && d->opcode == Opcode::Str;
}

// Where each instruction of f is: its block and place.
std::map<const Inst*, std::pair<size_t, size_t>> places_of(const Func& f) {
    std::map<const Inst*, std::pair<size_t, size_t>> at;
    for (size_t b = 0; b < f.blocks.size(); b++)
        for (size_t k = 0; k < f.blocks[b].insts.size(); k++)
            at[&f.blocks[b].insts[k]] = {b, k};
    return at;
}

// Whether one of the appends may run after the instruction at place k of
// block b: later in b, or in a block reached from it.
bool append_after(const Func& f, size_t b, size_t k, const std::vector<std::pair<size_t, size_t>>& appends) {
    for (const auto& [ab, ak] : appends)
        if (ab == b && ak > k) return true;
    std::vector<bool> seen(f.blocks.size(), false);
    Ids stack(f.blocks[b].term.targets.begin(), f.blocks[b].term.targets.end());
    while (!stack.empty()) {
        int64_t s = stack.back();
        stack.pop_back();
        if (seen[(size_t)s]) continue;
        seen[(size_t)s] = true;
        for (const auto& a : appends)
            if (a.first == (size_t)s) return true;
        for (int64_t t : f.blocks[(size_t)s].term.targets)
            stack.push_back(t);
    }
    return false;
}

// The string values x may be at the append and the values it flows into
// through block parameters: each must be a literal or a fresh block, read
// only by entries that keep nothing, by the appends, or passed on to
// parameters of the web, or returned. Any other reader (one that may keep
// the string or hand back the same block: a trim, a file write, a push)
// is allowed where no append can follow it, as the text built in a loop
// and used once done, or where no value of the web is read after it, as
// the piece pushed and started afresh (`parts.push(cur)`, `cur = ""`).
bool web_owned(const Func& f, const Flow& w, const std::vector<bool>& web, const std::set<const Inst*>& appends,
               const std::vector<std::pair<size_t, size_t>>& spots) {
    auto places = places_of(f);
    auto owned = [&](int64_t v) { return v >= 0 && web[(size_t)v] && !is_literal(w, v); };
    auto web_read_after = [&](size_t b, size_t at) {
        for (size_t y = 0; y < web.size(); y++)
            if (owned((int64_t)y) && read_later(f, w, (int64_t)y, (int64_t)b, at)) return true;
        return false;
    };
    for (size_t v = 0; v < web.size(); v++) {
        if (!owned((int64_t)v)) continue;
        const Inst* d = w.def[v];
        if (w.def_at[v] >= 0 && !(d && (d->opcode == Opcode::Str || fresh_str_call(*d)))) return false;
        // A parameter of the function is the caller's.
        if (w.def_at[v] < 0 && (w.into[v].empty() || std::count(f.params.begin(), f.params.end(), (int64_t)v)))
            return false;
        for (int64_t a : w.into[v])
            if (!web[(size_t)a]) return false;
        for (const Inst* u : w.users[v]) {
            if (reads_str_only(*u) || appends.count(u)) continue;
            auto [ub, uat] = places.at(u);
            if (append_after(f, ub, uat, spots) && web_read_after(ub, uat)) return false;
        }
        for (int64_t p : w.passed_to[v])
            if (!web[(size_t)p]) return false;
    }
    for (const Block& blk : f.blocks) {
        const Term& t = blk.term;
        // A returned string has the caller for its one holder.
        if (owned(t.cond)) return false;
        if (t.targets.empty())
            for (const auto& edge : t.args)
                for (int64_t a : edge)
                    if (owned(a)) return false;
    }
    return true;
}

}  // namespace

// The text of an interpolation made just before it is appended, read by
// nothing else: the builder's bytes can go onto the string at once.
bool text_for_append(const Flow& w, const Block& blk, size_t at) {
    if (at == 0) return false;
    const Inst& text = blk.insts[at - 1];
    int64_t t = blk.insts[at].arg(1);
    if (text.opcode != Opcode::Call || text.name != "rt.sb_text" || text.dst < 0 || text.dst != t) return false;
    if (w.users[(size_t)t].size() != 1 || w.read_in[(size_t)t].size() != 1 || !w.passed_to[(size_t)t].empty())
        return false;
    for (int64_t v : blk.term.uses())
        if (v == t) return false;
    return true;
}

Func append_in_place(const Func& f, bool onto_text, bool chain) {
    Flow w = flow_of(f);
    std::vector<Append> found;
    for (size_t b = 0; b < f.blocks.size(); b++)
        for (size_t at = 0; at < f.blocks[b].insts.size(); at++)
            if (auto a = append_at(f.blocks[b], b, at); a && f.vals[(size_t)a->x].tag == TyTag::Str) found.push_back(*a);
    if (found.empty()) return f;
    std::set<const Inst*> appends;
    // Where each append writes: a builder's at its text.
    std::vector<std::pair<size_t, size_t>> spots;
    // Appends one after another (`s += a` then `s += b`): each one's result
    // is the next one's string, and both belong to the same web, or the
    // second copies into a block of the exact size every round.
    std::multimap<int64_t, int64_t> chained;
    for (const Append& a : found) {
        appends.insert(&f.blocks[a.block].insts[a.at]);
        spots.emplace_back(a.block, a.text);
        int64_t r = f.blocks[a.block].insts[a.text].dst;
        if (chain && r >= 0) {
            chained.emplace(a.x, r);
            chained.emplace(r, a.x);
        }
    }
    // Whether a can write into its string, judged over its web: x, the
    // values joined into it, the parameters any of them is passed to and,
    // with_chain, the appends' results next to them.
    auto in_place = [&](const Append& a, bool with_chain) {
        std::vector<bool> web(f.vals.size(), false);
        Ids todo{a.x};
        web[(size_t)a.x] = true;
        auto add = [&](int64_t n) {
            if (n >= 0 && !web[(size_t)n]) {
                web[(size_t)n] = true;
                todo.push_back(n);
            }
        };
        while (!todo.empty()) {
            int64_t v = todo.back();
            todo.pop_back();
            // A literal joins nothing: no append writes into it.
            if (is_literal(w, v)) continue;
            for (const Ids* next : {&w.into[(size_t)v], &w.passed_to[(size_t)v]})
                for (int64_t n : *next)
                    add(n);
            if (with_chain)
                for (auto [it, end] = chained.equal_range(v); it != end; ++it)
                    add(it->second);
        }
        // Only a string carried around a loop or joined from branches is
        // grown again and again; a single append copies as a concatenation
        // does, into a block of its exact size.
        bool joined = false;
        for (size_t y = 0; y < web.size() && !joined; y++)
            joined = web[y] && w.def_at[y] < 0;
        if (!joined || !web_owned(f, w, web, appends, spots)) return false;
        // Nothing reads the old string after the append writes into it; the
        // append's own result and the values made after it are new, and a
        // literal is never written.
        for (size_t y = 0; y < web.size(); y++) {
            bool made_after = w.def_block[y] == (int64_t)a.block && w.def_at[y] >= (int64_t)a.text;
            if (web[y] && !made_after && !is_literal(w, (int64_t)y) &&
                read_later(f, w, (int64_t)y, (int64_t)a.block, a.text))
                return false;
        }
        return true;
    };
    std::vector<Append> kept;
    // A chain with a middle value kept elsewhere still grows its first
    // string in place, each later append copying as before.
    for (const Append& a : found)
        if ((!chained.empty() && in_place(a, true)) || in_place(a, false)) kept.push_back(a);
    if (kept.empty()) return f;
    Func g = f;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        auto& insts = g.blocks[it->block].insts;
        if (!it->built) {
            if (onto_text && text_for_append(w, f.blocks[it->block], it->at)) {
                Inst& app = insts[it->at];
                insts[it->at - 1] = packed(app.dst, Opcode::Call, {it->x}, 0, 0.0, "rt.sb_text_onto", app.site);
                insts.erase(insts.begin() + (ptrdiff_t)it->at);
                continue;
            }
            insts[it->at].name = "rt.str_append";
            continue;
        }
        Inst& text = insts[it->text];
        text = packed(text.dst, Opcode::Call, {it->x}, 0, 0.0, "rt.sb_text_onto", text.site);
        insts.erase(insts.begin() + (ptrdiff_t)it->at);
    }
    return g;
}

// A copy of an owned local's value: it becomes a move at the end of the
// function when the local is not read again (`elide_moves`).
void note_copy(Lower& lw, const ast::Expr& src, int64_t from, int64_t copied) {
    if (copied == from || src.kind() != ast::Expr::Kind::Name) return;
    auto key = lw.lookup(std::get<ast::Expr::Name>(src.v).name);
    if (!key || lw.param_keys.has(*key) || lw.for_mut.has(*key) || !lw.movable.has(lw.fn_name + "|" + *key)) return;
    // A tuple's copy is written inline (a new object, its words stored):
    // the source goes before it, as -(source + 2), for elide_moves.
    if (lw.vals[(size_t)copied].tag == TyTag::Tuple && from >= 0) {
        if (!lw.opts.on("tuplemove")) return;
        lw.fn_moves[lw.fn_name].push_back(-(from + 2));
    }
    lw.fn_moves[lw.fn_name].push_back(copied);
}

// A binding `name := e`: the new variable may give up its value when e is
// fresh or a copy.
void note_let_move(Lower& lw, const std::string& name, const ast::Expr& e, const Val& v) {
    auto key = lw.lookup(name);
    if (key && is_move_source(lw, e) && !is_uniq(lw, v.ty)) lw.movable.add(lw.fn_name + "|" + *key);
}

void note_else_move(Lower& lw, const std::string& name, const ast::Expr& e, const ast::Else& otherwise, const Val& v) {
    auto key = lw.lookup(name);
    if (!key || is_uniq(lw, v.ty) || lw.opts.off("freshtail")) return;
    // A place is copied at the binding, with whatever the fallback gave.
    if (is_place_expr(e) || (is_move_source(lw, e) && else_fresh(lw, otherwise, 0)))
        lw.movable.add(lw.fn_name + "|" + *key);
}

void note_else_owner(Lower& lw, const std::string& key, const ast::Else& otherwise, const Ty& t) {
    if (is_shared_ty(t) && !is_uniq(lw, t) && !lw.in_rt && !lw.opts.off("freshtail") && else_fresh(lw, otherwise, 0))
        lw.movable.add(lw.fn_name + "|" + key);
}

void note_read_only(Lower& lw, const std::string& key) { lw.read_only.add(lw.fn_name + "|" + key); }

void note_plain_param(Lower& lw, const std::string& key) {
    note_read_only(lw, key);
    lw.plain_params.add(lw.fn_name + "|" + key);
}

namespace {

// Adds the names of the types of the objects a value of type t may be or
// hold; false when it may hold anything (an `any` value, a function, a
// cell, a channel) or a type the lowering has no table of. With `changed`,
// only those a change through the value can reach: a set's elements and a
// map's keys stay as they were put in while they are held (keysfrozen).
bool reach_types(Lower& lw, const Ty& t, std::set<std::string>& out, int64_t depth, bool changed = false) {
    if (depth > lower_depth_limit()) return false;
    if (changed && t.tag == TyTag::Set) {
        out.insert(t.name());
        return true;
    }
    if (changed && t.tag == TyTag::Map && t.ts.size() == 2) {
        if (!out.insert(t.name()).second) return true;
        return reach_types(lw, t.ts[1], out, depth + 1, changed);
    }
    if (tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::U8, TyTag::Char, TyTag::F32, TyTag::Sized,
                   TyTag::Vec2, TyTag::Vec4, TyTag::Unit}))
        return true;
    std::vector<Ty> inner;
    if (tag_in(t, {TyTag::Bytes, TyTag::List, TyTag::Set, TyTag::Map, TyTag::Opt, TyTag::Tuple})) {
        inner = t.ts;
    } else if (t.tag == TyTag::Struct && lw.structs.has(t.n)) {
        for (const auto& sl : lw.structs.get_or(t.n, {}))
            inner.push_back(sl.second);
    } else if (t.tag == TyTag::Enum && lw.enums.has(t.n)) {
        for (const auto& c : lw.enums.get_or(t.n, {}))
            for (const auto& sl : c.fields)
                inner.push_back(sl.ty);
    } else {
        return false;
    }
    if (!out.insert(t.name()).second) return true;
    for (const Ty& x : inner)
        if (!reach_types(lw, x, out, depth + 1, changed)) return false;
    return true;
}

// Whether a `mut` parameter (or `mut self`) may reach an object of a value
// of type t: a change made through it, or through any call given it, can
// only reach objects of the types its own type holds.
// The parameter `except` is left out.
bool mut_params_reach(Lower& lw, const Ty& t, const std::string& except = "") {
    if (lw.mut_params.empty() || (lw.mut_params.size() == 1 && lw.mut_params.has(except))) return false;
    if (lw.opts.off("mutapart")) return true;
    std::set<std::string> mine;
    if (!reach_types(lw, t, mine, 0)) return true;
    for (const auto& [key, _] : lw.mut_params) {
        if (key == except) continue;
        std::set<std::string> theirs;
        if (!reach_types(lw, lw.var_ty.get_or(key, Ty::Unknown()), theirs, 0, lw.opts.on("keysfrozen"))) return true;
        for (const auto& n : theirs)
            if (mine.count(n)) return true;
    }
    return false;
}

// The parameter a place is rooted in is taken without `mut`, where no ref
// cell or unsafe code exists, and no `mut` parameter of the function can
// reach the place's value: calls copy a plain argument that overlaps one
// of their `mut` ones, but one the check misses could still reach it.
bool under_plain_param(Lower& lw, const ast::Expr& e) {
    if (lw.cells || lw.in_rt) return false;
    auto root = path_root(e);
    auto key = root ? lw.lookup(*root) : std::nullopt;
    auto t = key ? path_ty(lw, e) : std::nullopt;
    // A unique value may be given away, and its storage freed, by a call.
    return t && lw.plain_params.has(lw.fn_name + "|" + *key) && !is_uniq(lw, lw.var_ty.get_or(*key, Ty::Unknown())) &&
           !mut_params_reach(lw, *t);
}

}  // namespace

bool held_param_place(Lower& lw, const ast::Expr& e) {
    if (!under_plain_param(lw, e)) return false;
    auto key = lw.lookup(*path_root(e));
    return key && !lw.moved_params.has(lw.fn_name + "|" + *key);
}

namespace {

using Path = std::vector<std::string>;

// A place whose path overlaps w; an expression that is no place at all
// where a place is wanted counts as one. In a method a bare field name is
// the receiver's field.
bool hits(Lower& lw, const ast::Expr& x, const Path& w) {
    auto p = place_path(x);
    if (p && !lw.lookup((*p)[0]) && is_self_field(lw, (*p)[0])) {
        (*p)[0] = "." + (*p)[0];
        p->insert(p->begin(), "self");
    }
    return !p || paths_overlap(*p, w);
}

bool path_mut(Lower& lw, const ast::Stmt& s, const Path& w, int64_t depth);

// A method of the program's own record or enum that takes its receiver
// plainly, called on a place: it may read the receiver but never change it
// (its `mut` arguments are looked at apart).
bool reads_recv(Lower& lw, const ast::Expr::Method& m) {
    if (lw.opts.off("readrecv") || lw.cells || lw.in_rt || !place_path(*m.recv)) return false;
    auto t = path_ty(lw, *m.recv);
    if (!t || (t->tag != TyTag::Struct && t->tag != TyTag::Enum)) return false;
    const ast::FnDecl* f = lw.fn_decl.find(t->n + "." + m.name);
    return f && f->receiver && !f->receiver->mutable_ && !f->receiver->moved;
}

bool args_hit(Lower& lw, const std::vector<ast::Arg>& args, const Path& w) {
    for (const auto& a : args)
        if ((a.mutable_ || a.moved) && hits(lw, a.value, w)) return true;
    return false;
}

// Whether evaluating e may change storage under the path w: a place that
// overlaps it given `mut` or receiving a method (the place a chain of
// method calls starts from), or a method of the function's own type
// called without a receiver, which takes self.
bool path_mut(Lower& lw, const ast::Expr& e, const Path& w, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    using K = ast::Expr::Kind;
    if (e.kind() == K::Call) {
        const auto& c = std::get<ast::Expr::Call>(e.v);
        if (args_hit(lw, c.args, w)) return true;
        if (c.callee->kind() == K::TypeArgs && !lw.self_ty.empty() && w[0] == "self") return true;
        if (c.callee->kind() == K::Name && !lw.self_ty.empty() && w[0] == "self") {
            const auto& n = std::get<ast::Expr::Name>(c.callee->v).name;
            if (!lw.lookup(n) && takes_mut_self(lw, lw.self_ty + "." + n)) return true;
        }
    } else if (e.kind() == K::Method) {
        const auto& m = std::get<ast::Expr::Method>(e.v);
        if (args_hit(lw, m.args, w)) return true;
        const ast::Expr* base = &*m.recv;
        while (base->kind() == K::Method) base = &*std::get<ast::Expr::Method>(base->v).recv;
        if (place_path(*base) && m.name != "len" && !reads_recv(lw, m) && hits(lw, *base, w)) return true;
    }
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return path_mut(lw, x, w, depth + 1); },
        [&](const ast::Stmt& x) { return path_mut(lw, x, w, depth + 1); });
}

bool path_mut(Lower& lw, const ast::Stmt& s, const Path& w, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    using K = ast::Stmt::Kind;
    switch (s.kind()) {
        case K::Assign:
            if (hits(lw, *std::get<ast::Stmt::Assign>(s.v).target, w)) return true;
            break;
        case K::For: {
            const auto& f = std::get<ast::Stmt::For>(s.v);
            if (f.mutable_ && hits(lw, *f.iter, w)) return true;
            break;
        }
        case K::With:
            if (hits(lw, *std::get<ast::Stmt::With>(s.v).mutex, w)) return true;
            break;
        case K::Unsafe:
        case K::LocalFn:
        case K::Select: return true;
        default: break;
    }
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return path_mut(lw, x, w, depth + 1); },
        [&](const ast::Stmt& x) { return path_mut(lw, x, w, depth + 1); });
}

}  // namespace

bool mut_param_rooted(Lower& lw, const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Name || lw.cells || lw.in_rt || lw.mut_walks > 0 || lw.opts.off("pathwalk"))
        return false;
    auto root = path_root(e);
    auto key = root ? lw.lookup(*root) : std::nullopt;
    const auto* mp = key ? lw.mut_params.find(*key) : nullptr;
    auto t = mp && !mp->second ? path_ty(lw, e) : std::nullopt;
    if (!t || is_uniq(lw, lw.var_ty.get_or(*key, Ty::Unknown()))) return false;
    // The other `mut` parameters must hold no object of the walked types.
    return !mut_params_reach(lw, *t, *key);
}

bool body_mutates_path(Lower& lw, const std::vector<ast::Stmt>& body, const ast::Expr& e, size_t from) {
    auto w = place_path(e);
    if (!w) return true;
    for (size_t j = from; j < body.size(); ++j)
        if (path_mut(lw, body[j], *w, 0)) return true;
    return false;
}

bool self_changed(Lower& lw, const std::vector<ast::Stmt>& body, const ast::Expr& iter) {
    if (lw.self_ty.empty() || !root_is(iter, "self")) return false;
    for (const auto& s : body)
        if (path_mut(lw, s, {"self"}, 0)) return true;
    return false;
}

bool param_rooted(Lower& lw, const ast::Expr& e) {
    return e.kind() != ast::Expr::Kind::Name && !lw.opts.off("paramwalk") && under_plain_param(lw, e);
}

bool owned_rooted(Lower& lw, const ast::Expr& e) {
    if (lw.cells || lw.in_rt || lw.mut_walks > 0 || e.kind() == ast::Expr::Kind::Name || lw.opts.off("ownwalk"))
        return false;
    auto root = path_root(e);
    auto key = root ? lw.lookup(*root) : std::nullopt;
    return key && lw.owned.has(lw.fn_name + "|" + *key) && path_ty(lw, e).has_value();
}

namespace {

// The root of a place whose storage only its root's name can change while
// a call runs: a local that owns its value, or a parameter taken without
// `mut` whose place no `mut` parameter can reach.
std::optional<std::string> lendable_root(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    if (e.kind() != K::Name && e.kind() != K::Member && e.kind() != K::Index) return std::nullopt;
    auto root = path_root(e);
    auto key = root ? lw.lookup(*root) : std::nullopt;
    auto t = key ? path_ty(lw, e) : std::nullopt;
    if (!t || is_uniq(lw, *t)) return std::nullopt;
    if (lw.owned.has(lw.fn_name + "|" + *key) || under_plain_param(lw, e)) return root;
    return std::nullopt;
}

// The struct a call expression builds, when it names one directly.
std::optional<std::string> built_struct(Lower& lw, const ast::Expr::Call& c) {
    if (c.callee->kind() == ast::Expr::Kind::Name) {
        const auto& n = std::get<ast::Expr::Name>(c.callee->v).name;
        return lw.lookup(n) ? std::nullopt : lw.type_key(n);
    }
    return c.callee->kind() == ast::Expr::Kind::Member ? lw.struct_key_of(*c.callee) : std::nullopt;
}

}  // namespace

namespace {

const ast::Expr& part_expr(const ast::Arg& a) { return a.value; }
const ast::Expr& part_expr(const ast::Expr& e) { return e; }

// Whether a literal's parts other than k, or the call's arguments other
// than skip (evaluated after the read), change the place root.
template <class Item>
bool changed_around(const std::vector<Item>& parts, size_t k, const std::vector<ast::Arg>& args, size_t skip,
                    const std::string& root) {
    for (size_t j = 0; j < parts.size(); j++)
        if (j != k && expr_mutates(part_expr(parts[j]), root)) return true;
    for (size_t j = 0; j < args.size(); j++)
        if (j != skip && ((args[j].mutable_ && root_is(args[j].value, root)) || expr_mutates(args[j].value, root)))
            return true;
    return false;
}

// Marks the fields of the record literal c that may share their places'
// storage: their roots are lendable, and neither the record's other fields
// nor the call's arguments other than `skip` (evaluated after the read)
// change them, nor the callee through its `mut self` receiver.
void lend_fields(Lower& lw, const ast::Expr::Call& c, const std::vector<ast::Arg>& args, size_t skip,
                 const ast::Expr* mut_recv, bool kept_nowhere = false) {
    // A copy of the record shares what its fields no code changes hold
    // (copyfrozen): a callee's copy that outlives the call would keep the
    // lent storage its owner changes afterwards. Such a field is never lent,
    // nor an argument without a label where the record has one, unless
    // nothing the callee hands back or writes can hold such a copy.
    std::set<std::string> shares;
    auto s = built_struct(lw, c);
    for (const auto& [field, t] : lw.structs.get_or(s.value_or(""), {}))
        if (!kept_nowhere && is_shared_ty(t) && frozen_slot(lw, *s, field, t)) shares.insert(field);
    std::vector<bool> lent(c.args.size(), false);
    bool any = false;
    for (size_t k = 0; k < c.args.size(); k++) {
        if (!shares.empty() && (!c.args[k].label || shares.count(c.args[k].label->name))) continue;
        auto root = lendable_root(lw, c.args[k].value);
        if (!root || (mut_recv && root_is(*mut_recv, *root))) continue;
        lent[k] = !changed_around(c.args, k, args, skip, *root);
        any = any || lent[k];
    }
    if (!any) return;
    lw.lend_args = &c.args;
    lw.lend_fields = std::move(lent);
}

bool lends(Lower& lw) { return !lw.opts.off("argshare") && !lw.cells && !lw.in_rt && lw.mut_walks == 0; }

// Whether no copy of the record of type s given as the callee's parameter
// at (its signature's) index at can outlive the call: its result, its
// errors and whatever its other parameters let it write hold no object of
// type s. There are no changeable globals, so these are the only ways out;
// a function, cell, channel or `any` value anywhere could hold anything.
bool keeps_no_copy(Lower& lw, const std::string& key, const ast::FnDecl& f, size_t at, const std::string& s) {
    if (lw.opts.off("lendkept")) return false;
    const Sig* sig = lw.sigs.find(key);
    if (!sig || sig->fails || at >= sig->params.size()) return false;
    const std::string name = Ty::Struct(s).name();
    auto holds = [&](const Ty& t) {
        std::set<std::string> out;
        return !reach_types(lw, t, out, 0) || out.count(name) > 0;
    };
    if (holds(sig->ret)) return false;
    size_t first = f.receiver ? 1 : 0;
    for (size_t k = 0; k < sig->params.size(); k++) {
        if (k == at) continue;
        // A plain parameter of plain data can't be written; reach_types
        // refuses the cells `mut` ones travel in.
        bool writes = k < first ? f.receiver->mutable_ : k - first < f.params.size() && f.params[k - first].mutable_;
        std::set<std::string> out;
        if (!reach_types(lw, sig->params[k], out, 0) || (writes && out.count(name))) return false;
    }
    return true;
}

}  // namespace

void note_lent_record(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, size_t i, const Ty& p,
                      bool has_recv, const ast::Expr* recv) {
    lw.lend_args = nullptr;
    const ast::Arg& a = args[i];
    if (!lends(lw) || a.mutable_ || a.moved || p.tag != TyTag::Struct || is_uniq(lw, p) ||
        a.value.kind() != ast::Expr::Kind::Call)
        return;
    // The callee must take it without `mut`: a plain parameter is borrowed,
    // and whatever it keeps of it, it copies.
    const ast::FnDecl* f = lw.fn_decl.find(key);
    if (!f || (bool)f->receiver != has_recv || i >= f->params.size() || f->params[i].mutable_ || f->params[i].moved)
        return;
    const auto& c = std::get<ast::Expr::Call>(a.value.v);
    if (built_struct(lw, c) != std::optional<std::string>(p.n)) return;
    // A `mut self` receiver given by no place (the method's own self) may
    // be anything.
    bool mut_recv = has_recv && takes_mut_self(lw, key);
    if (mut_recv && !recv) return;
    bool kept_nowhere = keeps_no_copy(lw, key, *f, i + (has_recv ? 1 : 0), p.n);
    lend_fields(lw, c, args, i, mut_recv ? recv : nullptr, kept_nowhere);
}

// A list literal given to a plain parameter (litlend): its items that read
// places nothing can change until the call returns share their storage,
// as a record literal's fields do. Items of lists of plain elements only:
// whatever the callee keeps of what it borrows it copies, and their copy is
// deep, so nothing of the items outlives the literal, which dies with the
// call. `lin(y, h, [k1, k2], ws)` copied k1 and k2 into the literal.
void note_lent_list(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, size_t i, const Ty& p,
                    bool has_recv) {
    const ast::Arg& a = args[i];
    if (lw.lend_args || !lends(lw) || lw.opts.off("litlend") || a.mutable_ || a.moved || p.tag != TyTag::List ||
        a.value.kind() != ast::Expr::Kind::ListLit)
        return;
    const Ty& e = p.e();
    if (e.tag != TyTag::List || is_uniq(lw, p) || is_uniq(lw, e) || is_shared_ty(e.e()) || flat_struct_of(lw, e.e()))
        return;
    const ast::FnDecl* f = lw.fn_decl.find(key);
    if (!f || (bool)f->receiver != has_recv || i >= f->params.size() || f->params[i].mutable_ || f->params[i].moved)
        return;
    if (has_recv && takes_mut_self(lw, key)) return;
    const auto& items = std::get<ast::Expr::ListLit>(a.value.v).items;
    std::vector<bool> lent(items.size(), false);
    bool any = false;
    for (size_t k = 0; k < items.size(); k++) {
        auto root = lendable_root(lw, items[k]);
        if (!root) continue;
        lent[k] = !changed_around(items, k, args, i, *root);
        any = any || lent[k];
    }
    if (!any) return;
    lw.lend_args = &items;
    lw.lend_fields = std::move(lent);
}

std::vector<bool> take_lent_items(Lower& lw, const std::vector<ast::Expr>& items) {
    if (lw.lend_args != &items) return {};
    lw.lend_args = nullptr;
    return std::move(lw.lend_fields);
}

void note_lent_recv(Lower& lw, const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args) {
    lw.lend_args = nullptr;
    if (!lends(lw) || recv.kind() != ast::Expr::Kind::Call) return;
    const auto& c = std::get<ast::Expr::Call>(recv.v);
    auto s = built_struct(lw, c);
    if (!s || is_uniq(lw, Ty::Struct(*s))) return;
    const ast::FnDecl* f = lw.fn_decl.find(*s + "." + name);
    if (!f || !f->receiver || f->receiver->mutable_ || f->receiver->moved) return;
    lend_fields(lw, c, args, args.size(), nullptr);
}

std::vector<bool> take_lent_fields(Lower& lw, const std::vector<ast::Arg>& args) {
    if (lw.lend_args != &args) return {};
    lw.lend_args = nullptr;
    return std::move(lw.lend_fields);
}

// The static type of a place, none when it is not a plain path of locals,
// fields and elements or goes through a `ref` (storage others may change).
std::optional<Ty> path_ty(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    std::optional<Ty> t;
    switch (e.kind()) {
        case K::Name: {
            auto key = lw.lookup(std::get<ast::Expr::Name>(e.v).name);
            if (key) t = lw.var_ty.get_or(*key, Ty::Unknown());
            break;
        }
        case K::Member: {
            const auto& m = std::get<ast::Expr::Member>(e.v);
            auto r = path_ty(lw, *m.recv);
            if (!r) return std::nullopt;
            if (r->tag == TyTag::Struct) {
                for (const auto& [n, ft] : lw.structs.get_or(r->n, {}))
                    if (n == m.name) t = ft;
            } else if (r->tag == TyTag::Tuple && !m.name.empty() &&
                       m.name.find_first_not_of("0123456789") == std::string::npos && m.name.size() < 6) {
                size_t k = (size_t)std::stoi(m.name);
                if (k < r->ts.size()) t = r->ts[k];
            }
            break;
        }
        case K::Index: {
            const auto& i = std::get<ast::Expr::Index>(e.v);
            if (i.index->kind() == K::Range) return std::nullopt;
            auto r = path_ty(lw, *i.recv);
            if (!r) return std::nullopt;
            if (r->tag == TyTag::List) t = r->e();
            if (r->tag == TyTag::Map) t = r->v();
            break;
        }
        default: return std::nullopt;
    }
    if (!t || t->is_unknown() || t->tag == TyTag::Ref) return std::nullopt;
    return t;
}

namespace {

bool rooted_in(Lower& lw, const ast::Expr& e, const OrderedSet& set) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Name: {
            auto key = lw.lookup(std::get<ast::Expr::Name>(e.v).name);
            return key && set.has(lw.fn_name + "|" + *key) && path_ty(lw, e).has_value();
        }
        case K::Member: return rooted_in(lw, *std::get<ast::Expr::Member>(e.v).recv, set) && path_ty(lw, e).has_value();
        case K::Index: return rooted_in(lw, *std::get<ast::Expr::Index>(e.v).recv, set) && path_ty(lw, e).has_value();
        default: return false;
    }
}

bool is_place(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    return e.kind() == K::Name || e.kind() == K::Member || e.kind() == K::Index;
}

std::string mark_of(const Lower& lw, const ast::Expr& e) {
    ast::Pos p = expr_pos(e);
    return lw.fn_name + "|" + std::to_string(p.line) + ":" + std::to_string(p.col);
}

bool is_let_mark(const Lower& lw, const ast::Expr& e) { return !lw.let_mark.empty() && lw.let_mark == mark_of(lw, e); }

// Whether a statement may hand a variable's storage to code that outlives
// the block or runs at another time: a closure, a task, a local function,
// a generator's yield. Too deep to look at counts.
bool may_capture(const ast::Expr& e, int64_t depth);

bool may_capture(const ast::Stmt& s, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    if (s.kind() == ast::Stmt::Kind::LocalFn) return true;
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return may_capture(x, depth + 1); },
        [&](const ast::Stmt& x) { return may_capture(x, depth + 1); });
}

bool may_capture(const ast::Expr& e, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    using K = ast::Expr::Kind;
    if (e.kind() == K::Closure || ast::yield_operand(e)) return true;
    if (e.kind() == K::Unary && std::get<ast::Expr::Unary>(e.v).op == ast::UnOp::Spawn) return true;
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return may_capture(x, depth + 1); },
        [&](const ast::Stmt& x) { return may_capture(x, depth + 1); });
}

// Whether src is a place of a `mut` parameter (or `mut self`) that none of
// body[from..] changes through an overlapping path, nor hands what a
// binding of it holds to code that runs later (mutshare).
bool mut_place_kept(Lower& lw, const ast::Expr& src, const std::vector<ast::Stmt>& body, size_t from) {
    if (lw.opts.off("mutshare") || !mut_param_rooted(lw, src)) return false;
    for (size_t j = from; j < body.size(); ++j)
        if (may_capture(body[j], 0)) return false;
    return !body_mutates_path(lw, body, src, from);
}

}  // namespace

bool rooted_read_only(Lower& lw, const ast::Expr& e) { return rooted_in(lw, e, lw.read_only); }

namespace {

// Whether the place src is rooted in an owned local that none of
// body[from..] changes or hands to code that runs later.
bool rest_keeps(Lower& lw, const ast::Expr& src, const std::vector<ast::Stmt>& body, size_t from) {
    // Where ref cells or unsafe code exist a call may reach the root too.
    if (lw.cells || lw.in_rt) return false;
    auto root = path_root(src);
    if (!root) return false;
    auto key = lw.lookup(*root);
    if (!key || !lw.owned.has(lw.fn_name + "|" + *key) || !path_ty(lw, src)) return false;
    for (size_t j = from; j < body.size(); ++j)
        if (stmt_mutates(body[j], *root) || may_capture(body[j], 0)) return false;
    return true;
}

// Whether the place src goes through a field no code changes, and none of
// body[from..] hands what it binds to code that runs later.
bool frozen_rest(Lower& lw, const ast::Expr& src, const std::vector<ast::Stmt>& body, size_t from) {
    if (!path_ty(lw, src) || !frozen_path(lw, src)) return false;
    for (size_t j = from; j < body.size(); ++j)
        if (may_capture(body[j], 0)) return false;
    return true;
}

}  // namespace

bool rooted_stable(Lower& lw, const ast::Expr& e) { return !lw.opts.off("letshare") && rooted_in(lw, e, lw.stable); }

namespace {

// Whether the place e reads storage nothing changes while the function
// runs: under a plain parameter, or under an immutable local that owns its
// value or shares such storage. With `owner_read`, a local that owns its
// value counts only where the block reads it again after the statement
// (rebind_src): elsewhere its copy may become a move, which costs nothing
// and leaves the binding its own value.
bool lasting_place(Lower& lw, const ast::Expr& e, bool owner_read = false) {
    if (!is_place(e) || lw.cells || lw.in_rt || !path_ty(lw, e)) return false;
    auto root = path_root(e);
    auto key = root ? lw.lookup(*root) : std::nullopt;
    if (!key) return false;
    std::string full = lw.fn_name + "|" + *key;
    if (lw.lasting.has(full)) return true;
    if (under_plain_param(lw, e)) return !lw.moved_params.has(full);
    return lw.owned.has(full) && lw.read_only.has(full) && lw.stable.has(full) && !lw.param_keys.has(*key) &&
           !lw.frozen_shared.has(full) && (!owner_read || lw.rebind_src == mark_of(lw, e));
}

// Whether s or a statement nested in it (in its blocks or expressions)
// answers yes to pred; too deep to look at gives `deep`.
bool any_nested(const ast::Stmt& s, const std::function<bool(const ast::Stmt&)>& pred, bool deep, int64_t depth) {
    if (depth > lower_depth_limit()) return deep;
    if (pred(s)) return true;
    std::function<bool(const ast::Expr&, int64_t)> in_expr = [&](const ast::Expr& e, int64_t d) {
        if (d > lower_depth_limit()) return deep;
        return ast::for_each_child(
            e, [&](const ast::Expr& x) { return in_expr(x, d + 1); },
            [&](const ast::Stmt& x) { return any_nested(x, pred, deep, d + 1); });
    };
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return in_expr(x, depth + 1); },
        [&](const ast::Stmt& x) { return any_nested(x, pred, deep, depth + 1); });
}

// Whether s binds name with an immutable `let`.
bool lets_name(const ast::Stmt& s, const std::string& name) {
    return any_nested(
        s,
        [&](const ast::Stmt& x) {
            const auto* l = std::get_if<ast::Stmt::Let>(&x.v);
            return l && l->name == name && !l->mutable_;
        },
        false, 0);
}

// Whether some assignment in body[from..] gives var a place's value that
// rebind_assign may share: under a plain parameter, or under a local the
// assignment's block reads again after it (which, when the local is bound
// later, may prove to own its value or share a parameter's). A binding
// that shares nothing had better own its values: returning it then needs
// no copy.
bool shares_later(Lower& lw, const std::vector<ast::Stmt>& body, size_t from, const std::string& var) {
    using List = std::vector<ast::Stmt>;
    std::function<bool(const List&, size_t, int64_t)> in_list;
    std::function<bool(const ast::Stmt&, const List*, size_t, int64_t)> in_stmt;
    std::function<bool(const ast::Expr&, int64_t)> in_expr;
    auto in_else = [&](const ast::Else& x, int64_t depth) {
        if (const auto* f = std::get_if<ast::Else::Fallback>(&x.v)) return in_expr(f->value, depth);
        if (const auto* l = std::get_if<ast::Else::Leave>(&x.v)) return in_stmt(*l->stmt, nullptr, 0, depth);
        return in_list(std::get<ast::Else::Handler>(x.v).body, 0, depth);
    };
    in_expr = [&](const ast::Expr& e, int64_t depth) {
        return depth <= lower_depth_limit() &&
               ast::for_each_part(
                   e, [&](const ast::Expr& x) { return in_expr(x, depth + 1); },
                   [&](const List& b) { return in_list(b, 0, depth + 1); },
                   [&](const ast::Else& x) { return in_else(x, depth + 1); });
    };
    in_stmt = [&](const ast::Stmt& st, const List* list, size_t k, int64_t depth) {
        if (depth > lower_depth_limit()) return false;
        if (const auto* a = std::get_if<ast::Stmt::Assign>(&st.v); a && !a->op && is_place(a->value))
            if (const auto* n = std::get_if<ast::Expr::Name>(&a->target->v); n && n->name == var) {
                auto root = path_root(a->value);
                if (!root || *root == var) return false;
                if (auto key = lw.lookup(*root)) {
                    if (!lasting_place(lw, a->value)) return false;
                    if (under_plain_param(lw, a->value) || lw.lasting.has(lw.fn_name + "|" + *key)) return true;
                } else {
                    bool let = false;
                    for (size_t j = from; j < body.size() && !let; ++j) let = lets_name(body[j], *root);
                    if (!let) return false;
                }
                for (size_t j = k + 1; list && j < list->size(); ++j)
                    if (names_var((*list)[j], *root)) return true;
                return false;
            }
        return ast::for_each_part(
            st, [&](const ast::Expr& x) { return in_expr(x, depth + 1); },
            [&](const List& b) { return in_list(b, 0, depth + 1); },
            [&](const ast::Stmt& x) { return in_stmt(x, nullptr, 0, depth + 1); },
            [&](const ast::Else& x) { return in_else(x, depth + 1); });
    };
    in_list = [&](const List& list, size_t at, int64_t depth) {
        for (size_t k = at; k < list.size(); ++k)
            if (in_stmt(list[k], &list, k, depth + 1)) return true;
        return false;
    };
    return in_list(body, from, 0);
}

bool captures_name(const ast::Stmt& s, const std::string& var, int64_t depth);

// Whether s assigns var a value made of var itself (`q = q[1..]`,
// `xs = xs.concat(ys)`): lowerings that do those in place need its own storage.
bool rebuilds(const ast::Stmt& s, const std::string& var) {
    return any_nested(
        s,
        [&](const ast::Stmt& x) {
            const auto* a = std::get_if<ast::Stmt::Assign>(&x.v);
            const auto* n = a ? std::get_if<ast::Expr::Name>(&a->target->v) : nullptr;
            return n && n->name == var && names_var(a->value, var);
        },
        true, 0);
}

// Whether s hands var's whole value to another name (`t := xs`, `ys = xs`,
// a tuple of it): a copy there, which could have become a move, stays one
// when xs is borrowed: a swap of two lists would copy on each turn.
bool gives_whole(const ast::Stmt& s, const std::string& var) {
    auto is_var = [&](const ast::Expr& e) {
        if (const auto* n = std::get_if<ast::Expr::Name>(&e.v)) return n->name == var;
        if (const auto* t = std::get_if<ast::Expr::TupleLit>(&e.v))
            for (const auto& x : t->items)
                if (const auto* n = std::get_if<ast::Expr::Name>(&x.v); n && n->name == var) return true;
        return false;
    };
    return any_nested(
        s,
        [&](const ast::Stmt& x) {
            if (const auto* l = std::get_if<ast::Stmt::Let>(&x.v)) return is_var(l->value);
            if (const auto* t = std::get_if<ast::Stmt::LetTuple>(&x.v)) return is_var(t->value);
            const auto* a = std::get_if<ast::Stmt::Assign>(&x.v);
            return a && is_var(a->value);
        },
        true, 0);
}

// `mut xs := value` at body[at]: whether nothing from there on changes xs
// in place or hands it to code that runs later, so that it may share what
// it is bound to. Its reads as a list, map or set count as changes unless
// `collection`.
bool rebinds_only(const std::vector<ast::Stmt>& body, size_t at, const std::string& name, bool collection) {
    for (size_t j = at + 1; j < body.size(); ++j)
        if (stmt_changes_in_place(body[j], name, collection) || captures_name(body[j], name, 0) ||
            rebuilds(body[j], name) || gives_whole(body[j], name))
            return false;
    return true;
}

// Notes the binding at body[at], a `mut` one, for bind_shared and
// rebind_fresh, when its block only ever rebinds it whole and it is bound
// to a place or some assignment gives it one.
void note_rebind_rest(Lower& lw, const std::vector<ast::Stmt>& body, size_t at, const ast::Stmt::Let& s) {
    lw.rebind_mark.clear();
    if (lw.opts.off("rebindshare") || lw.cells || lw.in_rt || lw.mut_walks > 0 || s.otherwise) return;
    // A place may share here (note_let_rest asks); else a later one must.
    if (!(is_place(s.value) || shares_later(lw, body, at + 1, s.name)) || !rebinds_only(body, at, s.name, true)) return;
    // "*" ends the mark of a binding whose reads as a collection leave it.
    lw.rebind_mark = mark_of(lw, s.value) + (rebinds_only(body, at, s.name, false) ? "" : "*");
}

bool rebind_marked(const Lower& lw, const ast::Expr& value, const Ty& t) {
    if (lw.opts.off("rebindshare") || lw.rebind_mark.empty()) return false;
    std::string m = mark_of(lw, value);
    if (lw.rebind_mark == m) return true;
    bool coll = t.tag == TyTag::List || t.tag == TyTag::Map || t.tag == TyTag::Set;
    return coll && lw.rebind_mark == m + "*";
}

void note_rebind(Lower& lw, const std::string& key) {
    lw.param_keys.add(key);
    lw.rebind[lw.fn_name + "|" + key] = lw.scopes.size();
}

}  // namespace

bool rebind_fresh(Lower& lw, const std::string& key, const ast::Expr& value, const Ty& t) {
    if (!is_shared_ty(t) || is_uniq(lw, t) || !rebind_marked(lw, value, t)) return false;
    note_rebind(lw, key);
    return true;
}

std::optional<int64_t> rebind_assign(Lower& lw, const std::string& key, const Ty& ty, const ast::Expr& value,
                                     const ast::Pos& pos) {
    auto it = lw.rebind.find(lw.fn_name + "|" + key);
    if (it == lw.rebind.end() || lw.opts.off("rebindshare") || !lasting_place(lw, value, true)) return std::nullopt;
    auto t = path_ty(lw, value);
    if (!t || !same_ty(*t, ty) || !is_shared_ty(ty) || is_uniq(lw, ty)) return std::nullopt;
    auto r = lw.lower_value(value, ty);
    if (!r) return NO_VALUE;
    if (!same_ty(r->ty, ty)) return lw.stored_value(value, *r, ty, pos);
    // The root's copies stay copies while the binding may hold its storage.
    if (auto root = path_root(value))
        if (auto rk = lw.lookup(*root); rk && lw.movable.remove(lw.fn_name + "|" + *rk))
            lw.let_pins.push_back({it->second, lw.fn_name + "|" + *rk});
    return r->id;
}

namespace {

// Whether a closure, task or generator in s names var.
bool captures_name(const ast::Stmt& s, const std::string& var, int64_t depth);

bool captures_name(const ast::Expr& e, const std::string& var, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    if (e.kind() == ast::Expr::Kind::Closure || ast::yield_operand(e) ||
        (e.kind() == ast::Expr::Kind::Unary && std::get<ast::Expr::Unary>(e.v).op == ast::UnOp::Spawn))
        return names_var(e, var);
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return captures_name(x, var, depth + 1); },
        [&](const ast::Stmt& x) { return captures_name(x, var, depth + 1); });
}

bool captures_name(const ast::Stmt& s, const std::string& var, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    if (s.kind() == ast::Stmt::Kind::LocalFn) return true;
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return captures_name(x, var, depth + 1); },
        [&](const ast::Stmt& x) { return captures_name(x, var, depth + 1); });
}

// Whether the root of place, a mutable local of the function's body, is
// changed by nothing from the statement being lowered on: outside loops,
// no later statement (nor this one) changes it or lets later code reach it.
bool rest_unchanged(Lower& lw, const ast::Expr& place, const std::string& root) {
    if (lw.opts.off("restshare") || !lw.loops.empty() || !lw.rest_body || lw.rest_fn != lw.fn_name) return false;
    const auto& body = *lw.rest_body;
    for (size_t j = 0; j < body.size(); ++j) {
        // A `defer` before runs after, as the function ends.
        if (j < lw.rest_at && body[j].kind() != ast::Stmt::Kind::Defer) continue;
        if (stmt_mutates(body[j], root) || captures_name(body[j], root, 0)) return false;
    }
    return path_ty(lw, place).has_value();
}

}  // namespace

bool shares_frozen_field(Lower& lw, const ast::Expr& value) {
    if (!is_place(value) || !lw.fields_scanned || lw.cells || lw.in_rt) return false;
    auto root = path_root(value);
    auto key = root ? lw.lookup(*root) : std::nullopt;
    if (!key || !(rooted_stable(lw, value) || rest_unchanged(lw, value, *root))) return false;
    std::string full = lw.fn_name + "|" + *key;
    // The root owns its storage: a borrowed name's may change through its
    // owner. One that only frozen fields borrow is still its own.
    bool borrowed = lw.param_keys.has(*key) && !lw.frozen_shared.has(full);
    if (lw.moved_names.has(*root) || borrowed || !lw.owned.has(full)) return false;
    if (!lw.param_keys.has(*key) && !lw.opts.off("restshare")) lw.frozen_shared.add(full);
    // The record holds the root's storage now: the root's copies stay
    // copies and returning it copies, as a borrowed name's do.
    lw.movable.remove(lw.fn_name + "|" + *key);
    lw.param_keys.add(*key);
    return true;
}

bool returns_own_field(Lower& lw, const ast::Expr& e, const std::vector<ast::Stmt>& body) {
    if (lw.opts.off("fieldret") || lw.cells || lw.in_rt || is_uniq(lw, lw.ret)) return false;
    for (const auto& d : lw.defers)
        if (!d.empty()) return false;
    for (const auto& s : body)
        if (s.kind() == ast::Stmt::Kind::Defer) return false;
    const ast::Expr* x = &e;
    while (x->kind() == ast::Expr::Kind::Member) {
        const auto& m = std::get<ast::Expr::Member>(x->v);
        auto r = path_ty(lw, *m.recv);
        // A field no code changes may share what it was built from.
        if (!r || r->tag != TyTag::Struct || (lw.fields_scanned && !field_changed(lw, r->n, m.name))) return false;
        x = &*m.recv;
    }
    if (x->kind() != ast::Expr::Kind::Name || !path_ty(lw, e)) return false;
    auto key = lw.lookup(std::get<ast::Expr::Name>(x->v).name);
    return key && !lw.param_keys.has(*key) && lw.owned.has(lw.fn_name + "|" + *key);
}

void note_let_rest(Lower& lw, const std::vector<ast::Stmt>& body, size_t at, const ast::Stmt& here) {
    lw.let_mark.clear();
    lw.rebind_mark.clear();
    lw.rebind_src.clear();
    if (const auto* a = std::get_if<ast::Stmt::Assign>(&here.v); a && !a->op && is_place(a->value))
        if (auto root = path_root(a->value))
            for (size_t j = at + 1; j < body.size() && lw.rebind_src.empty(); ++j)
                if (names_var(body[j], *root)) lw.rebind_src = mark_of(lw, a->value);
    if (lw.opts.off("letshare") || at >= body.size() || here.kind() != ast::Stmt::Kind::Let) return;
    const auto& s = std::get<ast::Stmt::Let>(here.v);
    if (s.mutable_) {
        note_rebind_rest(lw, body, at, s);
        if (lw.rebind_mark.empty()) return;
    }
    // `v := m.get(k) else ...` asks the same of the receiver's root.
    if (s.otherwise) {
        if (get_shares(lw, s.value) && get_in_place(lw, s.value, body, at + 1)) lw.let_mark = mark_of(lw, s.value);
        return;
    }
    if (!is_place(s.value) || rooted_read_only(lw, s.value)) return;
    if (rest_keeps(lw, s.value, body, at + 1) || frozen_rest(lw, s.value, body, at + 1) ||
        mut_place_kept(lw, s.value, body, at + 1))
        lw.let_mark = mark_of(lw, s.value);
    // A `mut` binding that shares neither its place nor a later one owns
    // its values, as before.
    if (s.mutable_ && lw.let_mark.empty() && !shares_later(lw, body, at + 1, s.name)) lw.rebind_mark.clear();
}

bool get_in_place(Lower& lw, const ast::Expr& value, const std::vector<ast::Stmt>& body, size_t from) {
    const ast::Expr& recv = *std::get<ast::Expr::Method>(value.v).recv;
    if (!is_place(recv)) return false;
    return rooted_read_only(lw, recv) || rest_keeps(lw, recv, body, from) || frozen_rest(lw, recv, body, from) ||
           mut_place_kept(lw, recv, body, from);
}

bool get_shares(Lower& lw, const ast::Expr& value) {
    if (lw.opts.off("letshare") || lw.opts.off("getshare") || value.kind() != ast::Expr::Kind::Method) return false;
    const auto& mc = std::get<ast::Expr::Method>(value.v);
    if (mc.name == "get" && is_get_else(lw, value)) return true;
    // A local list's reads that leave the element in it.
    return (mc.name == "get" || mc.name == "first" || mc.name == "last") && list_read_call(lw, value);
}

bool get_marked(Lower& lw, const ast::Expr& value) { return get_shares(lw, value) && is_let_mark(lw, value); }

bool get_share_ty(Lower& lw, const Ty& t) { return is_shared_ty(t) && !is_uniq(lw, t); }

bool share_got(Lower& lw, const ast::Expr& value, const std::string& key, const Ty& t) {
    if (!get_share_ty(lw, t)) return false;
    if (!lw.opts.off("rebindshare") && lasting_place(lw, *std::get<ast::Expr::Method>(value.v).recv))
        lw.lasting.add(lw.fn_name + "|" + key);
    lw.param_keys.add(key);
    note_read_only(lw, key);
    lw.stable.add(lw.fn_name + "|" + key);
    if (auto root = path_root(*std::get<ast::Expr::Method>(value.v).recv))
        if (auto rk = lw.lookup(*root); rk && lw.movable.remove(lw.fn_name + "|" + *rk))
            lw.let_pins.push_back({lw.scopes.size(), lw.fn_name + "|" + *rk});
    return true;
}

void note_owned_let(Lower& lw, const std::string& key, bool mutable_, const Ty& t) {
    if (!is_shared_ty(t) || is_uniq(lw, t)) return;
    lw.owned.add(lw.fn_name + "|" + key);
    if (!mutable_) lw.stable.add(lw.fn_name + "|" + key);
}

std::string note_for_elem(Lower& lw, const std::string& key, const ast::Expr& iter, const Ty& elem,
                          const std::vector<ast::Stmt>& body) {
    if (lw.opts.off("letshare") || !is_shared_ty(elem) || is_uniq(lw, elem)) return "";
    auto root = path_root(iter);
    auto rk = root ? lw.lookup(*root) : std::nullopt;
    bool mark = rooted_stable(lw, iter);
    if (!mark && !lw.cells && !lw.in_rt && rk)
        mark = lw.owned.has(lw.fn_name + "|" + *rk) && path_ty(lw, iter) &&
               !(owned_rooted(lw, iter) ? block_mutates(body, *root) : iter_mutated(body, iter, false));
    if (!mark && under_plain_param(lw, iter)) mark = !block_mutates(body, *root);
    if (!mark) mark = mut_place_kept(lw, iter, body, 0);
    if (!mark) return "";
    lw.read_only.add(lw.fn_name + "|" + key);
    lw.stable.add(lw.fn_name + "|" + key);
    if (!lw.opts.off("rebindshare") && lasting_place(lw, iter)) lw.lasting.add(lw.fn_name + "|" + key);
    // The loop variable shares the root's storage: the root's copies in the
    // body stay copies.
    if (!rk || !lw.movable.has(lw.fn_name + "|" + *rk)) return "";
    lw.movable.remove(lw.fn_name + "|" + *rk);
    return lw.fn_name + "|" + *rk;
}

// `a := p.items` where nothing can change p after its binding, nor a: the
// name shares the storage it reads. It is borrowed, so returning it copies,
// and the root's own copies are no longer moves.
bool bind_shared(Lower& lw, const ast::Stmt::Let& s, const Val& v) {
    if (lw.opts.off("letshare") || !is_shared_ty(v.ty) || is_uniq(lw, v.ty)) return false;
    // A `mut` binding only ever rebound whole shares as a `let` would.
    if (s.mutable_ && !rebind_marked(lw, s.value, v.ty)) return false;
    bool marked = is_let_mark(lw, s.value);
    if (!marked && !rooted_read_only(lw, s.value)) return false;
    bool also = marked || rooted_stable(lw, s.value);
    bool lasts = lasting_place(lw, s.value);
    std::string key = lw.declare(s.name, v.ty, v.id);
    lw.param_keys.add(key);
    if (s.mutable_) {
        note_rebind(lw, key);
    } else {
        note_read_only(lw, key);
        if (also) lw.stable.add(lw.fn_name + "|" + key);
        if (lasts && !lw.opts.off("rebindshare")) lw.lasting.add(lw.fn_name + "|" + key);
    }
    if (auto root = path_root(s.value))
        if (auto rk = lw.lookup(*root); rk && lw.movable.remove(lw.fn_name + "|" + *rk))
            lw.let_pins.push_back({lw.scopes.size(), lw.fn_name + "|" + *rk});
    return true;
}

namespace {

// How many times e names var; deeper than the limit counts as many.
int64_t name_count(const ast::Stmt& s, const std::string& var, int64_t depth);

int64_t name_count(const ast::Expr& e, const std::string& var, int64_t depth) {
    if (depth > lower_depth_limit()) return 2;
    int64_t n = 0;
    if (const auto* x = std::get_if<ast::Expr::Name>(&e.v); x && x->name == var) n++;
    ast::for_each_child(
        e, [&](const ast::Expr& x) { n += name_count(x, var, depth + 1); return n > 1; },
        [&](const ast::Stmt& x) { n += name_count(x, var, depth + 1); return n > 1; });
    return n;
}

int64_t name_count(const ast::Stmt& s, const std::string& var, int64_t depth) {
    if (depth > lower_depth_limit()) return 2;
    int64_t n = 0;
    ast::for_each_child(
        s, [&](const ast::Expr& x) { n += name_count(x, var, depth + 1); return n > 1; },
        [&](const ast::Stmt& x) { n += name_count(x, var, depth + 1); return n > 1; });
    return n;
}

}  // namespace

bool sorts_in_place(Lower& lw, const ast::Expr& recv) {
    if (lw.opts.off("sortedtake") || lw.cells || lw.in_rt || !lw.loops.empty() || lw.mut_walks > 0 ||
        !lw.rest_body || lw.rest_fn != lw.fn_name || lw.rest_at >= lw.rest_body->size())
        return false;
    if (recv.kind() != ast::Expr::Kind::Name && recv.kind() != ast::Expr::Kind::Member) return false;
    auto root = path_root(recv);
    auto key = root ? lw.lookup(*root) : std::nullopt;
    auto t = key ? path_ty(lw, recv) : std::nullopt;
    if (!t || t->tag != TyTag::List || is_uniq(lw, lw.var_ty.get_or(*key, Ty::Unknown()))) return false;
    // The root owns its storage and no binding shares it now (a sharing
    // binding takes it out of `movable`); no field on the way may share a
    // local's storage (a field no code changes).
    std::string full = lw.fn_name + "|" + *key;
    if (!lw.owned.has(full) || !lw.movable.has(full) || lw.param_keys.has(*key) || frozen_path(lw, recv)) return false;
    // The receiver is the root's last read: named once in this statement,
    // never after, by no deferred statement, and held by no closure or task
    // made before.
    const auto& body = *lw.rest_body;
    if (name_count(body[lw.rest_at], *root, 0) != 1) return false;
    for (size_t j = 0; j < body.size(); ++j) {
        if (j == lw.rest_at) continue;
        if (j > lw.rest_at || body[j].kind() == ast::Stmt::Kind::Defer) {
            if (names_var(body[j], *root)) return false;
        } else if (captures_name(body[j], *root, 0)) {
            return false;
        }
    }
    return true;
}

namespace {

// Whether every use of var in e only reads it where it lies: an element of
// numbers, texts or the like (`xs[i]`) or its length.
bool reads_in_place(const Lower& lw, const ast::Expr& e, const std::string& var, const Ty& t, int64_t depth) {
    if (depth > lower_depth_limit()) return false;
    auto is_var = [&](const ast::Expr& x) {
        const auto* n = std::get_if<ast::Expr::Name>(&x.v);
        return n && n->name == var;
    };
    if (is_var(e)) return false;
    if (const auto* i = std::get_if<ast::Expr::Index>(&e.v); i && is_var(*i->recv))
        return t.tag == TyTag::List && !is_shared_ty(t.e()) && reads_in_place(lw, *i->index, var, t, depth + 1);
    if (const auto* m = std::get_if<ast::Expr::Method>(&e.v); m && is_var(*m->recv)) return m->name == "len" && m->args.empty();
    bool ok = true;
    ast::for_each_child(
        e, [&](const ast::Expr& x) { return !(ok = reads_in_place(lw, x, var, t, depth + 1)); },
        [&](const ast::Stmt& x) { return !(ok = !names_var(x, var)); });
    return ok;
}

bool reads_in_place(const Lower& lw, const ast::Stmt& s, const std::string& var, const Ty& t, int64_t depth) {
    if (depth > lower_depth_limit()) return false;
    if (s.kind() == ast::Stmt::Kind::Defer || s.kind() == ast::Stmt::Kind::LocalFn) return !names_var(s, var);
    bool ok = true;
    ast::for_each_child(
        s, [&](const ast::Expr& x) { return !(ok = reads_in_place(lw, x, var, t, depth + 1)); },
        [&](const ast::Stmt& x) { return !(ok = reads_in_place(lw, x, var, t, depth + 1)); });
    return ok;
}

}  // namespace

bool capture_shares(Lower& lw, const std::string& name, const std::string& key, const ast::Expr::Closure& lit) {
    if (lw.opts.off("capshare") || lw.cells || lw.in_rt || lw.mut_walks > 0 || !lw.rest_body ||
        lw.rest_fn != lw.fn_name || lw.rest_at >= lw.rest_body->size())
        return false;
    const auto& body = *lw.rest_body;
    const auto* let = std::get_if<ast::Stmt::Let>(&body[lw.rest_at].v);
    if (!let || let->otherwise || std::get_if<ast::Expr::Closure>(&let->value.v) != &lit) return false;
    // An immutable local that owns its storage (a binding sharing it is
    // borrowed: it never hands the storage on either).
    std::string full = lw.fn_name + "|" + key;
    if (!lw.owned.has(full) || !lw.read_only.has(full) || lw.param_keys.has(key)) return false;
    Ty t = lw.var_ty.get_or(key, Ty::Unknown());
    if (!tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set}) || is_uniq(lw, t)) return false;
    // No later statement or deferred one may hand the storage on (a last
    // read that moves it), only read it where it lies.
    for (size_t j = 0; j < body.size(); ++j) {
        if (j > lw.rest_at ? !reads_in_place(lw, body[j], name, t, 0)
                           : body[j].kind() == ast::Stmt::Kind::Defer && names_var(body[j], name))
            return false;
    }
    return true;
}

namespace {

// A call of a function of the program by its name: its result is the
// caller's own, and a temporary nobody names again.
const Sig* program_call(Lower& lw, const ast::Expr& e) {
    const auto* c = std::get_if<ast::Expr::Call>(&e.v);
    if (!c || c->callee->kind() != ast::Expr::Kind::Name) return nullptr;
    const std::string& n = std::get<ast::Expr::Name>(c->callee->v).name;
    if (lw.lookup(n)) return nullptr;
    std::string key = resolve_fn_key(lw, n);
    const ast::FnDecl* f = lw.fn_decl.find(key);
    const Sig* sig = lw.sigs.find(key);
    if (!f || !f->body || f->ext || !sig) return nullptr;
    return sig;
}

bool dying_field(Lower& lw, const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Member) return false;
    const ast::Expr* x = &e;
    std::vector<const std::string*> path;  // the fields, outermost first
    for (int64_t d = 0; x->kind() == ast::Expr::Kind::Member; ++d) {
        if (d > lower_depth_limit()) return false;
        const auto& m = std::get<ast::Expr::Member>(x->v);
        path.push_back(&m.name);
        x = &*m.recv;
    }
    const Sig* sig = program_call(lw, *x);
    if (!sig) return false;
    // Records all the way: a `ref` cell on the way (`keep(r).items`, a
    // field that holds one) is shared with whoever else holds the cell.
    Ty t = sig->ret;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const auto* slots = t.tag == TyTag::Struct ? lw.structs.find(t.n) : nullptr;
        if (!slots) return false;
        auto at = std::find_if(slots->begin(), slots->end(), [&](const auto& sl) { return sl.first == **it; });
        if (at == slots->end()) return false;
        t = at->second;
    }
    return true;
}

}  // namespace

// `xs := make(6).gaps`: the field's storage is bound as a borrow, as
// bind_shared binds a field no code changes (the record may hold such a
// field's storage): returning it copies, and nothing takes it.
bool bind_temp_field(Lower& lw, const ast::Stmt::Let& s, const Val& v) {
    if (lw.opts.off("tempfield") || lw.in_rt || s.mutable_ || !tag_in(v.ty, {TyTag::List, TyTag::Map, TyTag::Set}) ||
        is_uniq(lw, v.ty) || !dying_field(lw, s.value))
        return false;
    std::string key = lw.declare(s.name, v.ty, v.id);
    lw.param_keys.add(key);
    note_read_only(lw, key);
    return true;
}

int64_t give_param(Lower& lw, const std::string& key) {
    if (lw.opts.off("givefield") || lw.cells || lw.in_rt || lw.unchecked) return -1;
    const ast::FnDecl* f = lw.fn_decl.find(key);
    const Sig* sig = lw.sigs.find(key);
    if (!f || !sig || f->receiver || !f->body || f->ext || f->body->size() != 1 || !f->contracts.empty() ||
        !f->generics.empty() || sig->params.size() != f->params.size())
        return -1;
    auto x = final_expr(f->body->front());
    const auto* c = x ? std::get_if<ast::Expr::Call>(&x->v) : nullptr;
    if (!c || !built_struct(lw, *c) || sig->ret.tag != TyTag::Struct) return -1;
    int64_t found = -1;
    for (const auto& a : c->args) {
        const auto* n = std::get_if<ast::Expr::Name>(&a.value.v);
        if (!a.label || !n) continue;
        for (size_t i = 0; i < f->params.size(); i++) {
            const Ty& t = sig->params[i];
            if (f->params[i].name != n->name || f->params[i].mutable_ || f->params[i].moved ||
                !tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct}) || is_uniq(lw, t))
                continue;
            // One field of it, once: two would share one storage.
            if (found >= 0) return -1;
            found = (int64_t)i;
        }
    }
    return found;
}

bool give_arg(Lower& lw, const ast::Arg& a, const Val& v, int64_t& id) {
    const auto* n = std::get_if<ast::Expr::Name>(&a.value.v);
    if (!n || a.moved || a.mutable_ || id != v.id || !is_shared_ty(v.ty) || is_uniq(lw, v.ty)) return false;
    auto key = lw.lookup(n->name);
    if (!key) return false;
    std::string full = lw.fn_name + "|" + *key;
    if (lw.param_keys.has(*key) || lw.for_mut.has(*key) || !lw.owned.has(full) || !lw.movable.has(full)) return false;
    id = copy_value(lw, v);
    note_copy(lw, a.value, v.id, id);
    return true;
}

void gen_give_copies(Lower& lw) {
    while (lw.give_made < lw.give_list.size()) {
        const std::string key = lw.give_list[lw.give_made++];
        const ast::FnDecl* f = lw.fn_decl.find(key);
        if (!f) continue;
        switch_file(lw, lw.fn_file.get_or(key, 0));
        size_t mark = lw.problems.size();
        std::string owner = f->owner ? prefix_name(f->owner->name, lw.prefix) : "";
        lw.lower_fn_as(*f, key + GIVE_SUFFIX, key, owner);
        // The function's own lowering reports its problems.
        lw.problems.resize(std::min(lw.problems.size(), mark));
        if (lw.problem_files.size() > lw.problems.size()) lw.problem_files.resize(lw.problems.size());
        switch_file(lw, 0);
    }
}

namespace {

// A variant built right here: its fields are copies (or fresh), or the
// constant words of a shared variant; one without fields binds nothing.
// So is an `if` or `match` each of whose branches gives one.
bool built_variant(Lower& lw, const ast::Expr& e, int64_t depth) {
    if (depth > lower_depth_limit()) return false;
    auto tail_built = [&](const std::vector<ast::Stmt>& body) {
        auto x = body.empty() ? std::nullopt : final_expr(body.back());
        return x && built_variant(lw, *x, depth + 1);
    };
    // `E.name` names a variant, not a static function of the enum's, which
    // may give a value kept elsewhere.
    auto variant = [&](const ast::Expr& recv, const std::string& name) {
        auto en = enum_ref(lw, recv);
        return en && case_index(lw, *en, name) >= 0;
    };
    switch (e.kind()) {
        case ast::Expr::Kind::Call: {
            const ast::Expr& callee = *std::get<ast::Expr::Call>(e.v).callee;
            if (const auto* m = std::get_if<ast::Expr::Member>(&callee.v)) return variant(*m->recv, m->name);
            return callee_variant(lw, callee, std::nullopt).has_value();
        }
        case ast::Expr::Kind::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            return variant(*m.recv, m.name);
        }
        case ast::Expr::Kind::Member: {
            const auto& m = std::get<ast::Expr::Member>(e.v);
            return variant(*m.recv, m.name);
        }
        case ast::Expr::Kind::If: {
            const auto& i = std::get<ast::Expr::If>(e.v);
            if (!i.els || !tail_built(*i.els)) return false;
            for (const auto& br : i.branches)
                if (!tail_built(br.body)) return false;
            return true;
        }
        case ast::Expr::Kind::Match: {
            for (const auto& arm : std::get<ast::Expr::Match>(e.v).arms)
                if (!tail_built(arm.body)) return false;
            return true;
        }
        default: return false;
    }
}

bool returns_built_in(Lower& lw, const ast::Expr& e, int64_t depth);

// Whether every `return` in s gives a built variant.
bool returns_built(Lower& lw, const ast::Stmt& s, int64_t depth) {
    if (depth > lower_depth_limit()) return false;
    if (const auto* r = std::get_if<ast::Stmt::Return>(&s.v); r && !(r->value && built_variant(lw, *r->value, 0)))
        return false;
    // A local function's returns are its own.
    if (s.kind() == ast::Stmt::Kind::LocalFn) return true;
    return !ast::for_each_child(
        s, [&](const ast::Expr& x) { return !returns_built_in(lw, x, depth + 1); },
        [&](const ast::Stmt& x) { return !returns_built(lw, x, depth + 1); });
}

bool returns_built_in(Lower& lw, const ast::Expr& e, int64_t depth) {
    if (depth > lower_depth_limit()) return false;
    if (e.kind() == ast::Expr::Kind::Closure) return true;
    return !ast::for_each_child(
        e, [&](const ast::Expr& x) { return !returns_built_in(lw, x, depth + 1); },
        [&](const ast::Stmt& x) { return !returns_built(lw, x, depth + 1); });
}

}  // namespace

namespace {

// A call of a function of this module every result of which (its tail and
// each `return`) is a variant built there.
bool built_result(Lower& lw, const ast::Expr& e) {
    const Sig* sig = program_call(lw, e);
    if (!sig || sig->ret.tag != TyTag::Enum || is_uniq(lw, sig->ret)) return false;
    const std::string& n = std::get<ast::Expr::Name>(std::get<ast::Expr::Call>(e.v).callee->v).name;
    std::string key = resolve_fn_key(lw, n);
    if (key != lw.prefix + n) return false;
    const auto& body = *lw.fn_decl.find(key)->body;
    if (body.empty()) return false;
    auto tail = final_expr(body.back());
    if (!tail || !built_variant(lw, *tail, 0)) return false;
    for (const auto& st : body)
        if (!returns_built(lw, st, 0)) return false;
    return true;
}

// The enum type of a channel's receive (`c.recv()`, `c.try_recv()`,
// `c.recv_for(ms)`), if e is one.
std::optional<Ty> received_enum(Lower& lw, const ast::Expr& e) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || (m->name != "recv" && m->name != "try_recv" && m->name != "recv_for")) return std::nullopt;
    auto c = place_ty(lw, *m->recv);
    if (!c || c->tag != TyTag::Chan || c->e().tag != TyTag::Enum || is_uniq(lw, c->e())) return std::nullopt;
    return c->e();
}

// An immutable local of the function's body bound to a built variant (or a
// built result), sent by the statement being lowered and named nowhere else:
// its last use, outside loops, held by nothing else.
bool sent_last(Lower& lw, const ast::Expr& e) {
    const auto* n = std::get_if<ast::Expr::Name>(&e.v);
    if (!n || !lw.loops.empty() || lw.mut_walks > 0 || !lw.rest_body || lw.rest_fn != lw.fn_name ||
        lw.rest_at >= lw.rest_body->size())
        return false;
    auto key = lw.lookup(n->name);
    if (!key || lw.param_keys.has(*key)) return false;
    const auto& body = *lw.rest_body;
    if (body[lw.rest_at].kind() == ast::Stmt::Kind::Defer || name_count(body[lw.rest_at], n->name, 0) != 1) return false;
    bool bound = false;
    for (size_t j = 0; j < body.size(); ++j) {
        if (j == lw.rest_at) continue;
        const auto* let = std::get_if<ast::Stmt::Let>(&body[j].v);
        if (j < lw.rest_at && let && let->name == n->name && !bound) {
            if (let->mutable_ || let->otherwise || names_var(let->value, n->name) ||
                !(built_variant(lw, let->value, 0) || built_result(lw, let->value)))
                return false;
            bound = true;
            continue;
        }
        if (body[j].kind() == ast::Stmt::Kind::LocalFn || names_var(body[j], n->name)) return false;
    }
    return bound;
}

}  // namespace

// Enum values are shared, never copied: one met anywhere else (a field, a
// channel's, a call that hands on what it was given) may be held by others
// too. Only one built here, or by a function of this module every result of
// which is built there, is the match's alone; so is one received from a
// channel every send to which hands over a value its sender no longer holds
// (recvmatch, settled over the round: see note_enum_send).
bool dying_enum(Lower& lw, const ast::Expr& e, int64_t depth) {
    if (lw.opts.off("tempmatch") || lw.cells || lw.in_rt || depth > lower_depth_limit()) return false;
    if (built_variant(lw, e, 0)) return true;
    if (const auto* o = std::get_if<ast::Expr::OrElse>(&e.v)) {
        const auto* f = std::get_if<ast::Else::Fallback>(&o->otherwise->v);
        return f && dying_enum(lw, *o->value, depth + 1) && dying_enum(lw, f->value, depth + 1);
    }
    if (const auto* t = std::get_if<ast::Expr::Try>(&e.v); t && received_enum(lw, *t->expr))
        return dying_enum(lw, *t->expr, depth + 1);
    if (auto r = received_enum(lw, e)) {
        // The last round lowers with what it knows: it can't ask for another.
        std::string name = r->name();
        if (lw.opts.off("recvmatch") || lw.flat.last || lw.flat.shared_sends.has(name)) return false;
        lw.flat.recv_owned.add(name);
        return true;
    }
    return built_result(lw, e);
}

void note_enum_send(Lower& lw, const ast::Expr& value, const Ty& e, bool local) {
    if (e.tag != TyTag::Enum || lw.in_rt || is_uniq(lw, e)) return;
    if (built_variant(lw, value, 0) || built_result(lw, value) || (local && sent_last(lw, value))) return;
    std::string name = e.name();
    if (lw.flat.shared_sends.has(name)) return;
    lw.flat.shared_sends.add(name);
    if (lw.flat.recv_owned.has(name)) lw.flat.send_retry = true;
}

void unpin_scope(Lower& lw) {
    std::string fn = lw.fn_name + "|";
    auto& pins = lw.let_pins;
    for (size_t k = pins.size(); k-- > 0;) {
        if (pins[k].first <= lw.scopes.size() || !pins[k].second.starts_with(fn)) continue;
        lw.movable.add(pins[k].second);
        pins.erase(pins.begin() + (ptrdiff_t)k);
    }
}

void note_assigned(Lower& lw, const std::string& key, const ast::Expr& e) {
    // A sum, difference or product of big integers is std.bigint's new value.
    if (e.kind() == ast::Expr::Kind::Binary && lw.opts.on("bigmulin")) {
        ast::BinOp o = std::get<ast::Expr::Binary>(e.v).op;
        const Ty t = lw.var_ty.get_or(key, Ty::Unknown());
        if ((o == ast::BinOp::Add || o == ast::BinOp::Sub || o == ast::BinOp::Mul) && t.tag == TyTag::Struct &&
            t.n == "std.bigint.BigInt")
            return;
    }
    if (!is_move_source(lw, e)) lw.movable.remove(lw.fn_name + "|" + key);
}

}  // namespace zyl::mir
