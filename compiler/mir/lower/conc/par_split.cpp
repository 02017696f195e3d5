// Loops with a split point: the head of each block of iterations runs in
// chunks on the worker pool and saves the values the tail needs into lists
// built in iteration order; the tail then runs in order over the block.
#include "ast/loop_scan.hpp"
#include "ast/walk.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/conc/par.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Lowers a loop whose body is marked with a split point, as an outer loop over blocks of up to
// 4096 iterations. lower_split cuts the body into head and tail, builds syntax trees that save and
// restore the variables between them, and asks par_plan about the head. If the plan is fit, each
// block takes one of three paths: chunks followed by the tail, an ordered rerun when the chunks
// fail, or the plain body. The paths meet again before the next block. If it is not, the loop is
// lowered whole and in order.
constexpr int64_t BLOCK = 4096;
constexpr int64_t SPLIT_GRAIN = 65536;

ast::Expr name_e(const std::string& n, const ast::Pos& pos) { return ast::Expr{ast::Expr::Name{n, pos}}; }

// The ends are names, not values, so one `#sb..#se` tree serves each block: lowering it reads what
// the variables hold then.
ast::Expr range_e(const std::string& lo, const std::string& hi, const ast::Pos& pos) {
    ast::Expr::Range r;
    r.lo = Box<ast::Expr>(name_e(lo, pos));
    r.hi = Box<ast::Expr>(name_e(hi, pos));
    r.pos = pos;
    return ast::Expr{std::move(r)};
}

ast::Expr index_e(ast::Expr recv, ast::Expr at, const ast::Pos& pos) {
    return ast::Expr{ast::Expr::Index{Box<ast::Expr>(std::move(recv)), Box<ast::Expr>(std::move(at)), pos}};
}

ast::Stmt let_s(const std::string& name, bool mutable_, ast::Expr value, const ast::Pos& pos) {
    return ast::Stmt{ast::Stmt::Let{name, pos, mutable_, std::move(value), {}}};
}

// A variable the head declares and the tail uses. Its mutability is kept so that the tail may
// still assign the restored copy.
struct Kept {
    std::string name;
    bool mutable_ = false;
};

// Looks only at the head's top-level declarations, as those inside a branch or loop aren't visible
// to the tail. If the head sets `a` and then `b` from it, and the tail uses only `b`, only `b` is
// kept.
std::vector<Kept> kept_vars(const std::vector<ast::Stmt>& head, const std::vector<ast::Stmt>& tail) {
    OrderedSet used;
    for (const auto& st : tail) ast::stmt_names(st, used);
    std::vector<Kept> out;
    for (const auto& st : head) {
        if (const auto* l = std::get_if<ast::Stmt::Let>(&st.v)) {
            if (used.has(l->name)) out.push_back({l->name, l->mutable_});
        } else if (const auto* t = std::get_if<ast::Stmt::LetTuple>(&st.v)) {
            for (const auto& b : t->names)
                if (b.name != "_" && used.has(b.name)) out.push_back({b.name, b.mutable_});
        }
    }
    return out;
}

// Returns true because the loop has been lowered, though without a split.
bool split_plain(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                 const ast::Pos& pos) {
    lower_for(lw, var, iter, body, false, pos);
    return true;
}

}  // namespace

// Finds the smallest marked split, or 0 for none. It tries 1 to n - 1, so head and tail each hold
// at least one statement; a body of three tries `#S1` and `#S2`.
int64_t split_count(Lower& lw, const ast::Pos& pos, size_t n) {
    std::string key = ast::place_text(lw.path, pos) + "#S";
    for (size_t k = 1; k < n; k++)
        if (lw.auto_par.count(key + std::to_string(k))) return (int64_t)k;
    return 0;
}

