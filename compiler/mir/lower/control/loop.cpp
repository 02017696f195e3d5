// `while` and sequential `for` loops, and the syntactic analysis of whether
// a loop body may change the collection it walks.
#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "ast/loop_scan.hpp"
#include "ast/walk.hpp"
#include "host/num.hpp"
#include "host/text.hpp"
#include "mir/lower/collections/bytes.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/opt/switch_words.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/conc/par.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/lower/data/structs.hpp"

namespace zyl::mir {

namespace {

bool is_true_lit(const ast::Expr& e) {
    return e.kind() == ast::Expr::Kind::Bool && std::get<ast::Expr::Bool>(e.v).value;
}

bool for_mut_ok(const Ty& t) {
    if (t.tag == TyTag::Opt) return !t.t().is_unknown();
    return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Bytes, TyTag::Char, TyTag::List,
                      TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Enum, TyTag::Tuple, TyTag::Sized, TyTag::F32, TyTag::Fn, TyTag::Any,
                      TyTag::Chan, TyTag::Mutex, TyTag::Atomic});
}

// Whether the body may change the walked list's length. Without a checker
// any call may reach the list through another reference, so only a body that
// makes no call and never names the list as a changed place is proven to
// keep it.
bool length_kept(const std::vector<ast::Stmt>& body, const ast::Expr& iter) {
    if (!is_place_expr(iter)) return true;
    auto root = path_root(iter);
    if (!root) return false;
    return !block_mutates(body, *root) && !block_mutates(body, "#call");
}

// Whether the body may change the list iter names, so that a walk of the
// list itself would see the change where a copy taken before the loop
// would not. No other name can change a stable root's storage, nor a plain
// parameter's.
bool walk_changed_in(Lower& lw, const std::vector<ast::Stmt>& body, const ast::Expr& iter) {
    // A walk of a `with` block's storage whose body reads only (withwalk).
    if (std::find(lw.with_walks.begin(), lw.with_walks.end(), &iter) != lw.with_walks.end()) return false;
    // A read-only parameter changes only where a binding of its name hides it.
    if (param_rooted(lw, iter) && !lw.opts.off("readrecv")) return body_mutates_path(lw, body, iter);
    if (param_rooted(lw, iter) || owned_rooted(lw, iter)) return block_mutates(body, *path_root(iter));
    if (mut_param_rooted(lw, iter)) return body_mutates_path(lw, body, iter);
    return iter_mutated(body, iter, lw.cells || lw.in_rt) || self_changed(lw, body, iter);
}

// `xs[a..b]` of a list whose elements a loop may read in place: the
// indexing, or null.
const ast::Expr::Index* walkable_slice(Lower& lw, const ast::Expr& iter, const std::vector<ast::Stmt>& body) {
    const auto* ix = lw.opts.on("slicewalk") ? list_slice_of(lw, iter) : nullptr;
    // Handles keep their own bookkeeping of the list they came in.
    if (!ix || handle_list_of(lw, iter, -1)) return nullptr;
    return walk_changed(lw, body, *ix->recv) ? nullptr : ix;
}

// `xs.reversed()` of a list the body cannot change: the receiver, which the
// loop walks from its end where it lies, or null.
const ast::Expr* reversed_recv(Lower& lw, const ast::Expr& iter, const std::vector<ast::Stmt>& body) {
    const auto* m = std::get_if<ast::Expr::Method>(&iter.v);
    if (!m || m->name != "reversed" || !m->args.empty() || lw.opts.off("revwalk")) return nullptr;
    auto t = recv_ty(lw, *m->recv);
    if (!t || t->tag != TyTag::List || t->e().is_unknown()) return nullptr;
    if (handle_list_of(lw, *m->recv, -1)) return nullptr;
    if (is_place_expr(*m->recv) && walk_changed_in(lw, body, *m->recv)) return nullptr;
    return &*m->recv;
}

}  // namespace

bool walk_changed(Lower& lw, const std::vector<ast::Stmt>& body, const ast::Expr& iter) {
    return walk_changed_in(lw, body, iter);
}

