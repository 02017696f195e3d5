// Contracts: `requires` clauses tested at each call site, `ensures` clauses
// at each return with the `old(..)` values saved at entry, and struct
// invariants after construction and after `mut self` methods. Contract code
// is lowered unchecked: its calls go to ".nc" copies without checks, so no
// check ever runs inside another.
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

using Scopes = std::vector<OrderedMap<std::string, std::string>>;

}  // namespace

namespace {

// Where an expression's text starts: operator and postfix chains are
// followed to their leftmost operand.
ast::Pos start_pos(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    // Each step moves to the operand written furthest left. For a.b(c) + d the walk goes from the
    // sum to the method call and then to a, whose position is returned. Each continue belongs to
    // the for loop, which ends only in the default case.
    const ast::Expr* x = &e;
    for (;;) {
        switch (x->kind()) {
            case K::Call: x = &*std::get<ast::Expr::Call>(x->v).callee; continue;
            case K::Method: x = &*std::get<ast::Expr::Method>(x->v).recv; continue;
            case K::Member: x = &*std::get<ast::Expr::Member>(x->v).recv; continue;
            case K::Index: x = &*std::get<ast::Expr::Index>(x->v).recv; continue;
            case K::Binary: x = &*std::get<ast::Expr::Binary>(x->v).lhs; continue;
            case K::Try: x = &*std::get<ast::Expr::Try>(x->v).expr; continue;
            default: return expr_pos(*x);
        }
    }
}

}  // namespace

// Gives the place of a body's last statement, or the declaration's own position if the body is
// empty. Expression statements use start_pos, because the position of an operator or call node
// need not be where its text starts.
ast::Pos tail_pos(const ast::FnDecl& f, const std::vector<ast::Stmt>& body) {
    if (body.empty()) return f.pos;
    const ast::Stmt& s = body.back();
    switch (s.kind()) {
        case ast::Stmt::Kind::Eval: return start_pos(std::get<ast::Stmt::Eval>(s.v).value);
        case ast::Stmt::Kind::Handle: return start_pos(std::get<ast::Stmt::Handle>(s.v).value);
        case ast::Stmt::Kind::Assign: return start_pos(*std::get<ast::Stmt::Assign>(s.v).target);
        default: return stmt_pos(s);
    }
}

bool nocontracts(const Lower& lw) { return lw.instr.nocontracts; }

// ---- Proofs ----

// Proven clauses may be left out unless tracing wants every verdict or
// ZYL_OPT_OFF names "prove".
bool proving(const Lower& lw) {
    return !lw.in_rt && !lw.opts.off("prove") && !lw.instr.trace;
}

// The prover's results for the current file's functions, asked for once per
// file and round.
const ProofTables& proofs_here(Lower& lw) {
    // The cache is indexed by file and grows when a file is first asked about. An entry is filled
    // even if nothing was proven, so the prover isn't run again for that file.
    if ((int64_t)lw.proof_cache.size() <= lw.file) lw.proof_cache.resize(lw.file + 1);
    if (lw.proof_cache[lw.file]) return *lw.proof_cache[lw.file];
    ProofTables t;
    // Without a prover the tables stay empty. No clause then counts as proven and every check is
    // emitted.
    if (const ContractProver& prove = lw.prover) {
        std::vector<ast::FnDecl> fns;
        for (const auto& [key, decl] : lw.fn_decl)
            if (lw.fn_file.get_or(key, -1) == lw.file) fns.push_back(decl);
        ProvenChecks got = prove(fns);
        for (const auto& k : got.calls) t.calls.add(k);
        for (const auto& k : got.ensures) t.ensures.add(k);
    }
    lw.proof_cache[lw.file] = std::move(t);
    return *lw.proof_cache[lw.file];
}

// The lookup only answers for functions declared in the current file, since the prover was given
// just those. Anything unknown gives false, which keeps the check at run time.
bool proved_call(Lower& lw, const std::string& key, const ast::Pos& call, const ast::Contract& c) {
    const ast::FnDecl* d = lw.fn_decl.find(key);
    if (!proving(lw) || !d || lw.fn_file.get_or(key, -1) != lw.file || lw.inherited.decls.has(key)) return false;
    // The text is the function's name, the call's position and the clause's position joined by
    // "@". It has to match the prover's own keys exactly, as a difference reads as not proven.
    return proofs_here(lw).calls.has(d->name + "@" + ast::pos_text(call) + "@" + ast::pos_text(c.pos));
}

