// The frame every function goes through: signature, parameters as entry
// block parameters, the body, the implicit return, then drop the function
// when it raised a problem, else clean it up and verify it.
#include "mir/ir/verify.hpp"
#include "mir/lower/contracts.hpp"
#include "mir/lower/flat.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"
#include "mir/lower/structs.hpp"
#include "mir/lower/subsystems.hpp"
#include "mir/lower/unique.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

// Builds one function at a time in the shared members of Lower and appends the result to `funcs`.
// begin_fn resets the builder state and notes the problem count; lower_fn_as binds the receiver
// and the parameters, lowers the body and adds the return; end_fn copies the blocks into a Func,
// optimizes and verifies it. Since the state is shared, one function must be ended, or set aside
// with save_fn, before another begins.
Ids Lower::begin_fn(const std::string& name, const Ty& result, const std::vector<Ty>& params) {
    this->fn_name = name;
    this->ret = result;
    this->fn_mark = (int64_t)this->problems.size();
    this->broken = false;
    this->blocks.clear();
    this->vals.clear();
    this->names.clear();
    this->sealed.clear();
    this->closed.clear();
    this->preds.clear();
    this->defs.clear();
    this->incomplete.clear();
    this->scopes.assign(1, {});
    this->var_ty = {};
    this->var_vals = {};
    this->nvars = 0;
    this->loops.clear();
    this->param_keys = {};
    this->self_val = -1;
    this->mut_params = {};
    this->for_mut = {};
    this->depth = 0;
    this->too_deep_seen = false;
    this->tail_ty.reset();
    // `blocks` was just cleared, so this is block 0, and it is sealed at once since nothing jumps
    // back to the entry.
    this->cur = this->new_block();
    this->sealed[this->cur] = true;
    for (const Ty& t : params)
        this->blocks[0].params.push_back(this->new_value(t, ""));
    return this->blocks[0].params;
}

// fn_mark is the problem count when the function began: with 3 then, a fourth makes it failing.
// `broken` covers a failure that added no problem.
bool Lower::failing() const { return (int64_t)this->problems.size() > this->fn_mark || this->broken; }

void Lower::lower_fn(const ast::FnDecl& f) {
    std::string key = decl_key(f, this->prefix);
    std::string owner = f.owner ? prefix_name(f.owner->name, this->prefix) : "";
    this->lower_fn_as(f, key, key, owner);
}

void Lower::lower_fn_as(const ast::FnDecl& f, const std::string& name, const std::string& key,
                        const std::string& owner) {
    const Sig* found = this->sigs.find(key);
    if (!found) return;
    Sig sig = *found;
    Ids ps = this->begin_fn(name, sig.ret, sig.params);
    this->fails = sig.fails;
    if (lower_gen_fn(*this, f, name)) return;
    this->self_ty = f.owner ? owner : "";
    // The receiver takes slot 0 of the signature, which shifts the others: with one, `f.params[0]`
    // is `ps[1]`.
    size_t k = 0;
    if (f.receiver) {
        declare_self(*this, *f.receiver, sig.params[0], ps[0]);
        k = 1;
    }
    for (size_t i = 0; i < f.params.size(); i++) {
        const Ty& t = sig.params[k + i];
        std::string pk;
        if (is_cell_ty(t)) {
            const Ty& inner = t.t().ts[0];
            // A cell parameter arrives as an address. The variable starts as the word loaded from
            // it, and mut_params keeps the address for a mutable parameter.
            int64_t v = this->emit(packed(-1, "load", {ps[k + i]}, 0, 0.0, "", -1), inner);
            pk = this->declare(f.params[i].name, inner, v);
        } else {
            pk = this->declare(f.params[i].name, t, ps[k + i]);
        }
        if (f.params[i].mutable_)
            this->mut_params.set(pk, {ps[k + i], is_cell_ty(t)});
        else
            note_read_only(*this, pk);
        this->param_keys.add(pk);
    }
    this->uniq.pending.clear();
    if (f.receiver && f.receiver->moved) uniq_own_param(*this, "self");
    for (const auto& p : f.params)
        if (p.moved) uniq_own_param(*this, p.name);
    if (!f.body) {
        lower_foreign(*this, f, name);
        return;
    }
    enter_contracts(*this, f);
    const auto& body = *f.body;
    bool want_value = !this->ret.is_unit();
    std::optional<ast::Expr> last = body.empty() ? std::nullopt : final_expr(body.back());
    if (want_value) {
        this->tail_ty = this->ret;
        if (last) this->tail_at = expr_pos(*last);
    }
    auto v = this->lower_block(body, want_value);
    // Nothing is added when the block is already ended, as after an explicit `return`.
    if (!this->done()) {
        if (this->ret.is_unit()) {
            check_ensures(*this, -1, tail_pos(f, body));
            this->finish(return_of(-1));
        } else if (v) {
            int64_t id = this->convert(*v, this->ret, f.pos);
            ast::Expr src = last ? *last : ast::Expr{ast::Expr::NoneLit{f.pos}};
            id = this->return_copy(src, Val{id, v->ty});
            // The order matters: the postconditions see the converted and copied value, the very
            // one that is returned.
            check_ensures(*this, id, tail_pos(f, body));
            this->finish(return_of(id));
        } else if (!this->failing()) {
            // Only said when nothing else went wrong, since a failed body also gives no value.
            this->problem(f.pos, "`" + name + "` must end with its result");
        }
    }
    this->end_fn(name, f.pos);
}

void Lower::end_fn(const std::string& name, const ast::Pos& pos) {
    Ids moves;
    // Taken out before the check below, so that a dropped function leaves no entry behind.
    if (auto it = this->fn_moves.find(this->fn_name); it != this->fn_moves.end()) {
        moves = std::move(it->second);
        this->fn_moves.erase(it);
    }
    if (this->failing()) return;
    flat_scan(*this);
    Func fn;
    fn.name = name;
    fn.params = this->blocks[0].params;
    fn.ret = this->ret;
    fn.blocks = this->blocks;
    fn.vals = this->vals;
    fn.names = this->names;
    fn = elide_moves(fn, moves);
    simplify_all(fn);
    fold_in(fn);
    simplify_all(fn);
    for (const auto& t : verify(fn))
        this->problems.push_back(Problem{RULE_BUILD, pos, "internal error: invalid MIR: " + t});
    this->funcs.push_back(std::move(fn));
}

}  // namespace zyl::mir