// A program's loops always poll, so a time limit given at run time stops a
// loop that never allocates; the runtime's own loops poll only when a limit
// is built in.
// The poll and the stop machinery it enters never poll themselves: a loop
// of theirs polls before its first step, while the stop bit is still set,
// and so enters the poll again without end. So does the frame walk a passed
// deadline makes to see whether the program's code runs on this thread.
static bool poll_machinery(const std::string& fn) {
    static const std::set<std::string> t{"rt.limits_poll",      "rt.limits_tick",       "rt.deadline_check",
                                         "rt.deadline_poll",    "rt.deadline_defer",    "rt.others_running",
                                         "rt.poll_stop",        "rt.poll_bit_set",      "rt.poll_bit_clear",
                                         "rt.gc_safepoint",     "rt.gc_published",      "rt.gc_enter_blocking",
                                         "rt.gc_leave_blocking", "rt.deadline_elsewhere", "rt.deadline_grace_over",
                                         "rt.walk_frames",      "rt.row_find"};
    return t.count(fn) || t.count("rt." + fn);
}

// The allocator's loops never stop for a collection: between taking a block
// from a free list or a bump region and writing its header the block is
// neither free nor an object, and a sweep there hands it out twice. Its
// work is bounded by the object's size. A loop of another file that it
// calls (zero_words) still polls: its callers write a leaf header first.
static bool allocator_loop(const Lower& lw, const ast::Pos& pos) {
    for (size_t k = lw.rt_files.size(); k-- > 0;) {
        if (lw.rt_files[k].base >= pos.line) continue;
        const std::string& path = lw.rt_files[k].path;
        return path == "heap.zyl" || text::ends_with(path, "/heap.zyl");
    }
    return false;
}

void loop_poll(Lower& lw, const ast::Pos& pos) {
    if (!lw.sigs.has(POLL_CALL)) return;
    if (lw.in_rt && (!lw.sigs.has("rt.lim_loop_polls") || poll_machinery(lw.fn_name) || allocator_loop(lw, pos)))
        return;
    lw.call_at(POLL_CALL, {}, Ty::Unit(), pos);
}

void lower_while(Lower& lw, const ast::Expr& cond, const std::vector<ast::Stmt>& body, const ast::Pos& pos) {
    hoist_for_lits(lw, body);
    // A text read by an index the loop moves on steps from its last read,
    // as in a range.
    size_t cursors = lw.opts.on("whilestep") ? open_text_cursors(lw, body) : 0;
    int64_t header = lw.new_block();
    lw.jump(header, {});
    lw.cur = header;
    loop_poll(lw, expr_pos(cond));
    bool endless = is_true_lit(cond);
    int64_t body_b = lw.new_block();
    int64_t exit = lw.new_block();
    if (endless) {
        lw.jump(body_b, {});
    } else {
        auto c = lw.lower_value(cond, Ty::Bool());
        if (!c) return close_text_cursors(lw, cursors);
        lw.branch(lw.convert(*c, Ty::Bool(), expr_pos(cond)), body_b, {}, exit, {});
    }
    lw.seal(body_b);
    lw.cur = body_b;
    loop_back(lw, body, header, exit, pos);
    close_text_cursors(lw, cursors);
    if (endless && lw.preds[exit].empty()) lw.finish(unreachable_term());
}

// The body of a loop whose header is open: back to the header after it,
// then on at the exit.
void loop_back(Lower& lw, const std::vector<ast::Stmt>& body, int64_t header, int64_t exit, const ast::Pos& pos) {
    lw.loops.push_back(LoopRec{header, exit, pos, lw.scopes.size(), true});
    lw.lower_block(body, false);
    lw.loops.pop_back();
    lw.jump(header, {});
    lw.seal(header);
    lw.seal(exit);
    lw.cur = exit;
}

namespace {

void lower_for_in(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                  bool mutable_, const ast::Pos& fpos);

}  // namespace