// Works on the function whose contracts enter_contracts set up, through ens_label. The key has no
// call position, because a postcondition is proven for the whole function and not for one return.
bool proved_ensures(Lower& lw, const ast::Contract& c) {
    const ast::FnDecl* d = lw.fn_decl.find(lw.ens_label);
    if (!proving(lw) || !d || lw.fn_file.get_or(lw.ens_label, -1) != lw.file) return false;
    return proofs_here(lw).ensures.has(d->name + "@" + ast::pos_text(c.pos));
}

void note_contracts(Lower& lw, const ast::FnDecl& f, const std::string& key) {
    // Functions without clauses stay out of the table, which lets check_requires leave early for
    // calls to them.
    if (!f.contracts.empty()) lw.contract_fns.set(key, f);
}

// A method of an `impl Trait for T` block inherits the clauses of the
// trait's method of the same name.
void note_inherited(Lower& lw, const ast::FnDecl& f, const ast::Program& prog, const std::string& pfx) {
    if (f.within.kind() != ast::Within::Kind::InImpl || !f.owner) return;
    const auto idx = std::get<ast::Within::InImpl>(f.within.v).index;
    if (idx < 0 || idx >= (int64_t)prog.impls.size()) return;
    const ast::ImplDecl& impl = prog.impls[idx];
    std::string key = decl_key(f, pfx);
    auto search = [&](const ast::Program& p, const std::string& tname, int64_t in_file) {
        for (const auto& t : p.traits) {
            if (t.name != tname) continue;
            for (int64_t m : t.methods) {
                const ast::FnDecl& tf = p.fns[m];
                // A trait method without clauses is passed over, so a hit means that there is
                // something to inherit.
                if (tf.name != plain_method(f.name) || tf.contracts.empty()) continue;
                lw.inherited.labels.set(key, t.name + "." + tf.name);
                lw.inherited.decls.set(key, tf);
                lw.inherited.files.set(key, in_file);
                // Entered even if the method has no clauses of its own, since check_requires
                // starts from this table and would otherwise not get to the inherited ones.
                lw.contract_fns.set(key, f);
                return true;
            }
        }
        return false;
    };
    // The traits of the method's own program come first. Other modules are searched only if their
    // sources were provided.
    if (search(prog, impl.trait_name, lw.file) || !lw.inherited.srcs) return;
    // A trait of another module, written through its alias: its clauses
    // stand in that module's file.
    auto dot = impl.trait_name.rfind('.');
    if (dot == std::string::npos) return;
    // For a trait written geo.Shape the alias geo is resolved to a module, and Shape is then
    // looked up in that module's file. An unknown alias gives an empty name, which the loop
    // rejects.
    std::string module = lw.aliases.get_or(impl.trait_name.substr(0, dot), "");
    const auto& srcs = *lw.inherited.srcs;
    for (size_t j = 0; j < srcs.size(); j++)
        if ((int64_t)j != lw.file && !module.empty() && srcs[j].module == module &&
            search(srcs[j].prog, impl.trait_name.substr(dot + 1), (int64_t)j))
            return;
}

// Turns the name of a called function into that of its unchecked copy while contract code is
// lowered. Runtime functions, "copy." functions and keys without a declaration keep their name, as
// no copy is made of them.
std::string contract_key(Lower& lw, const std::string& key) {
    if (!lw.unchecked) return key;
    if (text::starts_with(key, "rt.") || text::starts_with(key, "copy.") || !lw.fn_decl.has(key)) return key;
    // The set keeps a function from being queued twice, and the list keeps the order for
    // gen_unchecked. The signature is entered right away, so calls to the copy can be lowered
    // before its body exists.
    if (!lw.unchecked_set.has(key)) {
        lw.unchecked_set.add(key);
        lw.unchecked_list.push_back(key);
        lw.sigs.set(key + ".nc", *lw.sigs.find(key));
    }
    return key + ".nc";
}

