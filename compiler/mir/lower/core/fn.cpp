// The frame every function goes through: signature, parameters as entry
// block parameters, the body, the implicit return, then drop the function
// when it raised a problem, else clean it up and verify it.
#include "host/text.hpp"
#include "mir/ir/verify.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/system/ffi.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/system/ui.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/own/unique.hpp"
#include "host/stack.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// A finished function cleaned up and verified: the problems it raised.
std::vector<std::string> cleaned(Func& fn, const OptSwitches& opts) {
    // clean_up changes fn in place and verify then checks the function as it stands afterwards, so
    // an empty result means neither step had anything to report.
    std::vector<std::string> out;
    for (const auto& t : clean_up(fn, opts)) out.push_back("internal error: invalid MIR " + t);
    for (const auto& t : verify(fn)) out.push_back("internal error: invalid MIR: " + t);
    return out;
}

}  // namespace

// Clears what the previous function left in the builder and opens the entry block. The ids
// returned stand one for one, in order, for the types in params, and lower_fn_as matches them to
// the signature by position.
Ids Lower::begin_fn(const std::string& name, const Ty& result, const std::vector<Ty>& params) {
    fn_name = name;
    ret = result;
    // failing() compares against this count: with 3 problems noted here, a fourth marks this
    // function as failed, while problems of earlier functions do not count.
    fn_mark = (int64_t)problems.size();
    broken = false;
    blocks.clear();
    vals.clear();
    names.clear();
    sealed.clear();
    closed.clear();
    preds.clear();
    defs.clear();
    incomplete.clear();
    scopes.assign(1, {});
    var_ty = {};
    var_vals = {};
    nvars = 0;
    loops.clear();
    exits.clear();
    with_logs.clear();
    with_log_names.clear();
    with_copies.clear();
    with_walks.clear();
    with_pre_mx.clear();
    set_log_mx = -1;
    with_call_mx = -1;
    param_keys = {};
    self_val = -1;
    mut_params = {};
    for_mut = {};
    for_lits = {};
    depth = 0;
    too_deep_seen = false;
    tail_ty.reset();
    // With blocks emptied above, the entry is block 0, the index that the parameters below,
    // reached() and end_fn all use. It is sealed at once because no jump leads into it.
    cur = new_block();
    sealed[cur] = true;
    for (const Ty& t : params)
        blocks[0].params.push_back(new_value(t, ""));
    return blocks[0].params;
}

bool Lower::failing() const { return (int64_t)problems.size() > fn_mark || broken; }


// Whether block `b` is reached from the entry along the finished blocks.
static bool reached(const Lower& lw, int64_t b) {
    // A depth-first walk from block 0; seen is set when a block is queued, so loops in the graph
    // end and no block is queued twice.
    std::vector<bool> seen(lw.blocks.size(), false);
    std::vector<int64_t> todo{0};
    seen[0] = true;
    while (!todo.empty()) {
        int64_t at = todo.back();
        todo.pop_back();
        if (at == b) return true;
        // An unfinished block has no terminator to follow. The test for b stands before this one,
        // so the current block, still open, can itself be found.
        if (!lw.closed[size_t(at)]) continue;
        for (int64_t t : lw.blocks[size_t(at)].term.targets)
            if (t >= 0 && size_t(t) < seen.size() && !seen[size_t(t)]) {
                seen[size_t(t)] = true;
                todo.push_back(t);
            }
    }
    return false;
}

void Lower::lower_fn(const ast::FnDecl& f) {
    std::string key = decl_key(f, prefix);
    std::string owner = f.owner ? prefix_name(f.owner->name, prefix) : "";
    lower_fn_as(f, key, key, owner);
}