namespace {

// Whether v is a length read in the block being lowered.
bool is_len(const Lower& lw, int64_t v) {
    const auto& insts = lw.blocks[lw.cur].insts;
    for (size_t k = insts.size(); k-- > 0;)
        if (insts[k].dst == v) return insts[k].opcode == Opcode::Len;
    return false;
}

}  // namespace

// `a..=b` runs as `a..b + 1`, one exit, the form the loop passes count,
// where ast::inclusive_end allows it, or where b is a length. A literal end
// is one further at once, so the loop's count is known where it is made.
std::optional<int64_t> exclusive_end(Lower& lw, const ast::Expr& lo, const ast::Expr& hi, int64_t end) {
    ast::InclEnd how = ast::inclusive_end(lo, hi);
    if (how == ast::InclEnd::No && is_len(lw, end)) how = ast::InclEnd::Exact;
    if (how == ast::InclEnd::No) return std::nullopt;
    int64_t max = std::numeric_limits<int64_t>::max();
    auto n = ast::int_literal(hi);
    if (n && *n < max) return lw.konst(*n + 1, Ty::Int());
    if (how == ast::InclEnd::Exact) return lw.op(Opcode::Add, {end, lw.konst(1, Ty::Int())}, Ty::Int());
    int64_t top = lw.konst(max, Ty::Int());
    int64_t at_max = lw.op(Opcode::Eq, {end, top}, Ty::Bool());
    int64_t past = lw.op(Opcode::Add, {end, lw.konst(1, Ty::Int())}, Ty::Int());
    return lw.op(Opcode::Select, {at_max, top, past}, Ty::Int());
}

// A `for mut` variable shares storage with the collection it walks: walks
// of places under an owned local inside its body no longer count on naming.
void lower_for(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body, bool mutable_,
                      const ast::Pos& fpos) {
    if (mutable_) lw.mut_walks++;
    lower_for_in(lw, var, iter, body, mutable_, fpos);
    if (mutable_) lw.mut_walks--;
}