void gen_unchecked(Lower& lw) {
    // Each round of generators lowers the copies asked for since the last.
    while (lw.unchecked_made < lw.unchecked_list.size()) {
        // Key and declaration are taken as copies: lowering a body can ask for further copies, and
        // the growing list could move the strings a reference points to. The loop reads the size
        // anew each time and so picks those up as well.
        std::string key = lw.unchecked_list[lw.unchecked_made++];
        const ast::FnDecl* found = lw.fn_decl.find(key);
        if (!found) continue;
        ast::FnDecl decl = *found;
        int64_t saved_file = lw.file;
        DeclCtx ctx = enter_decl(lw, lw.fn_file.get_or(key, 0), lw.gen.tsubst);
        size_t mark = lw.problems.size();
        // The flag holds for the whole body, so the functions it calls become ".nc" copies too. If
        // f calls g, lowering f.nc queues g.
        lw.unchecked = true;
        std::string owner = decl.owner ? prefix_name(decl.owner->name, lw.prefix) : "";
        lw.lower_fn_as(decl, key + ".nc", key, owner);
        lw.unchecked = false;
        // The copy's problems are those of the function itself, reported once.
        lw.problems.resize(std::min(lw.problems.size(), mark));
        // Problems and their files are parallel lists, so both are cut back to the same length.
        if (lw.problem_files.size() > lw.problems.size()) lw.problem_files.resize(lw.problems.size());
        leave_decl(lw, ctx);
        lw.file = saved_file;
    }
}

namespace {

// A clause's condition under the given names, in the callee's file.
std::optional<int64_t> req_cond(Lower& lw, const ast::Contract& c, const Scopes& scope, int64_t callee_file,
                                const Binds& binds) {
    // The clause sees only the given names, and enter_decl lets it resolve types and functions as
    // its own file does. Names and context are put back whether or not the condition could be
    // lowered, and nullopt reports that it couldn't.
    Scopes keep = lw.scopes;
    lw.scopes = scope;
    DeclCtx ctx = enter_decl(lw, callee_file, binds);
    auto v = lw.lower_value(c.cond, Ty::Bool());
    std::optional<int64_t> out;
    if (v) out = lw.convert(*v, Ty::Bool(), c.pos);
    leave_decl(lw, ctx);
    lw.scopes = keep;
    return out;
}

// Runs in the failing block that check_branch left and closes it. The head carries the call's
// position, since the caller broke the contract, and the clause's position is added at the end of
// the message.
void req_trap(Lower& lw, const ast::Contract& c, const std::string& key, const std::string& label, bool neither,
              const std::vector<NameKey>& args, const ast::Pos& pos, int64_t callee_file) {
    trap_open(lw, RULE_REQUIRES, pos);
    say(lw, "`" + key + "` requires `" + c.text + "`" + label + ", but it was called with ");
    describe_args(lw, args, pos);
    if (neither) say(lw, ", and neither do its own `requires` lines");
    // The path is written only if the clause stands in another file than the call. Otherwise line
    // and column are enough.
    std::string where = callee_file != lw.file && callee_file < (int64_t)lw.src_paths.size()
                            ? lw.src_paths[callee_file] + ":"
                            : "";
    say(lw, " (contract at " + where + ast::pos_text(c.pos) + ")");
    if (lw.instr.vals)
        trap_close_values(lw, pos, c.text, args);
    else
        trap_close(lw, pos);
}

// The values a detailed `ensures` report lists: self when the clause
// names it or one of its fields, the `old(..)` snapshots under their source
// text, the parameters the clause names, and the result.
std::pair<std::vector<std::string>, std::vector<NameKey>> ens_values(Lower& lw, const ast::Contract& c) {
    std::vector<std::string> labels;
    std::vector<NameKey> keys;
    auto add = [&](const std::string& label, const NameKey& nk) {
        // A parameter without a variable has an empty key and can't be read, so it is left out of
        // the list.
        if (nk.key.empty()) return;
        labels.push_back(label);
        keys.push_back(nk);
    };
    size_t first = 0;
    if (!lw.ens_vars.empty() && lw.ens_vars[0].name == "self") {
        first = 1;
        // Clauses may name a field without self, so self is listed when any field name of its type
        // occurs in the clause's text.
        bool named = word_in(c.text, "self");
        for (const auto& slot : lw.structs.get_or(lw.self_ty, {}))
            named = named || word_in(c.text, slot.first);
        if (named) add("self", lw.ens_vars[0]);
    }
    auto snippets = old_texts(c.text);
    // The snapshots stand behind the parameters in ens_vars and are matched by name. Their source
    // text from old_texts serves as label only if it found as many as the clause has, because
    // otherwise the texts and snapshots could be paired wrongly.
    for (size_t j = 0; j < c.olds.size(); j++)
        for (size_t k = lw.ens_nargs; k < lw.ens_vars.size(); k++)
            if (lw.ens_vars[k].name == c.olds[j].name)
                add(snippets.size() == c.olds.size() ? snippets[j] : c.olds[j].name, lw.ens_vars[k]);
    for (size_t k = first; k < lw.ens_nargs; k++)
        if (word_in(c.text, lw.ens_vars[k].name)) add(lw.ens_vars[k].name, lw.ens_vars[k]);
    // The name result exists only for a function that returns a value, since check_ensures
    // declares it just then.
    if (word_in(c.text, "result") && !lw.scopes.empty())
        if (const std::string* r = lw.scopes[0].find("result")) add("result", NameKey{"result", *r});
    return {labels, keys};
}

std::vector<ast::Contract> clauses_of(const ast::FnDecl& f, bool ensures) {
    std::vector<ast::Contract> out;
    for (const auto& c : f.contracts)
        if (c.is_ensures == ensures) out.push_back(c);
    return out;
}

}  // namespace