// name is what the finished function is called and key finds its signature; lower_fn passes the
// same text for both. A key without a signature produces no function and no problem.
void Lower::lower_fn_as(const ast::FnDecl& f, const std::string& name, const std::string& key,
                        const std::string& owner) {
    const Sig* found = sigs.find(key);
    if (!found) return;
    // Taken as a copy, so the signature stays usable whatever happens to the table while the body
    // is lowered.
    Sig sig = *found;
    // A call by a name two of the receiver's methods share is told apart by
    // this declaration's bounds, or by the trait whose method this is.
    struct Keep {
        // The destructor puts the outer declaration and trait back on each of the early returns
        // below as well as at the normal end.
        Lower& lw;
        const ast::FnDecl* decl;
        std::string trait;
        ~Keep() {
            lw.clash_decl = decl;
            lw.clash_trait = trait;
        }
    } keep{*this, clash_decl, clash_trait};
    if (!clash.names.empty()) {
        clash_decl = &f;
        // For an instance of a generic, the trait is looked up under the key of the generic it
        // came from, else under the function's own key.
        const auto* inst = gen.inst_of.find(key);
        clash_trait = clash.fn_trait.get_or(inst ? inst->first : key, "");
    }
    Ids ps = begin_fn(name, sig.ret, sig.params);
    // The request holds for one function: exchange clears it before the body can lower another.
    // The mutex becomes an extra last entry parameter that is not in ps, so ps still lines up with
    // sig.params. begin_fn sets with_call_mx to -1, so this has to follow it.
    if (std::exchange(with_call_next, false)) {
        with_call_mx = new_value(Ty::Int(), "");
        blocks[0].params.push_back(with_call_mx);
    }
    fails = sig.fails;
    if (lower_gen_fn(*this, f, name, key, owner)) return;
    // The signature under this key must cover this declaration's parameters.
    size_t wanted = f.params.size() + (f.receiver ? 1 : 0);
    // The code below indexes both lists by position, the receiver first: a method with two
    // parameters needs three entries. The problem pushed here makes end_fn drop the function.
    if (sig.params.size() < wanted || ps.size() < wanted) {
        problems.push_back(
            Problem{RULE_BUILD, f.pos, "internal error: `" + name + "` has another signature than its declaration"});
        end_fn(name, f.pos);
        return;
    }
    self_ty = f.owner ? owner : "";
    frozen_params.clear();
    // Without ref cells, unsafe code or tasks nothing a call does can write
    // the storage of a parameter that is neither `mut` nor moved.
    bool frozen = !cells && !threaded && !in_rt && opts.on("fwdfrozen");
    if (frozen && f.receiver && !f.receiver->mutable_ && !f.receiver->moved) frozen_params.push_back("self");
    // The receiver takes signature slot 0, so in a method parameter i has its type in slot i + 1.
    // Cell parameters are left out because their storage is shared through the cell.
    for (size_t i = 0; frozen && i < f.params.size() && (f.receiver ? 1 : 0) + i < sig.params.size(); i++)
        if (!f.params[i].mutable_ && !f.params[i].moved && !is_cell_ty(sig.params[(f.receiver ? 1 : 0) + i]))
            frozen_params.push_back(f.params[i].name);
    sole_params.clear();
    bool sole = !cells && !threaded && !in_rt && opts.on("mutfields");
    if (sole && f.receiver && f.receiver->mutable_) sole_params.push_back("self");
    for (size_t i = 0; sole && i < f.params.size() && (f.receiver ? 1 : 0) + i < sig.params.size(); i++)
        if (f.params[i].mutable_ && !is_cell_ty(sig.params[(f.receiver ? 1 : 0) + i]))
            sole_params.push_back(f.params[i].name);
    own_params.clear();
    // Unlike sole_params, this list leaves out the receiver and depends neither on threaded nor on
    // the mutfields switch.
    for (size_t i = 0; !cells && !in_rt && i < f.params.size() && (f.receiver ? 1 : 0) + i < sig.params.size(); i++)
        if (f.params[i].mutable_ && !is_cell_ty(sig.params[(f.receiver ? 1 : 0) + i]))
            own_params.push_back(f.params[i].name);
    size_t k = 0;
    if (f.receiver) {
        declare_self(*this, *f.receiver, sig.params[0], ps[0]);
        if (with_call_mx >= 0) {
            // lookup("self") is dereferenced unchecked, so declare_self must have run before this.
            with_logs.push_back({*lookup("self"), with_call_mx});
            declare("#with.mx", Ty::Int(), with_call_mx);
            with_log_names.push_back({"self", "#with.mx"});
            // The blocks that call it logged its plain fields of self first.
            if (opts.on("withprelog") && !with_call_path) with_pre_mx.push_back(with_call_mx);
            with_copies = with_call_copies;
            with_walks = with_call_walks;
        }
        k = 1;
    }
    int64_t giving = text::ends_with(name, GIVE_SUFFIX) ? give_param(*this, key) : -1;
    for (size_t i = 0; i < f.params.size(); i++) {
        const Ty& t = sig.params[k + i];
        std::string pk;
        if (is_cell_ty(t)) {
            // The argument is a cell, so the variable starts from the value loaded out of it on
            // entry. For a `mut` parameter, mut_params keeps the raw cell beside it.
            const Ty& inner = t.t().ts[0];
            int64_t v = emit(packed(-1, Opcode::Load, {ps[k + i]}, 0, 0.0, "", -1), inner);
            pk = declare(f.params[i].name, inner, v);
        } else {
            pk = declare(f.params[i].name, t, ps[k + i]);
        }
        // The copy that owns the parameter give_param names holds it as a
        // local of its own: the record built of it takes it as it is.
        if (giving == (int64_t)i) {
            note_owned_let(*this, pk, false, t);
            movable.add(fn_name + "|" + pk);
            continue;
        }
        if (f.params[i].mutable_)
            mut_params.set(pk, {ps[k + i], is_cell_ty(t)});
        else if (!is_cell_ty(t))
            note_plain_param(*this, pk);
        else
            note_read_only(*this, pk);
        if (f.params[i].moved) moved_params.add(fn_name + "|" + pk);
        param_keys.add(pk);
    }
    // Emptied before the moved parameters are handed to uniq_own_param, so entries of another
    // function do not mix with them.
    uniq.pending.clear();
    if (f.receiver && f.receiver->moved) uniq_own_param(*this, "self");
    for (const auto& p : f.params)
        if (p.moved) uniq_own_param(*this, p.name);
    if (!f.body) {
        lower_extern_body(*this, f, name, ps);
        return;
    }
    // A hook that returns true has dealt with the whole function, so neither the contracts nor the
    // source body below are lowered.
    if (runtime_body(*this, f, key, name, ps)) return;
    if (json_tree_body(*this, f, key, name, ps)) return;
    race_init_main(*this);
    instr_call(*this, f, sig.params, ps);
    enter_contracts(*this, f);
    const auto& body = *f.body;
    bool want_value = !ret.is_unit();
    std::optional<ast::Expr> last = body.empty() ? std::nullopt : final_expr(body.back());
    if (want_value) tail_ty = ret;
    if (last) tail_at = expr_pos(*last);
    // begin_fn leaves these three alone, so they are set here for each body. lower_block may
    // change the last two, and returned() reads them afterwards.
    decide_tail = true;
    tail_name_copies.reset();
    tail_field_moves = false;
    auto v = lower_block(body, want_value);
    // Code past a `return` or an endless loop: its end is never reached.
    if (!done() && !ret.is_unit() && !reached(*this, cur)) finish(unreachable_term());
    if (!done()) {
        if (ret.is_unit()) {
            check_ensures(*this, -1, tail_pos(f, body));
            finish(return_of(-1));
        } else if (v) {
            // A block can give a value without ending in a plain expression; a `none` literal at
            // the function's position then stands in as the source expression.
            ast::Expr src = last ? *last : ast::Expr{ast::Expr::NoneLit{f.pos}};
            int64_t id = returned(src, *v, ret, f.pos, !tail_field_moves, tail_name_copies);
            // The postconditions look at the value that is really handed back, after returned()
            // has dealt with copying, and must be emitted before finish closes the block.
            check_ensures(*this, id, tail_pos(f, body));
            finish(return_of(id));
        } else if (!failing()) {
            // Said only when nothing else went wrong, since an earlier problem may be the very
            // reason the value is absent.
            problem(f.pos, "`" + name + "` must end with its result");
        }
    }
    end_fn(name, f.pos);
}