namespace {

void lower_for_in(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                  bool mutable_, const ast::Pos& fpos) {
    if (lower_chars_for(lw, var, iter, body, mutable_, fpos)) return;
    if (lower_enum_for(lw, var, iter, body, mutable_, fpos)) return;
    if (for_map_part(lw, var, iter, body, mutable_, fpos)) return;
    if (for_set_walk(lw, var, iter, body, mutable_, fpos)) return;
    lw.push_scope();
    int64_t start = -1, end = -1;
    bool inclusive = false;
    std::optional<Val> list;
    std::optional<HandleOf> handles;
    bool lit_failed = false;
    std::optional<LitWalk> lits = mutable_ ? std::nullopt : lit_walk(lw, iter, lit_failed);
    if (lit_failed) return lw.pop_scope();
    bool check_len = false;
    // The walk reads the list from its end.
    bool backwards = false;
    std::string pinned;
    // The expression whose list the loop reads: a slice's list when the
    // slice is read in place.
    const ast::Expr* walk_iter = &iter;
    if (lits) {
        start = lw.konst(0, Ty::Int());
        end = lw.konst((int64_t)lits->items.size(), Ty::Int());
    } else if (iter.kind() == ast::Expr::Kind::Range) {
        const auto& r = std::get<ast::Expr::Range>(iter.v);
        if (!r.lo || !r.hi) {
            lw.problem(r.pos, "a `for` over an open range isn't in the native subset");
            lw.pop_scope();
            return;
        }
        auto lo = lw.lower_value(**r.lo, Ty::Int());
        if (!lo) return lw.pop_scope();
        auto hi = lw.lower_value(**r.hi, Ty::Int());
        if (!hi) return lw.pop_scope();
        start = lw.convert(*lo, Ty::Int(), expr_pos(**r.lo));
        end = lw.convert(*hi, Ty::Int(), expr_pos(**r.hi));
        inclusive = r.inclusive;
        if (inclusive && lw.opts.on("inclfor"))
            if (auto e = exclusive_end(lw, **r.lo, **r.hi, end)) {
                inclusive = false;
                end = *e;
            }
    } else if (const auto* ix = mutable_ ? nullptr : walkable_slice(lw, iter, body)) {
        // The slice is read where it lies: a body that can't change the
        // list sees what a copy of the slice would hold.
        auto s = slice_span(lw, *ix);
        if (!s) return lw.pop_scope();
        walk_iter = &*ix->recv;
        check_len = !length_kept(body, *ix->recv);
        list = s->list;
        start = s->b.lo;
        end = s->b.end;
    } else if (const ast::Expr* rev = mutable_ ? nullptr : reversed_recv(lw, iter, body)) {
        auto l0 = lw.lower_value(*rev, std::nullopt);
        if (!l0) return lw.pop_scope();
        if (l0->ty.tag != TyTag::List) {
            lw.problem(expr_pos(iter), "a `for` over a `" + l0->ty.name() + "` isn't in the native subset yet");
            return lw.pop_scope();
        }
        walk_iter = rev;
        check_len = is_place_expr(*rev) && !length_kept(body, *rev);
        backwards = true;
        list = *l0;
        start = lw.konst(0, Ty::Int());
        end = lw.op(Opcode::Len, {l0->id}, Ty::Int());
    } else {
        auto l0 = hoisted_lit(lw, iter);
        if (!l0) l0 = lw.lower_value(iter, std::nullopt);
        if (!l0) return lw.pop_scope();
        handles = handle_list_of(lw, iter, l0->id);
        if (lower_bytes_for(lw, var, *l0, body, mutable_, fpos)) return;
        if (lower_chan_for(lw, var, *l0, body, mutable_, expr_pos(iter), fpos)) return;
        if (lower_iter_for(lw, var, iter, *l0, body, mutable_, fpos)) return;
        if (is_pair_loop(lw, var, *l0, body)) {
            lw.pop_scope();
            for_pairs(lw, var, iter, *l0, body, fpos);
            return;
        }
        Val walked = *l0;
        bool fresh = false;
        if (l0->ty.tag == TyTag::Set) {
            walked = Val{keys_list(lw, l0->id, l0->ty.e()), Ty::List(l0->ty.e())};
            fresh = true;
        }
        if (l0->ty.tag == TyTag::Bytes) {
            Ty list = Ty::List(Ty::Sized(IntKind::U8));
            walked = Val{lw.call("rt.bytes_list", {l0->id}, list), list};
            fresh = true;
        }
        if (walked.ty.tag != TyTag::List || walked.ty.e().is_unknown()) {
            lw.problem(expr_pos(iter), "a `for` over a `" + l0->ty.name() + "` isn't in the native subset yet");
            return lw.pop_scope();
        }
        if (mutable_ && !for_mut_ok(walked.ty.e())) {
            lw.problem(fpos, "`for mut` isn't in the native subset yet");
            return lw.pop_scope();
        }
        bool copied = false;
        // A slice the lowering made is the loop's own.
        if (lw.opts.on("slicewalk") && list_slice_expr(lw, iter, walked.ty)) fresh = true;
        if (!fresh && !mutable_ && walk_changed(lw, body, iter) && !rooted_stable(lw, iter)) {
            // Records, lists and tuples in the copy are its own too: the
            // loop variable never sees the body's change of their original.
            // (Lists of lists of scalars are copied deep already.)
            Ty inner = walked.ty.e();
            while (inner.tag == TyTag::List) inner = inner.e();
            bool deep = is_shared_ty(inner) && !is_uniq(lw, inner);
            walked = Val{deep ? copy_value(lw, walked) : lw.copy_list(walked), walked.ty};
            copied = true;
        }
        // The walk reads the list itself: unless the body is proven to keep
        // its length, every pass also tests the index against the current
        // length, so a shrinking list ends the walk instead of being read
        // past its end.
        check_len = !fresh && !copied && !length_kept(body, iter);
        list = walked;
        start = lw.konst(0, Ty::Int());
        end = lw.op(Opcode::Len, {walked.id}, Ty::Int());
    }
    hoist_for_lits(lw, body);
    size_t cursors = list || lits ? 0 : open_text_cursors(lw, body);
    lw.nvars++;
    std::string counter = "#i" + std::to_string(lw.nvars);
    lw.var_ty.set(counter, Ty::Int());
    lw.write_var(counter, lw.cur, start);
    int64_t header = lw.new_block();
    lw.jump(header, {});
    lw.cur = header;
    // A range has no data to bound it: it polls as a `while` loop does, so
    // that a time limit or a collection stops it, unless a loop around it
    // polls for it; a walk of a list is as short as the list. Inner ranges
    // stay free of polls for the optimiser.
    bool polls = !list && !lits && std::none_of(lw.loops.begin(), lw.loops.end(), [](const LoopRec& l) { return l.polls; });
    if (polls) loop_poll(lw, fpos);
    int64_t i = lw.read_var(counter, header);
    int64_t test = lw.op(inclusive ? Opcode::Le : Opcode::Lt, {i, end}, Ty::Bool());
    int64_t body_b = lw.new_block();
    int64_t exit = lw.new_block();
    int64_t cont = lw.new_block();
    lw.branch(test, body_b, {}, exit, {});
    lw.seal(body_b);
    lw.cur = body_b;
    if (lits) {
        std::string key = lw.declare(var, lits->elem, lit_walk_elem(lw, *lits, i));
        lw.param_keys.add(key);
    } else if (!list) {
        lw.declare(var, Ty::Int(), i);
    } else {
        int64_t at = i;
        if (backwards) at = lw.op(Opcode::Sub, {lw.op(Opcode::Sub, {end, lw.konst(1, Ty::Int())}, Ty::Int()), i}, Ty::Int());
        if (check_len) {
            int64_t now = lw.op(Opcode::Len, {list->id}, Ty::Int());
            int64_t inside = lw.op(Opcode::Lt, {at, now}, Ty::Bool());
            int64_t read = lw.new_block();
            lw.branch(inside, read, {}, exit, {});
            lw.seal(read);
            lw.cur = read;
        }
        Ty e = list->ty.e();
        int64_t x = list_elem_in_range(lw, list->id, at, e);
        std::string key = lw.declare(var, e, x);
        lw.param_keys.add(key);
        // The list a loop walks when its body changes the original shares the
        // elements' storage with it, so its variable is not marked for that.
        if (!mutable_) pinned = note_for_elem(lw, key, *walk_iter, e, body);
        if (handles) declare_handle(lw, key, *handles);
        // An assignment to the variable goes back into the list: a record's
        // or a collection's too, whose changes in place need no store.
        if (mutable_) lw.for_mut.set(key, {list->id, counter});
    }
    lw.loops.push_back(LoopRec{cont, exit, fpos, lw.scopes.size(), polls});
    std::string floor_key;
    if (!list && !mutable_ && iter.kind() == ast::Expr::Kind::Range)
        if (auto lo = literal_end(std::get<ast::Expr::Range>(iter.v).lo)) {
            const auto& r = std::get<ast::Expr::Range>(iter.v);
            std::optional<int64_t> last = literal_past(r);
            if (last) *last -= 1;
            if (last && *last < *lo) last.reset();
            floor_key = *lw.lookup(var);
            lw.tk.floors.set(floor_key, {*lo, last});
        }
    lw.lower_block(body, false);
    if (!floor_key.empty()) lw.tk.floors.remove(floor_key);
    lw.loops.pop_back();
    close_text_cursors(lw, cursors);
    // The variable is gone: copies of the root after the loop may be moves.
    if (!pinned.empty()) lw.movable.add(pinned);
    lw.jump(cont, {});
    lw.seal(cont);
    lw.cur = cont;
    int64_t c = lw.read_var(counter, cont);
    if (inclusive) {
        int64_t last = lw.op(Opcode::Eq, {c, end}, Ty::Bool());
        int64_t step = lw.new_block();
        lw.branch(last, exit, {}, step, {});
        lw.seal(step);
        lw.cur = step;
    }
    int64_t one = lw.konst(1, Ty::Int());
    int64_t next = lw.op(Opcode::Add, {c, one}, Ty::Int());
    lw.write_var(counter, lw.cur, next);
    lw.jump(header, {});
    lw.seal(header);
    lw.seal(exit);
    lw.cur = exit;
    lw.pop_scope();
}

}  // namespace