// False means only that no split is marked and nothing was lowered, so the caller still has the
// loop to do. The other returns are true.
bool lower_split(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                 const ast::Pos& pos) {
    int64_t k = split_count(lw, pos, body.size());
    if (k == 0) return false;
    if (!lw.threaded || lw.tk.in_chunk) return split_plain(lw, var, iter, body, pos);
    bool over_list = false;
    if (const auto* r = std::get_if<ast::Expr::Range>(&iter.v)) {
        if (!par_range(lw, *r)) return split_plain(lw, var, iter, body, pos);
    } else if (const auto* n = std::get_if<ast::Expr::Name>(&iter.v)) {
        auto key = lw.lookup(n->name);
        if (!key || (!var.empty() && var[0] == '(')) return split_plain(lw, var, iter, body, pos);
        Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
        if (t.tag != TyTag::List || t.e().tag == TyTag::List || iter_mutated(body, iter, true))
            return split_plain(lw, var, iter, body, pos);
        over_list = true;
    } else {
        return split_plain(lw, var, iter, body, pos);
    }
    std::vector<ast::Stmt> head(body.begin(), body.begin() + k), tail(body.begin() + k, body.end());
    std::vector<Kept> kept = kept_vars(head, tail);
    // Each kept variable needs a save list of its own, and a chunk can build at most MAX_BUILDS of
    // them.
    if (kept.empty() || kept.size() > MAX_BUILDS) return split_plain(lw, var, iter, body, pos);
    // A fresh number in the made-up names keeps a split loop nested in another from using the
    // outer one's variables.
    std::string id = std::to_string(++lw.nvars);
    lw.push_scope();
    ast::Expr plain_iter = name_e("#sl" + id, pos);
    int64_t first = -1, end = -1;
    if (!over_list) {
        const auto& r = std::get<ast::Expr::Range>(iter.v);
        // The ends are evaluated once, here, and then read from variables. Lowering the source
        // expressions again on each path would repeat their effects.
        auto a = lw.lower_value(**r.lo, Ty::Int());
        if (!a) return lw.pop_scope(), true;
        auto b = lw.lower_value(**r.hi, Ty::Int());
        if (!b) return lw.pop_scope(), true;
        first = lw.convert(*a, Ty::Int(), expr_pos(**r.lo));
        end = lw.convert(*b, Ty::Int(), expr_pos(**r.hi));
        // From here on the end is exclusive: an inclusive range from 0 to 9 gets the end 10.
        if (r.inclusive) end = exclusive_end(lw, **r.lo, **r.hi, end).value_or(end);
        lw.declare("#slo" + id, Ty::Int(), first);
        lw.declare("#shi" + id, Ty::Int(), end);
        plain_iter = range_e("#slo" + id, "#shi" + id, pos);
    } else {
        auto l = lw.lower_value(iter, std::nullopt);
        if (!l) return lw.pop_scope(), true;
        lw.declare("#sl" + id, l->ty, l->id);
        first = lw.konst(0, Ty::Int());
        // The length can be read once because a body that changes the list was turned away above.
        end = lw.op(Opcode::Len, {l->id}, Ty::Int());
    }
    // The save lists exist only on the path that splits a block: a loop the
    // plan keeps in order, or a block too short for the pool, allocates
    // nothing (`ZYL_OPT_OFF=splitlate` makes them at the loop's entry and at
    // every block).
    bool late = !lw.opts.off("splitlate");
    std::vector<std::string> saves_of;
    for (size_t j = 0; j < kept.size(); j++) {
        std::string sv = "#sv" + id + "_" + std::to_string(j);
        saves_of.push_back(sv);
        int64_t v = late ? -1 : lw.call("rt.list_new", {lw.konst(0, Ty::Int())}, Ty::List(Ty::Unknown()));
        // The lists must be in scope before par_plan runs, since it looks up the names the chunk
        // body pushes to. With `late`, -1 declares them without a value until fresh_saves writes
        // one.
        lw.declare(sv, Ty::List(Ty::Unknown()), v);
    }
    // New lists for each block make saved values start at index 0 again, which the restoring index
    // relies on. The type is looked up at the time of the call, not fixed at the declaration.
    auto fresh_saves = [&] {
        for (const auto& sv : saves_of) {
            auto key = lw.lookup(sv);
            Ty t = lw.var_ty.get_or(*key, Ty::List(Ty::Unknown()));
            lw.write_var(*key, lw.cur, lw.call("rt.list_new", {lw.konst(0, Ty::Int())}, t));
        }
    };
    // Over a list the chunks count through positions, and the prefix binds the loop variable to
    // the element; over a range the loop variable is itself the counter.
    std::string k_var = over_list ? "#sk" + id : var;
    std::vector<ast::Stmt> prefix;
    if (over_list) prefix.push_back(let_s(var, false, index_e(name_e("#sl" + id, pos), name_e(k_var, pos), pos), pos));
    std::vector<ast::Stmt> saves, restores;
    for (size_t j = 0; j < kept.size(); j++) {
        std::vector<ast::Arg> args(1);
        args[0].value = name_e(kept[j].name, pos);
        saves.push_back(ast::Stmt{ast::Stmt::Eval{ast::Expr{ast::Expr::Method{
            Box<ast::Expr>(name_e(saves_of[j], pos)), "push", pos, std::move(args)}}}});
        // A value's place in its save list is its distance from the block's start: in the block
        // that starts at 4096, iteration 4100 restores element 4.
        ast::Expr at{ast::Expr::Binary{ast::BinOp::Sub, Box<ast::Expr>(name_e(k_var, pos)),
                                       Box<ast::Expr>(name_e("#sb" + id, pos)), pos}};
        restores.push_back(let_s(kept[j].name, kept[j].mutable_, index_e(name_e(saves_of[j], pos), std::move(at), pos), pos));
    }
    auto join = [](std::initializer_list<const std::vector<ast::Stmt>*> parts) {
        std::vector<ast::Stmt> out;
        for (const auto* p : parts) out.insert(out.end(), p->begin(), p->end());
        return out;
    };
    std::vector<ast::Stmt> chunk_body = join({&prefix, &head, &saves});
    // The rerun pushes its saves too, but its tail uses the head's variables directly. The plain
    // body has no saves, since on that path the lists may not exist.
    std::vector<ast::Stmt> seq_body = join({&prefix, &head, &saves, &tail});
    std::vector<ast::Stmt> tail_body = join({&prefix, &restores, &tail});
    std::vector<ast::Stmt> plain_body = join({&prefix, &body});
    ast::Expr block = range_e("#sb" + id, "#se" + id, pos);
    auto plan = par_plan(lw, k_var, block, chunk_body, pos);
    // For use before the block loop is begun: it lowers the original body over the ends already
    // evaluated and closes the scope.
    auto sequential = [&] {
        lower_for(lw, var, plain_iter, body, false, pos);
        lw.pop_scope();
        return true;
    };
    if (!plan) return sequential();
    // A head that allocates keeps its objects live in every chunk at once,
    // as an automatic loop's would: the peak grows with the threads.
    if (plan->allocs && !lw.opts.off("splitalloc")) return sequential();
    // Its blocks lie within the loop's range, as the chunks of a `par for`.
    if (over_list) {
        plan->span_lo = 0;
    } else {
        const auto& r = std::get<ast::Expr::Range>(iter.v);
        plan->span_lo = literal_end(r.lo);
        plan->span_hi = literal_past(r);
    }
    bool tuple_cap = false;
    for (const auto& c : plan->caps) tuple_cap = tuple_cap || c.ty.tag == TyTag::Tuple;
    int64_t w = std::max<int64_t>(plan->work, 1);
    // The same count par_need gives without a total. Work 16 needs 4096 iterations, which just
    // fits a block; work 15 needs 4370, so no block could be long enough and the loop stays in
    // order.
    int64_t need = w >= 4096 ? 2 : (w + 65535) / w;
    // The number of builds must match the kept variables, or the tail would restore a value from a
    // list the chunks never filled.
    if (!plan->accs.empty() || !plan->heavy || tuple_cap || plan->builds.size() != kept.size() ||
        plan_body_check(lw, *plan) || need > BLOCK)
        return sequential();
    // Both indexes are taken before the pushes, so they name the new entries. The site refers to
    // its plan by `pi`, and `task` is what the pool is given to start.
    int64_t task = (int64_t)lw.tk.sites.size();
    int64_t pi = (int64_t)lw.tk.pars.size();
    lw.tk.sites.push_back(SpawnSite{"task." + std::to_string(task), {}, Ty::Unit(), pi});
    lw.tk.pars.push_back(*plan);
    std::string sb = lw.declare("#sb" + id, Ty::Int(), first);
    std::string se = lw.declare("#se" + id, Ty::Int(), first);
    // `head_b` stays unsealed until the jump back from `next` exists, because the block start read
    // in it also comes from there.
    int64_t head_b = lw.new_block(), body_b = lw.new_block(), exit_b = lw.new_block();
    lw.jump(head_b, {});
    lw.cur = head_b;
    int64_t b = lw.read_var(sb, head_b);
    lw.branch(lw.op(Opcode::Lt, {b, end}, Ty::Bool()), body_b, {}, exit_b, {});
    lw.seal(body_b);
    lw.cur = body_b;
    // The block ends at `end` unless more than 4096 iterations are left, so the addition can't
    // pass `end`. A loop over 0..10000 runs as 0..4096, 4096..8192 and 8192..10000.
    lw.write_var(se, lw.cur, end);
    int64_t short_b = lw.new_block(), merge = lw.new_block();
    lw.branch(lw.op(Opcode::Gt, {lw.op(Opcode::Sub, {end, b}, Ty::Int()), lw.konst(BLOCK, Ty::Int())}, Ty::Bool()),
              short_b, {}, merge, {});
    lw.seal(short_b);
    lw.cur = short_b;
    lw.write_var(se, lw.cur, lw.op(Opcode::Add, {b, lw.konst(BLOCK, Ty::Int())}, Ty::Int()));
    lw.jump(merge, {});
    lw.seal(merge);
    lw.cur = merge;
    int64_t b2 = lw.read_var(sb, lw.cur), e2 = lw.read_var(se, lw.cur);
    if (!late) fresh_saves();
    int64_t start = lw.new_block(), combined = lw.new_block(), gathered = lw.new_block(), seq = lw.new_block(),
            plain = lw.new_block(), next = lw.new_block();
    int64_t work = lw.konst(plan->work, Ty::Int());
    if (!lw.loops.empty() || !lw.opts.off("autoguard")) range_guard(lw, b2, e2, need, plain);
    int64_t ok = lw.call("rt.par_worth", {b2, e2, work, lw.konst(1, Ty::Int()), lw.konst(0, Ty::Int())}, Ty::Bool());
    lw.branch(ok, start, {}, plain, {});
    lw.seal(start);
    lw.cur = start;
    // Made before the chunks start, and still empty if the rerun is taken, because gather_builds
    // runs only on the `gathered` path.
    if (late) fresh_saves();
    int64_t n = (int64_t)plan->caps.size();
    int64_t env = lw.call("rt.env_new", {lw.konst(n, Ty::Int())}, Ty::Int());
    for (int64_t i = 0; i < n; i++) {
        const Cap& c = plan->caps[(size_t)i];
        std::optional<int64_t> v;
        // Captures are read anew for each block, so a value the tail changed in one block reaches
        // the chunks of the next. A name that is no local is loaded as a field of `self`.
        if (auto key = lw.lookup(c.name)) {
            v = lw.read_var(*key, lw.cur);
        } else if (!lw.self_ty.empty() && slot_of(lw, lw.self_ty, c.name) >= 0) {
            int64_t self = lw.self_val;
            if (auto sk = lw.lookup("self")) self = lw.read_var(*sk, lw.cur);
            if (self >= 0) v = load(lw, self, slot_of(lw, lw.self_ty, c.name), c.ty);
        }
        if (!v) {
            lw.problem(pos, "internal error: lost `" + c.name + "`");
            continue;
        }
        // Capture i sits 8 * i bytes into the environment, so the third is at offset 16. The order
        // is that of `caps` in the plan.
        int64_t at = lw.op(Opcode::Add, {env, lw.konst(8 * i, Ty::Int())}, Ty::Int());
        prim_op(lw, c.ty.is_float() ? Prim::Storef : Prim::Store64, {at, *v}, Ty::Unit());
    }
    // A block is one chunk per worker: cut finer, its few thousand
    // iterations cost more in hand-offs than the chunks even out
    // (`ZYL_OPT_OFF=splitgrain` cuts it as for iterations of SPLIT_GRAIN work).
    int64_t grain = lw.opts.off("splitgrain") ? SPLIT_GRAIN : 1;
    int64_t h = lw.call("rt.par_start", {lw.konst(task, Ty::Int()), env, b2, e2, lw.konst(grain, Ty::Int())},
                        Ty::Int());
    lw.branch(lw.call("rt.par_wait", {h}, Ty::Bool()), combined, {}, seq, {});
    lw.seal(combined);
    lw.cur = combined;
    int64_t c = lw.call("rt.par_combine", {h, env, lw.konst(0, Ty::Int()), lw.konst(n, Ty::Int())}, Ty::Bool());
    lw.branch(c, gathered, {}, seq, {});
    // Sealed only now, when the branches into them are all in place: `seq` is entered both from a
    // failed wait and from a failed combine.
    lw.seal(gathered);
    lw.seal(seq);
    lw.seal(plain);
    lw.cur = seq;
    lower_for(lw, k_var, block, seq_body, false, pos);
    lw.jump(next, {});
    lw.cur = plain;
    lower_for(lw, k_var, block, plain_body, false, pos);
    lw.jump(next, {});
    lw.cur = gathered;
    // The save lists must be filled before the tail runs, as its first statements read the kept
    // variables from them.
    gather_builds(lw, pi, h);
    lower_for(lw, k_var, block, tail_body, false, pos);
    lw.jump(next, {});
    lw.seal(next);
    lw.cur = next;
    // The next block starts where this one ended. A block is entered only while its start is below
    // `end`, so it holds at least one iteration and the loop moves on.
    lw.write_var(sb, lw.cur, lw.read_var(se, lw.cur));
    lw.jump(head_b, {});
    lw.seal(head_b);
    lw.seal(exit_b);
    lw.cur = exit_b;
    lw.pop_scope();
    return true;
}

}  // namespace zyl::mir