// Emits the tests in the caller, at the call, with the argument values already lowered, so no
// argument is evaluated again. On return lw.cur is the block where the clauses held, and the call
// itself belongs there.
void check_requires(Lower& lw, const std::string& key, const Ids& args_v, const ast::Pos& pos) {
    // With unchecked set this returns at once, which keeps a call inside a clause from being
    // tested in turn.
    if (lw.unchecked || lw.in_rt || nocontracts(lw)) return;
    // A true result means the call has been dealt with there, and nothing below runs.
    if (any_requires(lw, key, args_v, pos)) return;
    // A generic's instance carries the clauses of its declaration.
    std::string decl_key_ = key;
    Binds binds = lw.gen.tsubst;
    if (const auto* inst = lw.gen.inst_of.find(key)) {
        // Clauses are stored under the declaration's key, so an instance is traced back to it. The
        // instance's type bindings come along, because the conditions must be lowered with its
        // concrete types.
        decl_key_ = inst->first;
        binds = inst->second;
    }
    const ast::FnDecl* found = lw.contract_fns.find(decl_key_);
    const Sig* sig = lw.sigs.find(key);
    if (!found || !sig) return;
    ast::FnDecl f = *found;
    // proved_call is false for a key with inherited clauses, so the own clauses are not thinned
    // out there. The test of either side below depends on that: dropping a proven clause would
    // make it look as if there were none.
    std::vector<ast::Contract> own;
    for (const auto& c : clauses_of(f, false))
        if (!proved_call(lw, key, pos, c)) own.push_back(c);
    std::optional<ast::FnDecl> t;
    std::vector<ast::Contract> theirs;
    if (const auto* td = lw.inherited.decls.find(decl_key_)) {
        t = *td;
        theirs = clauses_of(*td, false);
    }
    if (own.empty() && theirs.empty()) return;
    int64_t callee_file = lw.fn_file.get_or(decl_key_, lw.file);
    if (const auto* gf = lw.gen.fns.find(decl_key_)) callee_file = gf->file;
    Scopes saved = lw.scopes;
    std::string saved_self = lw.self_ty;
    lw.scopes.assign(1, {});
    lw.self_ty = "";
    std::vector<NameKey> args;
    size_t k = 0;
    Sig s = *sig;
    // Binds one declaration's parameter names to the argument values, by position. It runs for the
    // method and again for the trait's declaration, whose names may differ. k is 1 if the first
    // value is self, and it must be set before the first call.
    auto bind_params = [&](const ast::FnDecl& d) {
        lw.scopes.assign(1, {});
        if (d.receiver && k == 1) lw.declare("self", s.params[0], args_v[0]);
        for (size_t i = 0; i < d.params.size() && k + i < args_v.size(); i++) {
            const Ty& pt = s.params[k + i];
            // A parameter passed in a cell is loaded first, so the clause and the report work with
            // the value and its type and not with the cell.
            Ty vt = cell_ty(pt) ? *cell_ty(pt) : pt;
            int64_t v = cell_ty(pt) ? load(lw, args_v[k + i], 0, vt) : args_v[k + i];
            lw.declare(d.params[i].name, vt, v);
        }
    };
    if (f.owner && f.receiver && !args_v.empty()) {
        const Ty& st = s.params[0];
        lw.self_ty = st.tag == TyTag::Struct ? st.n : "";
        k = 1;
    }
    bind_params(f);
    if (k == 1) args.push_back(NameKey{"self", *lw.lookup("self")});
    for (const auto& p : f.params)
        if (auto pk = lw.lookup(p.name)) args.push_back(NameKey{p.name, *pk});
    // Two sets of names are kept: the method's own clauses and every report use the first, the
    // trait's clauses the second. Without inherited clauses they are the same.
    Scopes own_scope = lw.scopes;
    Scopes their_scope = own_scope;
    if (t) {
        bind_params(*t);
        their_scope = lw.scopes;
    }
    std::string label = " (inherited from `" + lw.inherited.labels.get_or(decl_key_, decl_key_) + "`)";
    int64_t their_file = lw.inherited.files.get_or(decl_key_, callee_file);
    // Set before any condition is lowered, so that the calls inside the clauses go to ".nc"
    // copies.
    lw.unchecked = true;
    // Describing the arguments reads them as variables of the call's scope.
    auto report = [&](const ast::Contract& c, const std::string& lbl, bool neither, int64_t cf) {
        Scopes keep = lw.scopes;
        lw.scopes = own_scope;
        req_trap(lw, c, key, lbl, neither, args, pos, cf);
        lw.scopes = keep;
    };
    // If the trait requires n > 0 and the method n >= 0, a call with 0 fails the trait's clause,
    // passes the method's and goes on. A call with -1 fails both and traps.
    if (!theirs.empty() && !own.empty()) {
        // An implementation may weaken its trait's precondition: the call is
        // fine when either side's clauses hold.
        int64_t done_b = lw.new_block();
        for (const auto& c : theirs) {
            auto v = req_cond(lw, c, their_scope, their_file, binds);
            if (!v) break;
            int64_t pass = lw.new_block();
            int64_t fail = lw.new_block();
            lw.branch(*v, pass, {}, fail, {});
            lw.seal(pass);
            lw.seal(fail);
            lw.cur = fail;
            // Once a trait clause fails, all of the method's own clauses must hold. The first that
            // doesn't traps, and the report names the trait's clause and adds that the own lines
            // fail too.
            for (const auto& oc : own) {
                auto w = req_cond(lw, oc, own_scope, callee_file, binds);
                if (!w) break;
                int64_t ok = check_branch(lw, *w);
                report(c, label, true, their_file);
                lw.cur = ok;
            }
            // Reached when the own clauses held: the remaining trait clauses are skipped. The next
            // trait clause is lowered in the pass block.
            lw.jump(done_b, {});
            lw.cur = pass;
        }
        lw.jump(done_b, {});
        // Sealed only here, since each trait clause adds a jump to this block and the path on
        // which all of them hold adds the last one.
        lw.seal(done_b);
        lw.cur = done_b;
    } else {
        for (const auto& c : theirs) {
            auto v = req_cond(lw, c, their_scope, their_file, binds);
            if (!v) break;
            // The verdict is passed to tracing ahead of the branch, so it covers a clause that
            // holds as well as one that fails.
            trace_contract(lw, key, "requires", c, *v);
            int64_t ok = check_branch(lw, *v);
            report(c, label, false, their_file);
            lw.cur = ok;
        }
        for (const auto& c : own) {
            auto v = req_cond(lw, c, own_scope, callee_file, binds);
            if (!v) break;
            trace_contract(lw, key, "requires", c, *v);
            int64_t ok = check_branch(lw, *v);
            report(c, "", false, callee_file);
            lw.cur = ok;
        }
    }
    lw.unchecked = false;
    lw.scopes = saved;
    lw.self_ty = saved_self;
}