// ---- Mutation analysis ----

namespace {

bool expr_mut(const ast::Expr& e, const std::string& name, int64_t depth);
bool block_mut(const std::vector<ast::Stmt>& body, const std::string& name, int64_t depth);

// Set while the walk asks only for changes in place (stmt_changes_in_place):
// a plain assignment of the whole name rebinds it, and a collection's own
// reads leave it as it is.
thread_local bool whole_rebinds = false;
thread_local bool collection_reads = false;

bool reads_collection(const ast::Expr::Method& m, const std::string& name) {
    static const std::set<std::string> reads{"len", "is_empty", "contains", "get", "first", "last"};
    const auto* n = std::get_if<ast::Expr::Name>(&m.recv->v);
    return collection_reads && n && n->name == name && reads.count(m.name) > 0;
}

bool else_mut(const ast::Else& e, const std::string& name, int64_t depth) {
    switch (e.kind()) {
        case ast::Else::Kind::Fallback: return expr_mut(std::get<ast::Else::Fallback>(e.v).value, name, depth);
        case ast::Else::Kind::Leave: return stmt_mutates(*std::get<ast::Else::Leave>(e.v).stmt, name);
        case ast::Else::Kind::Handler: return block_mut(std::get<ast::Else::Handler>(e.v).body, name, depth);
    }
    return true;
}

// A call of a function by name that takes nothing `mut`: without ref cells
// or unsafe code it can change no storage of its caller.
bool plain_call(const ast::Expr::Call& c) {
    using K = ast::Expr::Kind;
    if (c.callee->kind() != K::Name && c.callee->kind() != K::TypeArgs) return false;
    for (const auto& a : c.args)
        if (a.mutable_) return false;
    return true;
}

bool args_mut(const std::vector<ast::Arg>& args, const std::string& name, int64_t depth) {
    for (const auto& a : args) {
        if (a.mutable_ && root_is(a.value, name)) return true;
        if (expr_mut(a.value, name, depth)) return true;
    }
    return false;
}

bool stmt_mut(const ast::Stmt& s, const std::string& name, int64_t depth);

bool block_mut(const std::vector<ast::Stmt>& body, const std::string& name, int64_t depth) {
    for (const auto& s : body)
        if (stmt_mut(s, name, depth + 1)) return true;
    return false;
}

bool expr_mut(const ast::Expr& e, const std::string& name, int64_t depth) {
    // Too deep to look at: assume the worst.
    if (depth > lower_depth_limit()) return true;
    depth++;
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Call: {
            const auto& c = std::get<ast::Expr::Call>(e.v);
            if (name == "#call" || (name == "#reach" && !plain_call(c))) return true;
            return args_mut(c.args, name, depth) || expr_mut(*c.callee, name, depth);
        }
        case K::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            if (name == "#call" || name == "#reach") return true;
            if (root_is(*m.recv, name) && m.name != "len" && !reads_collection(m, name)) return true;
            return args_mut(m.args, name, depth) || expr_mut(*m.recv, name, depth);
        }
        case K::Binary: {
            // Operator chains are as long as they are deep: walk the left
            // spine without recursing.
            const ast::Expr* x = &e;
            while (x->kind() == K::Binary) {
                const auto& b = std::get<ast::Expr::Binary>(x->v);
                if (expr_mut(*b.rhs, name, depth)) return true;
                x = &*b.lhs;
            }
            return expr_mut(*x, name, depth);
        }
        default:
            return ast::for_each_part(
                e, [&](const ast::Expr& x) { return expr_mut(x, name, depth); },
                [&](const std::vector<ast::Stmt>& b) { return block_mut(b, name, depth); },
                [&](const ast::Else& x) { return else_mut(x, name, depth); });
    }
}

