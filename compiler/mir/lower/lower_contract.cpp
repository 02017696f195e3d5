// Contracts: `requires` clauses tested at each call site, `ensures` clauses
// at each return with the `old(..)` values saved at entry, and struct
// invariants after construction and after `mut self` methods. Contract code
// is lowered unchecked: its calls go to ".nc" copies without checks, so no
// check ever runs inside another.
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

namespace {

using Scopes = std::vector<OrderedMap<std::string, std::string>>;

}  // namespace

namespace {

// Where an expression's text starts: operator and postfix chains are
// followed to their leftmost operand.
ast::Pos start_pos(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    // Walks down instead of recursing. For `a.b(c) + d` it goes from the Binary to its left side,
    // from that Method to its receiver, and answers with the position of `a`.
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

// Gives the place to name for what a body ends with. An empty body has no last statement, so the
// function's own position stands in; an assignment is named by its target, not its value.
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

// Matches whole comma-separated parts, so "lines,nocontracts" turns contracts off while
// "nocontracts2" does not. With the variable unset, contracts stay on.
bool Lower::nocontracts() const {
    auto v = env::get("ZYL_INSTRUMENT");
    if (!v) return false;
    for (const auto& part : text::split(*v, ","))
        if (part == "nocontracts") return true;
    return false;
}

// ---- Proofs ----

// Proven clauses may be left out unless tracing wants every verdict or
// ZYL_OPT_OFF names "prove".
bool Lower::proving() const {
    // Runtime functions take no part in proofs: they are not put in `fn_decl`, which the prover's
    // input is drawn from.
    if (in_rt || opts.off("prove")) return false;
    auto v = env::get("ZYL_INSTRUMENT");
    if (!v) return true;
    for (const auto& part : text::split(*v, ","))
        if (part == "trace") return false;
    return true;
}

// The prover's results for the current file's functions, asked for once per
// file and round.
const ProofTables& Lower::proofs_here() {
    // The cache is indexed by file number and grows on demand: for file 3 and a cache of 2 entries
    // it becomes 4 long, with the new entries still unasked.
    if ((int64_t)proof_cache.size() <= file) proof_cache.resize(file + 1);
    if (proof_cache[file]) return *proof_cache[file];
    ProofTables t;
    // Without a prover both tables stay empty, so no clause counts as proven and all of them are
    // tested at run time.
    if (const ContractProver& prove = contract_prover()) {
        std::vector<ast::FnDecl> fns;
        // Functions of other files are left out, which is why the lookups below first make sure
        // that the function belongs to `file`.
        for (const auto& [key, decl] : fn_decl)
            if (fn_file.get_or(key, -1) == file) fns.push_back(decl);
        ProvenChecks got = prove(fns);
        for (const auto& k : got.calls) t.calls.add(k);
        for (const auto& k : got.ensures) t.ensures.add(k);
    }
    // Stored even when nothing was proven; an empty result must also count as an answer, or the
    // prover would be asked again at the next clause.
    proof_cache[file] = std::move(t);
    return *proof_cache[file];
}

// A proof belongs to one clause at one call site, so the lookup key joins the declared name, the
// call's position and the clause's position. It must be spelled exactly as the prover spells it,
// or the clause is simply tested.
bool Lower::proved_call(const std::string& key, const ast::Pos& call, const ast::Contract& c) {
    const ast::FnDecl* d = fn_decl.find(key);
    // A callee with inherited clauses is turned down here. Its own clauses are one half of an
    // either-or test in check_requires, and leaving some out would change what that test accepts.
    if (!proving() || !d || fn_file.get_or(key, -1) != file || inherited.decls.has(key)) return false;
    return proofs_here().calls.has(d->name + "@" + ast::pos_text(call) + "@" + ast::pos_text(c.pos));
}

// Like proved_call, but a postcondition is proven for the whole function, so no call position is
// part of the key. `ens_label` must already be set by enter_contracts.
bool Lower::proved_ensures(const ast::Contract& c) {
    const ast::FnDecl* d = fn_decl.find(ens_label);
    if (!proving() || !d || fn_file.get_or(ens_label, -1) != file) return false;
    return proofs_here().ensures.has(d->name + "@" + ast::pos_text(c.pos));
}

// Functions without clauses are not entered, which lets check_requires leave early on a failed
// lookup.
void Lower::note_contracts(const ast::FnDecl& f, const std::string& key) {
    if (!f.contracts.empty()) contract_fns.set(key, f);
}

// A method of an `impl Trait for T` block inherits the clauses of the
// trait's method of the same name.
void Lower::note_inherited(const ast::FnDecl& f, const ast::Program& prog, const std::string& pfx) {
    if (f.within.kind() != ast::Within::Kind::InImpl || !f.owner) return;
    const auto idx = std::get<ast::Within::InImpl>(f.within.v).index;
    // The index comes from the declaration and is tested against this program's impl list before
    // it is used.
    if (idx < 0 || idx >= (int64_t)prog.impls.size()) return;
    const ast::ImplDecl& impl = prog.impls[idx];
    std::string key = decl_key(f, pfx);
    // Looks for the trait and its method in one program. A trait method of the right name but
    // without clauses doesn't count as a hit, so the search then goes on. On a hit, the clauses,
    // their label and the file they were written in are stored under the implementing method's
    // key.
    auto search = [&](const ast::Program& p, const std::string& tname, int64_t in_file) {
        for (const auto& t : p.traits) {
            if (t.name != tname) continue;
            for (int64_t m : t.methods) {
                const ast::FnDecl& tf = p.fns[m];
                if (tf.name != f.name || tf.contracts.empty()) continue;
                inherited.labels.set(key, t.name + "." + tf.name);
                inherited.decls.set(key, tf);
                inherited.files.set(key, in_file);
                // Entered even when the method has no clauses of its own; otherwise check_requires
                // would find nothing under this key and skip the inherited ones.
                contract_fns.set(key, f);
                return true;
            }
        }
        return false;
    };
    // The trait's plain name in the current file wins. Without a list of the other sources there
    // is nowhere else to look.
    if (search(prog, impl.trait_name, file) || !inherited.srcs) return;
    // A trait of another module, written through its alias: its clauses
    // stand in that module's file.
    auto dot = impl.trait_name.rfind('.');
    if (dot == std::string::npos) return;
    // For a trait written `m.Shape`, `m` is looked up as an alias and `Shape` is searched for in
    // that module. An unknown alias gives an empty module name, which the loop below refuses to
    // match.
    std::string module = aliases.get_or(impl.trait_name.substr(0, dot), "");
    const auto& srcs = *inherited.srcs;
    for (size_t j = 0; j < srcs.size(); j++)
        if ((int64_t)j != file && !module.empty() && srcs[j].module == module &&
            search(srcs[j].prog, impl.trait_name.substr(dot + 1), (int64_t)j))
            return;
}

// Chooses the function a call really goes to. Inside contract code a declared function `f` becomes
// `f.nc`, and its first use queues that copy for gen_unchecked. Runtime functions, copy functions
// and names without a declaration keep their key.
std::string Lower::contract_key(const std::string& key) {
    if (!unchecked) return key;
    if (text::starts_with(key, "rt.") || text::starts_with(key, "copy.") || !fn_decl.has(key)) return key;
    // The set keeps a key from being queued twice; the list keeps the order of first use, which is
    // the order the copies are made in.
    if (!unchecked_set.has(key)) {
        unchecked_set.add(key);
        unchecked_list.push_back(key);
        // The copy's signature is entered at once, since calls to it are lowered before its body
        // exists.
        sigs.set(key + ".nc", *sigs.find(key));
    }
    return key + ".nc";
}

void Lower::gen_unchecked() {
    // Each round of generators lowers the copies asked for since the last.
    while (unchecked_made < unchecked_list.size()) {
        // The key is taken by value because lowering the body can ask for further copies and grow
        // the list. The counter stays across calls, so a later round picks up where this one
        // stopped.
        std::string key = unchecked_list[unchecked_made++];
        const ast::FnDecl* found = fn_decl.find(key);
        if (!found) continue;
        ast::FnDecl decl = *found;
        int64_t saved_file = file;
        DeclCtx ctx = enter_decl(fn_file.get_or(key, 0), gen.tsubst);
        size_t mark = problems.size();
        // With this set, calls in the body are sent to ".nc" copies as well and no checks are
        // emitted. A recursive `f` therefore gives an `f.nc` that calls itself, and the queue
        // comes to an end because each key enters it once.
        unchecked = true;
        std::string owner = decl.owner ? prefix_name(decl.owner->name, prefix) : "";
        lower_fn_as(decl, key + ".nc", key, owner);
        unchecked = false;
        // The copy's problems are those of the function itself, reported once.
        problems.resize(std::min(problems.size(), mark));
        if (problem_files.size() > problems.size()) problem_files.resize(problems.size());
        leave_decl(ctx);
        file = saved_file;
    }
}

namespace {

// A clause's condition under the given names, in the callee's file.
std::optional<int64_t> req_cond(Lower& lw, const ast::Contract& c, const Scopes& scope, int64_t callee_file,
                                const Binds& binds) {
    // The whole scope stack is replaced, not extended, so a local of the caller with the same name
    // as a parameter can't be picked up by the clause.
    Scopes keep = lw.scopes;
    lw.scopes = scope;
    DeclCtx ctx = lw.enter_decl(callee_file, binds);
    auto v = lw.lower_value(c.cond, Ty::Bool());
    // Stays empty when the condition can't be lowered; callers then stop working through the
    // clauses. The context and scopes are put back in that case too.
    std::optional<int64_t> out;
    if (v) out = lw.convert(*v, Ty::Bool(), c.pos);
    lw.leave_decl(ctx);
    lw.scopes = keep;
    return out;
}

// Emits the failure path of one `requires` clause; the current block must be the failing side of
// its test. The text is built between opening and closing the trap, and `pos`, the call's
// position, is what the trap is raised at.
void req_trap(Lower& lw, const ast::Contract& c, const std::string& key, const std::string& label, bool neither,
              const std::vector<NameKey>& args, const ast::Pos& pos, int64_t callee_file) {
    lw.trap_open(RULE_REQUIRES, pos);
    lw.say("`" + key + "` requires `" + c.text + "`" + label + ", but it was called with ");
    lw.describe_args(args, pos);
    if (neither) lw.say(", and neither do its own `requires` lines");
    // The path is added when the contract stands in another file than the call, as a bare position
    // would be read as one in the caller's file.
    std::string where = callee_file != lw.file && callee_file < (int64_t)lw.src_paths.size()
                            ? lw.src_paths[callee_file] + ":"
                            : "";
    lw.say(" (contract at " + where + ast::pos_text(c.pos) + ")");
    if (lw.instr.vals)
        lw.trap_close_values(pos, c.text, args);
    else
        lw.trap_close(pos);
}

// The values a detailed `ensures` report lists: self when the clause
// names it or one of its fields, the `old(..)` snapshots under their source
// text, the parameters the clause names, and the result.
std::pair<std::vector<std::string>, std::vector<NameKey>> ens_values(Lower& lw, const ast::Contract& c) {
    std::vector<std::string> labels;
    std::vector<NameKey> keys;
    auto add = [&](const std::string& label, const NameKey& nk) {
        // An empty key marks a name without a variable. Skipping it for both vectors keeps each
        // label beside its key.
        if (nk.key.empty()) return;
        labels.push_back(label);
        keys.push_back(nk);
    };
    size_t first = 0;
    // `ens_vars` holds self first if there is one, then the parameters up to `ens_nargs`, then the
    // snapshots. With self and two parameters, `ens_nargs` is 3 and snapshots start at index 3.
    if (!lw.ens_vars.empty() && lw.ens_vars[0].name == "self") {
        first = 1;
        bool named = word_in(c.text, "self");
        // Clauses may name a field without `self.`, so a clause that mentions just a field still
        // gets self listed.
        for (const auto& slot : lw.structs.get_or(lw.self_ty, {}))
            named = named || word_in(c.text, slot.first);
        if (named) add("self", lw.ens_vars[0]);
    }
    auto snippets = old_texts(c.text);
    // The source texts are paired with the snapshots by position, which works only if both counts
    // agree; otherwise the snapshot's internal name is shown.
    for (size_t j = 0; j < c.olds.size(); j++)
        for (size_t k = lw.ens_nargs; k < lw.ens_vars.size(); k++)
            if (lw.ens_vars[k].name == c.olds[j].name)
                add(snippets.size() == c.olds.size() ? snippets[j] : c.olds[j].name, lw.ens_vars[k]);
    for (size_t k = first; k < lw.ens_nargs; k++)
        if (word_in(c.text, lw.ens_vars[k].name)) add(lw.ens_vars[k].name, lw.ens_vars[k]);
    if (word_in(c.text, "result") && !lw.scopes.empty())
        if (const std::string* r = lw.scopes[0].find("result")) add("result", NameKey{"result", *r});
    return {labels, keys};
}

// Keeps the order in which the clauses were written, which decides the one reported when several
// fail. The result is a copy.
std::vector<ast::Contract> clauses_of(const ast::FnDecl& f, bool ensures) {
    std::vector<ast::Contract> out;
    for (const auto& c : f.contracts)
        if (c.is_ensures == ensures) out.push_back(c);
    return out;
}

}  // namespace

void Lower::check_requires(const std::string& key, const Ids& args_v, const ast::Pos& pos) {
    // Besides avoiding checks within checks, this makes sure that `unchecked` is false from here
    // on, so setting it back to false at the end restores the state on entry.
    if (unchecked || in_rt || nocontracts()) return;
    if (any_requires(key, args_v, pos)) return;
    // A generic's instance carries the clauses of its declaration.
    std::string decl_key_ = key;
    // An instance of a generic has its own key and signature, but its clauses, names and file are
    // found under the declaration's key. The instance's type bindings are used when its conditions
    // are lowered.
    Binds binds = gen.tsubst;
    if (const auto* inst = gen.inst_of.find(key)) {
        decl_key_ = inst->first;
        binds = inst->second;
    }
    const ast::FnDecl* found = contract_fns.find(decl_key_);
    const Sig* sig = sigs.find(key);
    if (!found || !sig) return;
    ast::FnDecl f = *found;
    std::vector<ast::Contract> own;
    for (const auto& c : clauses_of(f, false))
        if (!proved_call(key, pos, c)) own.push_back(c);
    std::optional<ast::FnDecl> t;
    std::vector<ast::Contract> theirs;
    if (const auto* td = inherited.decls.find(decl_key_)) {
        t = *td;
        theirs = clauses_of(*td, false);
    }
    // With all clauses proven, the call gets no extra code at all.
    if (own.empty() && theirs.empty()) return;
    int64_t callee_file = fn_file.get_or(decl_key_, file);
    if (const auto* gf = gen.fns.find(decl_key_)) callee_file = gf->file;
    Scopes saved = scopes;
    std::string saved_self = self_ty;
    scopes.assign(1, {});
    self_ty = "";
    std::vector<NameKey> args;
    size_t k = 0;
    // Copied because contract_key adds signatures to `sigs` while the clauses are lowered, which
    // may move the entry found above.
    Sig s = *sig;
    // Gives the argument values the parameter names of one declaration. `k` is 1 when argument 0
    // is the receiver: with three arguments, parameter 0 then takes argument 1 and parameter 1
    // takes argument 2.
    auto bind_params = [&](const ast::FnDecl& d) {
        scopes.assign(1, {});
        if (d.receiver && k == 1) declare("self", s.params[0], args_v[0]);
        for (size_t i = 0; i < d.params.size() && k + i < args_v.size(); i++) {
            const Ty& pt = s.params[k + i];
            // Some `mut` parameters are passed as a cell. The clause is about the value, so it is
            // loaded from the cell here.
            Ty vt = cell_ty(pt) ? *cell_ty(pt) : pt;
            int64_t v = cell_ty(pt) ? load(args_v[k + i], 0, vt) : args_v[k + i];
            declare(d.params[i].name, vt, v);
        }
    };
    if (f.owner && f.receiver && !args_v.empty()) {
        const Ty& st = s.params[0];
        self_ty = st.tag == TyTag::Struct ? st.n : "";
        k = 1;
    }
    bind_params(f);
    if (k == 1) args.push_back(NameKey{"self", *lookup("self")});
    for (const auto& p : f.params)
        if (auto pk = lookup(p.name)) args.push_back(NameKey{p.name, *pk});
    Scopes own_scope = scopes;
    // A trait may name its parameters differently from the implementation, so the same values are
    // bound a second time under the trait's names.
    Scopes their_scope = own_scope;
    if (t) {
        bind_params(*t);
        their_scope = scopes;
    }
    std::string label = " (inherited from `" + inherited.labels.get_or(decl_key_, decl_key_) + "`)";
    int64_t their_file = inherited.files.get_or(decl_key_, callee_file);
    unchecked = true;
    // Describing the arguments reads them as variables of the call's scope.
    auto report = [&](const ast::Contract& c, const std::string& lbl, bool neither, int64_t cf) {
        Scopes keep = scopes;
        scopes = own_scope;
        req_trap(*this, c, key, lbl, neither, args, pos, cf);
        scopes = keep;
    };
    if (!theirs.empty() && !own.empty()) {
        // An implementation may weaken its trait's precondition: the call is
        // fine when either side's clauses hold.
        int64_t done_b = new_block();
        // With trait clauses A, B and own clauses C, D this accepts (A and B) or (C and D). If A
        // fails, C and D are tested on the spot; if A holds, B is tested next. The own clauses are
        // lowered again for each trait clause, here twice.
        for (const auto& c : theirs) {
            auto v = req_cond(*this, c, their_scope, their_file, binds);
            if (!v) break;
            int64_t pass = new_block();
            int64_t fail = new_block();
            branch(*v, pass, {}, fail, {});
            // Both blocks can be sealed at once, because the branch just made is their sole way
            // in. `done_b` has to wait until the loop has added its last jump.
            seal(pass);
            seal(fail);
            cur = fail;
            for (const auto& oc : own) {
                auto w = req_cond(*this, oc, own_scope, callee_file, binds);
                if (!w) break;
                int64_t ok = check_branch(*w);
                report(c, label, true, their_file);
                cur = ok;
            }
            // Reached when all own clauses held: the call is fine, and the remaining trait clauses
            // are passed over.
            jump(done_b, {});
            cur = pass;
        }
        jump(done_b, {});
        seal(done_b);
        cur = done_b;
    } else {
        // Just one side has clauses here, so each must hold, and the first that fails is reported.
        for (const auto& c : theirs) {
            auto v = req_cond(*this, c, their_scope, their_file, binds);
            if (!v) break;
            int64_t ok = check_branch(*v);
            report(c, label, false, their_file);
            cur = ok;
        }
        for (const auto& c : own) {
            auto v = req_cond(*this, c, own_scope, callee_file, binds);
            if (!v) break;
            int64_t ok = check_branch(*v);
            report(c, "", false, callee_file);
            cur = ok;
        }
    }
    unchecked = false;
    scopes = saved;
    self_ty = saved_self;
}

// ---- Postconditions ----

void Lower::enter_contracts(const ast::FnDecl& f) {
    // Cleared before the early return below, so that a function lowered without checks can't pick
    // up the clauses or snapshots of the one before it.
    ens.clear();
    ens_vars.clear();
    ens_nargs = 0;
    inv_key.clear();
    old_drops.clear();
    inherited.cur.reset();
    inherited.count = 0;
    ens_label = fn_name;
    if (in_rt || unchecked || nocontracts()) return;
    // The invariants are tested again at return just for methods that can change self; with a
    // plain `self` the key stays empty.
    if (f.receiver && f.receiver->mutable_ && !self_ty.empty() && invariants.has(self_ty)) inv_key = self_ty;
    std::string key = fn_name;
    if (const auto* inst = gen.inst_of.find(key)) key = inst->first;
    if (const auto* td = inherited.decls.find(key)) {
        inherited.cur = *td;
        inherited.label = " (inherited from `" + inherited.labels.get_or(key, key) + "`)";
        inherited.file = inherited.files.get_or(key, file);
        for (const auto& c : clauses_of(*td, true)) {
            if (!c.olds.empty()) problem(c.pos, "`old(..)` in an inherited `ensures` isn't in the native subset yet");
            ens.push_back(c);
        }
        // Inherited clauses come first in `ens`, and this count marks the border: with 2 inherited
        // and 1 own clause, indexes 0 and 1 are the trait's and index 2 is the method's.
        inherited.count = ens.size();
    }
    for (const auto& c : clauses_of(f, true))
        ens.push_back(c);
    if (ens.empty() && inv_key.empty()) return;
    if (f.owner && f.receiver)
        if (auto k = lookup("self")) ens_vars.push_back(NameKey{"self", *k});
    // A parameter without a variable is entered with an empty key rather than left out, as
    // check_ensures matches the trait's parameters to these entries by index.
    for (const auto& p : f.params)
        ens_vars.push_back(NameKey{p.name, lookup(p.name).value_or("")});
    ens_nargs = ens_vars.size();
    unchecked = true;
    for (const auto& c : ens)
        for (const auto& o : c.olds) {
            // Lowered at the function's entry, before the body can change what the expression
            // reads.
            auto v = lower_value(o.value, std::nullopt);
            if (!v) continue;
            int64_t saved = v->id;
            if (is_uniq(v->ty)) {
                // Never copied: the snapshot is the value itself, which its
                // owner drops (the caller for a borrowed parameter).
            } else if (v->ty.tag == TyTag::List || v->ty.tag == TyTag::Struct) {
                // Lists and structs can be changed in place by the body, so the snapshot needs a
                // copy of its own; holding on to the same object would show the new contents.
                saved = copy_value(*v);
            } else if (is_shared_ty(v->ty)) {
                unsupported(expr_pos(o.value), "`old(..)` of a `" + v->ty.name() + "`");
            }
            std::string hk = declare(o.name, v->ty, saved);
            ens_vars.push_back(NameKey{o.name, hk});
        }
    unchecked = false;
}

void Lower::check_ensures(int64_t value, const ast::Pos& pos) {
    // The saved state belongs to the function enter_contracts last ran for; a return lowered under
    // another name must not be tested against it.
    if (ens_label != fn_name || unchecked || in_rt) return;
    if (ens.empty() && inv_key.empty() && old_drops.empty()) return;
    Scopes saved = scopes;
    OrderedMap<std::string, std::string> names_in;
    for (const auto& nk : ens_vars)
        if (!nk.key.empty()) names_in.set(nk.name, nk.key);
    // Just the contract's names are visible, so a local of the body that shadows a parameter
    // doesn't change what a clause means.
    scopes.assign(1, names_in);
    if (!ret.is_unit() && value >= 0) declare("result", ret, value);
    Scopes own_scope = scopes;
    Scopes their_scope = own_scope;
    if (inherited.cur) {
        OrderedMap<std::string, std::string> m;
        // For a method with `a` and `b`, `ens_vars` starts self, a, b. Trait parameter 0 then maps
        // to index 1, which is `a`, whatever name the trait gives it.
        size_t skip = !ens_vars.empty() && ens_vars[0].name == "self" ? 1 : 0;
        if (inherited.cur->receiver && skip == 1) m.set("self", ens_vars[0].key);
        for (size_t i = 0; i < inherited.cur->params.size() && skip + i < ens_nargs; i++)
            m.set(inherited.cur->params[i].name, ens_vars[skip + i].key);
        if (const std::string* r = own_scope[0].find("result")) m.set("result", *r);
        their_scope.assign(1, m);
    }
    unchecked = true;
    for (size_t i = 0; i < ens.size(); i++) {
        const ast::Contract& c = ens[i];
        bool inh = i < inherited.count;
        // Proofs are looked up by the function's own name and clause position, so inherited
        // clauses are tested in any case.
        if (!inh && proved_ensures(c)) continue;
        scopes = inh ? their_scope : own_scope;
        // An inherited clause is written in the trait's file: its names,
        // its report's head and excerpt belong there.
        DeclCtx ctx = enter_decl(inh ? inherited.file : file, gen.tsubst);
        auto v = lower_value(c.cond, Ty::Bool());
        if (!v) {
            leave_decl(ctx);
            break;
        }
        int64_t ok = check_branch(convert(*v, Ty::Bool(), c.pos));
        trap_open(RULE_ENSURES, c.pos);
        say("`" + ens_label + "` ensures `" + c.text + "`" + (inh ? inherited.label : "") + ", but it returned");
        if (!ret.is_unit() && value >= 0) {
            say(" ");
            describe(Val{value, ret}, c.pos);
        }
        say(" at " + ast::pos_text(pos) + " with ");
        // The condition may have been lowered under the trait's names, but the report lists the
        // function's own parameters, so its scope is put back first.
        scopes = own_scope;
        std::vector<NameKey> shown;
        // Stops at `ens_nargs`, which leaves the `old(..)` snapshots out of the argument list;
        // they appear in the detailed listing instead.
        for (size_t k = 0; k < ens_nargs; k++)
            if (!ens_vars[k].key.empty()) shown.push_back(ens_vars[k]);
        describe_args(shown, c.pos);
        if (instr.vals) {
            auto [labels, keys] = ens_values(*this, c);
            trap_close_listed(c.pos, labels, keys);
        } else {
            trap_close(c.pos);
        }
        leave_decl(ctx);
        cur = ok;
    }
    // Has to be reset before the invariants are tested, since check_invariants returns at once
    // while it is set.
    unchecked = false;
    scopes = own_scope;
    if (!inv_key.empty())
        if (auto k = lookup("self")) check_invariants(inv_key, read_var(*k, cur), pos, ens_label, pos);
    for (const auto& [name, t] : old_drops)
        if (auto k = lookup(name)) {
            int64_t snap = read_var(*k, cur);
            // When the function returns the snapshot itself, dropping it here would destroy the
            // result.
            if (snap != value) drop_call(snap, t);
        }
    scopes = saved;
}

// ---- Invariants ----

void Lower::note_invariants(const ast::Program& prog) {
    // Generic structs are left out. The file is kept beside the clauses because check_invariants
    // lowers them just within the file that declares them.
    for (const auto& s : prog.structs)
        if (!s.invariants.empty() && s.generics.empty()) {
            invariants.set(prefix + s.name, s.invariants);
            inv_file.set(prefix + s.name, file);
        }
}

void Lower::check_invariants(const std::string& key, int64_t obj, const ast::Pos& at, const std::string& label,
                             const ast::Pos& returned_at) {
    if (unchecked || in_rt || nocontracts()) return;
    const auto* found = invariants.find(key);
    if (!found) return;
    if (inv_file.get_or(key, file) != file) {
        problem(at, "`" + key + "`: invariants of a struct in another module aren't in the native subset yet");
        return;
    }
    std::vector<ast::Contract> clauses = *found;
    Scopes saved = scopes;
    std::string saved_self = self_ty;
    scopes.assign(1, {});
    self_ty = key;
    declare("self", Ty::Struct(key), obj);
    // The clauses name the fields bare.
    const auto slots = structs.get_or(key, {});
    // Binds each field name to its slot, loaded once ahead of all clauses: a struct with `lo` and
    // `hi` reads slots 0 and 1.
    for (size_t k = 0; k < slots.size(); k++)
        declare(slots[k].first, slots[k].second, load(obj, (int64_t)k, slots[k].second));
    // Reports use the name without its module prefix: `geo.Range` is shown as `Range`.
    size_t dot = key.rfind('.');
    std::string short_name = dot == std::string::npos ? key : key.substr(dot + 1);
    unchecked = true;
    for (const auto& c : clauses) {
        auto v = lower_value(c.cond, Ty::Bool());
        if (!v) break;
        int64_t ok = check_branch(convert(*v, Ty::Bool(), c.pos));
        // A label means that a method returned, and the report names it with `returned_at`. An
        // empty label means that the struct was just built, and `at` tells where.
        if (!label.empty()) {
            trap_open(RULE_INV_METHOD, c.pos);
            say("`" + short_name + "` invariant `" + c.text + "` was broken by `" + label + "`, which returned at " +
                ast::pos_text(returned_at) + " with self = ");
            describe(Val{obj, Ty::Struct(key)}, c.pos);
            say(" (invariant at " + ast::pos_text(c.pos) + ")");
        } else {
            trap_open(RULE_INV_BUILT, c.pos);
            say("`" + short_name + "` invariant `" + c.text + "` doesn't hold for ");
            describe(Val{obj, Ty::Struct(key)}, c.pos);
            say(", built at " + ast::pos_text(at) + " (invariant at " + ast::pos_text(c.pos) + ")");
        }
        trap_close(c.pos);
        cur = ok;
    }
    unchecked = false;
    scopes = saved;
    self_ty = saved_self;
}

}  // namespace zyl::mir