// ---- Postconditions ----

// The names an inherited clause reads: the trait's names for self and the
// parameters, bound to this method's variables, and with the snapshots the
// `old(..)` values made.
static OrderedMap<std::string, std::string> inherited_names(Lower& lw, bool with_olds) {
    // Matching goes by position: if the trait calls a parameter k and the method calls it scale, k
    // is bound to the variable of scale. A leading self in ens_vars is skipped so that the
    // parameters line up.
    OrderedMap<std::string, std::string> m;
    size_t skip = !lw.ens_vars.empty() && lw.ens_vars[0].name == "self" ? 1 : 0;
    if (lw.inherited.cur->receiver && skip == 1) m.set("self", lw.ens_vars[0].key);
    for (size_t i = 0; i < lw.inherited.cur->params.size() && skip + i < lw.ens_nargs; i++)
        m.set(lw.inherited.cur->params[i].name, lw.ens_vars[skip + i].key);
    if (with_olds)
        for (size_t k = lw.ens_nargs; k < lw.ens_vars.size(); k++)
            if (!lw.ens_vars[k].key.empty()) m.set(lw.ens_vars[k].name, lw.ens_vars[k].key);
    return m;
}

void enter_contracts(Lower& lw, const ast::FnDecl& f) {
    // The state is cleared before the early return, so a function without checks can't pick up
    // clauses or snapshots from the one lowered before it.
    lw.ens.clear();
    lw.ens_vars.clear();
    lw.ens_nargs = 0;
    lw.inv_key.clear();
    lw.old_drops.clear();
    lw.inherited.cur.reset();
    lw.inherited.count = 0;
    lw.ens_label = lw.fn_name;
    if (lw.in_rt || lw.unchecked || nocontracts(lw)) return;
    // Only a method with a mutable receiver can leave its struct changed, so only such a method
    // has the invariants tested again on return.
    if (f.receiver && f.receiver->mutable_ && !lw.self_ty.empty() && lw.invariants.has(lw.self_ty)) lw.inv_key = lw.self_ty;
    std::string key = lw.fn_name;
    if (const auto* inst = lw.gen.inst_of.find(key)) key = inst->first;
    if (const auto* td = lw.inherited.decls.find(key)) {
        lw.inherited.cur = *td;
        lw.inherited.label = " (inherited from `" + lw.inherited.labels.get_or(key, key) + "`)";
        lw.inherited.file = lw.inherited.files.get_or(key, lw.file);
        // The trait's clauses go in first and inherited.count marks where they end. An index below
        // it means that the clause is read with the trait's names and in the trait's file.
        for (const auto& c : clauses_of(*td, true))
            lw.ens.push_back(c);
        lw.inherited.count = lw.ens.size();
    }
    for (const auto& c : clauses_of(f, true))
        lw.ens.push_back(c);
    if (lw.ens.empty() && lw.inv_key.empty()) return;
    if (f.owner && f.receiver)
        if (auto k = lw.lookup("self")) lw.ens_vars.push_back(NameKey{"self", *k});
    // A parameter without a variable still takes its place, with an empty key, because
    // inherited_names counts positions.
    for (const auto& p : f.params)
        lw.ens_vars.push_back(NameKey{p.name, lw.lookup(p.name).value_or("")});
    // From here on ens_vars has a border: self and the parameters lie before ens_nargs, the
    // old(..) snapshots behind it.
    lw.ens_nargs = lw.ens_vars.size();
    lw.unchecked = true;
    for (size_t i = 0; i < lw.ens.size(); i++) {
        const ast::Contract& c = lw.ens[i];
        bool inh = i < lw.inherited.count;
        // An inherited clause's `old(..)` is read with the trait's names for
        // the parameters, in the trait's file.
        Scopes outer = lw.scopes;
        if (inh && !c.olds.empty()) lw.scopes.assign(1, inherited_names(lw, false));
        DeclCtx ctx = enter_decl(lw, inh ? lw.inherited.file : lw.file, lw.gen.tsubst);
        for (const auto& o : c.olds) {
            auto v = lw.lower_value(o.value, std::nullopt);
            if (!v) continue;
            int64_t saved = v->id;
            // A value of another kind than these two needs no copy, and its id is kept as it is.
            if (is_uniq(lw, v->ty)) {
                // Never copied: the snapshot is the value itself, which its
                // owner drops (the caller for a borrowed parameter).
            } else if (is_shared_ty(v->ty)) {
                // A value the body may change: the snapshot is a copy.
                saved = copy_value(lw, *v);
            }
            // The name goes into a scope that is dropped at the end of this round, so the body
            // doesn't see it. The key kept in ens_vars is how check_ensures finds the snapshot
            // again.
            std::string hk = lw.declare(o.name, v->ty, saved);
            lw.ens_vars.push_back(NameKey{o.name, hk});
        }
        leave_decl(lw, ctx);
        lw.scopes = outer;
    }
    lw.unchecked = false;
}