bool stmt_mut(const ast::Stmt& s, const std::string& name, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    using K = ast::Stmt::Kind;
    switch (s.kind()) {
        case K::Assign: {
            // The target's own parts are not searched, only where it is rooted.
            const auto& a = std::get<ast::Stmt::Assign>(s.v);
            bool whole = whole_rebinds && !a.op && a.target->kind() == ast::Expr::Kind::Name;
            return (root_is(*a.target, name) && !whole) || expr_mut(a.value, name, depth);
        }
        case K::For: {
            const auto& f = std::get<ast::Stmt::For>(s.v);
            if (f.mutable_ && root_is(*f.iter, name)) return true;
            break;  // then its head and body, below
        }
        case K::Unsafe:
        case K::LocalFn:
        case K::Select: return true;
        default: break;
    }
    return ast::for_each_part(
        s, [&](const ast::Expr& x) { return expr_mut(x, name, depth); },
        [&](const std::vector<ast::Stmt>& b) { return block_mut(b, name, depth); },
        [&](const ast::Stmt& x) { return stmt_mut(x, name, depth + 1); },
        [&](const ast::Else& x) { return else_mut(x, name, depth); });
}

}  // namespace

std::optional<std::string> path_root(const ast::Expr& e) {
    const ast::Expr* x = &e;
    while (true) {
        switch (x->kind()) {
            case ast::Expr::Kind::Name: return std::get<ast::Expr::Name>(x->v).name;
            case ast::Expr::Kind::Member: x = &*std::get<ast::Expr::Member>(x->v).recv; break;
            case ast::Expr::Kind::Index: x = &*std::get<ast::Expr::Index>(x->v).recv; break;
            default: return std::nullopt;
        }
    }
}