void Lower::end_fn(const std::string& name, const ast::Pos& pos) {
    if (failing()) {
        if (instr.frame_fn == fn_name) instr.frame_fn = "";
        instr.sp = -1;
    } else {
        instr_end(*this);
    }
    Ids moves;
    // The entry is taken out of the table before the failure test, so a dropped function leaves no
    // moves behind under its name.
    if (auto it = fn_moves.find(fn_name); it != fn_moves.end()) {
        moves = std::move(it->second);
        fn_moves.erase(it);
    }
    if (failing()) return;
    flat_scan(*this);
    Func fn;
    fn.name = name;
    fn.params = blocks[0].params;
    fn.ret = ret;
    fn.blocks = blocks;
    fn.vals = vals;
    fn.names = names;
    // A moved-from vector has no guaranteed contents, so each of these lists is cleared after it
    // is handed over.
    fn.frozen_params = std::move(frozen_params);
    frozen_params.clear();
    fn.sole_params = std::move(sole_params);
    sole_params.clear();
    fn.own_params = std::move(own_params);
    own_params.clear();
    if (!moves.empty()) fn = elide_moves(fn, moves, opts.on("envmove"), opts.on("ownstore"), opts.on("scalarget"),
                                         !in_rt && opts.on("intview"));
    if (!in_rt && !opts.off("strappend")) fn = append_in_place(fn, !opts.off("textonto"), !opts.off("appendchain"));
    if (clean_later) {
        // funcs.size() is read before the push, so it is the index this function is about to get.
        // The file is kept as well, because another one may be current when the problems come out.
        unclean.push_back(CleanLater{funcs.size(), pos, in_rt ? RT_FILE : file});
        funcs.push_back(std::move(fn));
        return;
    }
    for (auto& t : cleaned(fn, opts)) problems.push_back(Problem{RULE_BUILD, pos, std::move(t)});
    funcs.push_back(std::move(fn));
}

void Lower::settle_clean() {
    if (unclean.empty()) return;
    // One result slot per function lets the parallel runs write without sharing; the loop below
    // then reports in the order of unclean, whichever run ended first.
    std::vector<std::vector<std::string>> found(unclean.size());
    stack::run_each(unclean.size(), opts.threads,
                    [&](size_t k) { found[k] = cleaned(funcs[unclean[k].at], opts); });
    note_problem_files();
    for (size_t k = 0; k < unclean.size(); ++k)
        for (auto& t : found[k]) {
            problems.push_back(Problem{RULE_BUILD, unclean[k].pos, std::move(t)});
            problem_files.push_back(unclean[k].file);
        }
    unclean.clear();
}

// Cleans the newest function ahead of settle_clean, provided it is the last one deferred: with 5
// functions its entry must hold index 4. Popping the entry keeps settle_clean from cleaning it
// again.
void Lower::clean_last() {
    if (unclean.empty() || unclean.back().at + 1 != funcs.size()) return;
    CleanLater c = unclean.back();
    unclean.pop_back();
    for (auto& t : cleaned(funcs.back(), opts)) problems.push_back(Problem{RULE_BUILD, c.pos, std::move(t)});
}

}  // namespace zyl::mir