// Called at a return with the value's id, or a negative one if there is none. It emits the clauses
// in order, then the invariants and then the drops of snapshots, and leaves lw.cur in the block
// from which the return goes on.
void check_ensures(Lower& lw, int64_t value, const ast::Pos& pos) {
    // The contract state belongs to the function that enter_contracts last ran for. If the names
    // differ, the code being lowered isn't that function's and has nothing to test.
    if (lw.ens_label != lw.fn_name || lw.unchecked || lw.in_rt) return;
    if (lw.ens.empty() && lw.inv_key.empty() && lw.old_drops.empty()) return;
    Scopes saved = lw.scopes;
    OrderedMap<std::string, std::string> names_in;
    for (const auto& nk : lw.ens_vars)
        if (!nk.key.empty()) names_in.set(nk.name, nk.key);
    // The scopes are replaced, not extended: a local of the body with the same name as a parameter
    // must not capture the name in the clause.
    lw.scopes.assign(1, names_in);
    if (!lw.ret.is_unit() && value >= 0) lw.declare("result", lw.ret, value);
    Scopes own_scope = lw.scopes;
    Scopes their_scope = own_scope;
    if (lw.inherited.cur) {
        OrderedMap<std::string, std::string> m = inherited_names(lw, true);
        if (const std::string* r = own_scope[0].find("result")) m.set("result", *r);
        their_scope.assign(1, m);
    }
    lw.unchecked = true;
    for (size_t i = 0; i < lw.ens.size(); i++) {
        const ast::Contract& c = lw.ens[i];
        bool inh = i < lw.inherited.count;
        // Proofs count only for the method's own clauses. An inherited one is tested at each
        // return.
        if (!inh && proved_ensures(lw, c)) continue;
        lw.scopes = inh ? their_scope : own_scope;
        // An inherited clause is written in the trait's file: its names,
        // its report's head and excerpt belong there.
        DeclCtx ctx = enter_decl(lw, inh ? lw.inherited.file : lw.file, lw.gen.tsubst);
        auto v = lw.lower_value(c.cond, Ty::Bool());
        if (!v) {
            // The context must be left on this way out too, or the rest of the function would be
            // lowered as if it stood in the clause's file.
            leave_decl(lw, ctx);
            break;
        }
        int64_t held = lw.convert(*v, Ty::Bool(), c.pos);
        trace_contract(lw, lw.fn_name, "ensures", c, held);
        int64_t ok = check_branch(lw, held);
        // The head points at the clause, while the place of the return is given in the message.
        trap_open(lw, RULE_ENSURES, c.pos);
        say(lw, "`" + lw.ens_label + "` ensures `" + c.text + "`" + (inh ? lw.inherited.label : "") + ", but it returned");
        if (!lw.ret.is_unit() && value >= 0) {
            say(lw, " ");
            describe(lw, Val{value, lw.ret}, c.pos);
        }
        say(lw, " at " + ast::pos_text(pos) + " with ");
        // Arguments are shown under the method's own names, even if the clause was read with the
        // trait's.
        lw.scopes = own_scope;
        std::vector<NameKey> shown;
        for (size_t k = 0; k < lw.ens_nargs; k++)
            if (!lw.ens_vars[k].key.empty()) shown.push_back(lw.ens_vars[k]);
        describe_args(lw, shown, c.pos);
        if (lw.instr.vals) {
            auto [labels, keys] = ens_values(lw, c);
            trap_close_listed(lw, c.pos, labels, keys);
        } else {
            trap_close(lw, c.pos);
        }
        leave_decl(lw, ctx);
        lw.cur = ok;
    }
    // Must be reset before the invariants, since check_invariants returns at once while the flag
    // is set.
    lw.unchecked = false;
    lw.scopes = own_scope;
    // self is read in the current block, after the body's changes, so the invariants see the
    // object as the caller will.
    if (!lw.inv_key.empty())
        if (auto k = lw.lookup("self")) check_invariants(lw, lw.inv_key, lw.read_var(*k, lw.cur), pos, lw.ens_label, pos);
    // Snapshots are dropped last, because the clauses above still read them. One that is itself
    // the returned value is kept, as dropping it would take it away from the caller.
    for (const auto& [name, t] : lw.old_drops)
        if (auto k = lw.lookup(name)) {
            int64_t snap = lw.read_var(*k, lw.cur);
            if (snap != value) drop_call(lw, snap, t);
        }
    lw.scopes = saved;
}