bool root_is(const ast::Expr& e, const std::string& name) {
    auto r = path_root(e);
    return r && *r == name;
}

bool block_mutates(const std::vector<ast::Stmt>& body, const std::string& name) { return block_mut(body, name, 0); }

bool stmt_mutates(const ast::Stmt& s, const std::string& name) { return stmt_mut(s, name, 0); }

bool expr_mutates(const ast::Expr& e, const std::string& name) { return expr_mut(e, name, 0); }

bool stmt_changes_in_place(const ast::Stmt& s, const std::string& name, bool collection) {
    struct Mode {
        bool whole = whole_rebinds, reads = collection_reads;
        ~Mode() { whole_rebinds = whole, collection_reads = reads; }
    } mode;
    whole_rebinds = true;
    // A record's methods are the program's own: any may take `mut self`.
    collection_reads = collection;
    return stmt_mut(s, name, 0);
}

bool iter_mutated(const std::vector<ast::Stmt>& body, const ast::Expr& iter, bool cells) {
    if (iter.kind() == ast::Expr::Kind::Name) return block_mutates(body, std::get<ast::Expr::Name>(iter.v).name);
    if (iter.kind() == ast::Expr::Kind::Member || iter.kind() == ast::Expr::Kind::Index) {
        auto root = path_root(iter);
        if (!root) return false;
        // A call may change the nested list through another reference: any
        // call where ref cells or unsafe code exist, else a method call (its
        // receiver may share storage with the root) or a call given a
        // `mut` argument or made through a value.
        return block_mutates(body, *root) || block_mutates(body, cells ? "#call" : "#reach");
    }
    return false;
}

bool mentions_word(const std::string& text, const std::string& word) {
    auto ident = [](char ch) { return std::isalnum((unsigned char)ch) || ch == '_'; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool starts = at == 0 || !ident(text[at - 1]);
        bool ends = at + word.size() >= text.size() || !ident(text[at + word.size()]);
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace zyl::mir