// ---- Invariants ----

void note_invariants(Lower& lw, const ast::Program& prog) {
    // Entered under the prefixed struct name together with the file, which check_invariants needs
    // to read the clauses later. Generic structs are not entered.
    for (const auto& s : prog.structs)
        if (!s.invariants.empty() && s.generics.empty()) {
            lw.invariants.set(lw.prefix + s.name, s.invariants);
            lw.inv_file.set(lw.prefix + s.name, lw.file);
        }
}

// An empty label means that the object was just built, at the position at. Otherwise label names
// the method that returned at returned_at. A key without recorded invariants emits nothing.
void check_invariants(Lower& lw, const std::string& key, int64_t obj, const ast::Pos& at, const std::string& label,
                             const ast::Pos& returned_at) {
    if (lw.unchecked || lw.in_rt || nocontracts(lw)) return;
    const auto* found = lw.invariants.find(key);
    if (!found) return;
    std::vector<ast::Contract> clauses = *found;
    // The clauses are read as written in the struct's own file: its names,
    // imports and positions.
    DeclCtx ctx = enter_decl(lw, lw.inv_file.get_or(key, lw.file), lw.gen.tsubst);
    Scopes saved = lw.scopes;
    std::string saved_self = lw.self_ty;
    lw.scopes.assign(1, {});
    lw.self_ty = key;
    lw.declare("self", Ty::Struct(key), obj);
    // The clauses name the fields bare.
    const auto slots = lw.structs.get_or(key, {});
    // The fields are loaded once, before the first clause, and all clauses share these values.
    // self stays available beside them for clauses that use the whole object.
    for (size_t k = 0; k < slots.size(); k++)
        lw.declare(slots[k].first, slots[k].second, load(lw, obj, (int64_t)k, slots[k].second));
    // Reports use the name after the last dot: geo.Rect is shown as Rect, and a key without a dot
    // stays whole.
    size_t dot = key.rfind('.');
    std::string short_name = dot == std::string::npos ? key : key.substr(dot + 1);
    lw.unchecked = true;
    for (const auto& c : clauses) {
        auto v = lw.lower_value(c.cond, Ty::Bool());
        if (!v) break;
        int64_t held = lw.convert(*v, Ty::Bool(), c.pos);
        trace_contract(lw, key, "invariant", c, held);
        int64_t ok = check_branch(lw, held);
        if (!label.empty()) {
            trap_open(lw, RULE_INV_METHOD, c.pos);
            say(lw, "`" + short_name + "` invariant `" + c.text + "` was broken by `" + label + "`, which returned at " +
                ast::pos_text(returned_at) + " with self = ");
            describe(lw, Val{obj, Ty::Struct(key)}, c.pos);
            say(lw, " (invariant at " + ast::pos_text(c.pos) + ")");
        } else {
            trap_open(lw, RULE_INV_BUILT, c.pos);
            say(lw, "`" + short_name + "` invariant `" + c.text + "` doesn't hold for ");
            describe(lw, Val{obj, Ty::Struct(key)}, c.pos);
            say(lw, ", built at " + ast::pos_text(at) + " (invariant at " + ast::pos_text(c.pos) + ")");
        }
        trap_close(lw, c.pos);
        // The next clause is lowered where this one held, so the first broken invariant is the one
        // reported.
        lw.cur = ok;
    }
    // Everything changed above is put back, the context last because it was entered first. A
    // clause that couldn't be lowered leaves the loop by break and passes through here as well.
    lw.unchecked = false;
    lw.scopes = saved;
    lw.self_ty = saved_self;
    leave_decl(lw, ctx);
}

}  // namespace zyl::mir
