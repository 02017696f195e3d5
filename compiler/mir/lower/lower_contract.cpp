// Contracts: `requires` clauses tested at each call site, `ensures` clauses
// at each return with the `old(..)` values saved at entry, and struct
// invariants after construction and after `mut self` methods. Contract code
// is lowered unchecked: its calls go to ".nc" copies without checks, so no
// check ever runs inside another.
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/lower/generics.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"
#include "mir/lower/traps.hpp"
#include "mir/lower/unique.hpp"

namespace zyl::mir {

namespace {

std::string at_text(const ast::Pos& pos) { return std::to_string(pos.line) + ":" + std::to_string(pos.col); }

using Scopes = std::vector<OrderedMap<std::string, std::string>>;

}  // namespace

namespace {

// Where an expression's text starts: operator and postfix chains are
// followed to their leftmost operand.
ast::Pos start_pos(const ast::Expr& e) {
    using K = ast::Expr::Kind;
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
    if (this->in_rt || this->opts.off("prove")) return false;
    auto v = env::get("ZYL_INSTRUMENT");
    if (!v) return true;
    for (const auto& part : text::split(*v, ","))
        if (part == "trace") return false;
    return true;
}

// The prover's results for the current file's functions, asked for once per
// file and round.
const ProofTables& Lower::proofs_here() {
    if ((int64_t)this->proof_cache.size() <= this->file) this->proof_cache.resize(this->file + 1);
    if (this->proof_cache[this->file]) return *this->proof_cache[this->file];
    ProofTables t;
    if (const ContractProver& prove = contract_prover()) {
        std::vector<ast::FnDecl> fns;
        for (const auto& [key, decl] : this->fn_decl)
            if (this->fn_file.get_or(key, -1) == this->file) fns.push_back(decl);
        ProvenChecks got = prove(fns);
        for (const auto& k : got.calls) t.calls.add(k);
        for (const auto& k : got.ensures) t.ensures.add(k);
    }
    this->proof_cache[this->file] = std::move(t);
    return *this->proof_cache[this->file];
}

bool Lower::proved_call(const std::string& key, const ast::Pos& call, const ast::Contract& c) {
    const ast::FnDecl* d = this->fn_decl.find(key);
    if (!proving() || !d || this->fn_file.get_or(key, -1) != this->file || this->inherited.decls.has(key)) return false;
    return this->proofs_here().calls.has(d->name + "@" + at_text(call) + "@" + at_text(c.pos));
}

bool Lower::proved_ensures(const ast::Contract& c) {
    const ast::FnDecl* d = this->fn_decl.find(this->ens_label);
    if (!proving() || !d || this->fn_file.get_or(this->ens_label, -1) != this->file) return false;
    return this->proofs_here().ensures.has(d->name + "@" + at_text(c.pos));
}

void Lower::note_contracts(const ast::FnDecl& f, const std::string& key) {
    if (!f.contracts.empty()) this->contract_fns.set(key, f);
}

// A method of an `impl Trait for T` block inherits the clauses of the
// trait's method of the same name.
void Lower::note_inherited(const ast::FnDecl& f, const ast::Program& prog, const std::string& pfx) {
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
                if (tf.name != f.name || tf.contracts.empty()) continue;
                this->inherited.labels.set(key, t.name + "." + tf.name);
                this->inherited.decls.set(key, tf);
                this->inherited.files.set(key, in_file);
                this->contract_fns.set(key, f);
                return true;
            }
        }
        return false;
    };
    if (search(prog, impl.trait_name, this->file) || !this->inherited.srcs) return;
    // A trait of another module, written through its alias: its clauses
    // stand in that module's file.
    auto dot = impl.trait_name.rfind('.');
    if (dot == std::string::npos) return;
    std::string module = this->aliases.get_or(impl.trait_name.substr(0, dot), "");
    const auto& srcs = *this->inherited.srcs;
    for (size_t j = 0; j < srcs.size(); j++)
        if ((int64_t)j != this->file && !module.empty() && srcs[j].module == module &&
            search(srcs[j].prog, impl.trait_name.substr(dot + 1), (int64_t)j))
            return;
}

std::string Lower::contract_key(const std::string& key) {
    if (!this->unchecked) return key;
    if (text::starts_with(key, "rt.") || text::starts_with(key, "copy.") || !this->fn_decl.has(key)) return key;
    if (!this->unchecked_set.has(key)) {
        this->unchecked_set.add(key);
        this->unchecked_list.push_back(key);
        this->sigs.set(key + ".nc", *this->sigs.find(key));
    }
    return key + ".nc";
}

void Lower::gen_unchecked() {
    // Each round of generators lowers the copies asked for since the last.
    while (this->unchecked_made < this->unchecked_list.size()) {
        std::string key = this->unchecked_list[this->unchecked_made++];
        const ast::FnDecl* found = this->fn_decl.find(key);
        if (!found) continue;
        ast::FnDecl decl = *found;
        int64_t saved_file = this->file;
        DeclCtx ctx = enter_decl(*this, this->fn_file.get_or(key, 0), this->gen.tsubst);
        size_t mark = this->problems.size();
        this->unchecked = true;
        std::string owner = decl.owner ? prefix_name(decl.owner->name, this->prefix) : "";
        this->lower_fn_as(decl, key + ".nc", key, owner);
        this->unchecked = false;
        // The copy's problems are those of the function itself, reported once.
        this->problems.resize(std::min(this->problems.size(), mark));
        if (this->problem_files.size() > this->problems.size()) this->problem_files.resize(this->problems.size());
        leave_decl(*this, ctx);
        this->file = saved_file;
    }
}

namespace {

// A clause's condition under the given names, in the callee's file.
std::optional<int64_t> req_cond(Lower& lw, const ast::Contract& c, const Scopes& scope, int64_t callee_file,
                                const Binds& binds) {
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

void req_trap(Lower& lw, const ast::Contract& c, const std::string& key, const std::string& label, bool neither,
              const std::vector<NameKey>& args, const ast::Pos& pos, int64_t callee_file) {
    trap_open(lw, RULE_REQUIRES, pos);
    say(lw, "`" + key + "` requires `" + c.text + "`" + label + ", but it was called with ");
    describe_args(lw, args, pos);
    if (neither) say(lw, ", and neither do its own `requires` lines");
    std::string where = callee_file != lw.file && callee_file < (int64_t)lw.src_paths.size()
                            ? lw.src_paths[callee_file] + ":"
                            : "";
    say(lw, " (contract at " + where + at_text(c.pos) + ")");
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
        if (nk.key.empty()) return;
        labels.push_back(label);
        keys.push_back(nk);
    };
    size_t first = 0;
    if (!lw.ens_vars.empty() && lw.ens_vars[0].name == "self") {
        first = 1;
        bool named = word_in(c.text, "self");
        for (const auto& slot : lw.structs.get_or(lw.self_ty, {}))
            named = named || word_in(c.text, slot.first);
        if (named) add("self", lw.ens_vars[0]);
    }
    auto snippets = old_texts(c.text);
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

std::vector<ast::Contract> clauses_of(const ast::FnDecl& f, bool ensures) {
    std::vector<ast::Contract> out;
    for (const auto& c : f.contracts)
        if (c.is_ensures == ensures) out.push_back(c);
    return out;
}

}  // namespace

void Lower::check_requires(const std::string& key, const Ids& args_v, const ast::Pos& pos) {
    if (this->unchecked || this->in_rt || nocontracts()) return;
    if (this->any_requires(key, args_v, pos)) return;
    // A generic's instance carries the clauses of its declaration.
    std::string decl_key_ = key;
    Binds binds = this->gen.tsubst;
    if (const auto* inst = this->gen.inst_of.find(key)) {
        decl_key_ = inst->first;
        binds = inst->second;
    }
    const ast::FnDecl* found = this->contract_fns.find(decl_key_);
    const Sig* sig = this->sigs.find(key);
    if (!found || !sig) return;
    ast::FnDecl f = *found;
    std::vector<ast::Contract> own;
    for (const auto& c : clauses_of(f, false))
        if (!this->proved_call(key, pos, c)) own.push_back(c);
    std::optional<ast::FnDecl> t;
    std::vector<ast::Contract> theirs;
    if (const auto* td = this->inherited.decls.find(decl_key_)) {
        t = *td;
        theirs = clauses_of(*td, false);
    }
    if (own.empty() && theirs.empty()) return;
    int64_t callee_file = this->fn_file.get_or(decl_key_, this->file);
    if (const auto* gf = this->gen.fns.find(decl_key_)) callee_file = gf->file;
    Scopes saved = this->scopes;
    std::string saved_self = this->self_ty;
    this->scopes.assign(1, {});
    this->self_ty = "";
    std::vector<NameKey> args;
    size_t k = 0;
    Sig s = *sig;
    auto bind_params = [&](const ast::FnDecl& d) {
        this->scopes.assign(1, {});
        if (d.receiver && k == 1) this->declare("self", s.params[0], args_v[0]);
        for (size_t i = 0; i < d.params.size() && k + i < args_v.size(); i++) {
            const Ty& pt = s.params[k + i];
            Ty vt = cell_ty(pt) ? *cell_ty(pt) : pt;
            int64_t v = cell_ty(pt) ? this->load(args_v[k + i], 0, vt) : args_v[k + i];
            this->declare(d.params[i].name, vt, v);
        }
    };
    if (f.owner && f.receiver && !args_v.empty()) {
        const Ty& st = s.params[0];
        this->self_ty = st.tag == TyTag::Struct ? st.n : "";
        k = 1;
    }
    bind_params(f);
    if (k == 1) args.push_back(NameKey{"self", *lookup("self")});
    for (const auto& p : f.params)
        if (auto pk = lookup(p.name)) args.push_back(NameKey{p.name, *pk});
    Scopes own_scope = this->scopes;
    Scopes their_scope = own_scope;
    if (t) {
        bind_params(*t);
        their_scope = this->scopes;
    }
    std::string label = " (inherited from `" + this->inherited.labels.get_or(decl_key_, decl_key_) + "`)";
    int64_t their_file = this->inherited.files.get_or(decl_key_, callee_file);
    this->unchecked = true;
    // Describing the arguments reads them as variables of the call's scope.
    auto report = [&](const ast::Contract& c, const std::string& lbl, bool neither, int64_t cf) {
        Scopes keep = this->scopes;
        this->scopes = own_scope;
        req_trap(*this, c, key, lbl, neither, args, pos, cf);
        this->scopes = keep;
    };
    if (!theirs.empty() && !own.empty()) {
        // An implementation may weaken its trait's precondition: the call is
        // fine when either side's clauses hold.
        int64_t done_b = this->new_block();
        for (const auto& c : theirs) {
            auto v = req_cond(*this, c, their_scope, their_file, binds);
            if (!v) break;
            int64_t pass = this->new_block();
            int64_t fail = this->new_block();
            this->branch(*v, pass, {}, fail, {});
            this->seal(pass);
            this->seal(fail);
            this->cur = fail;
            for (const auto& oc : own) {
                auto w = req_cond(*this, oc, own_scope, callee_file, binds);
                if (!w) break;
                int64_t ok = check_branch(*this, *w);
                report(c, label, true, their_file);
                this->cur = ok;
            }
            this->jump(done_b, {});
            this->cur = pass;
        }
        this->jump(done_b, {});
        this->seal(done_b);
        this->cur = done_b;
    } else {
        for (const auto& c : theirs) {
            auto v = req_cond(*this, c, their_scope, their_file, binds);
            if (!v) break;
            int64_t ok = check_branch(*this, *v);
            report(c, label, false, their_file);
            this->cur = ok;
        }
        for (const auto& c : own) {
            auto v = req_cond(*this, c, own_scope, callee_file, binds);
            if (!v) break;
            int64_t ok = check_branch(*this, *v);
            report(c, "", false, callee_file);
            this->cur = ok;
        }
    }
    this->unchecked = false;
    this->scopes = saved;
    this->self_ty = saved_self;
}

// ---- Postconditions ----

void Lower::enter_contracts(const ast::FnDecl& f) {
    this->ens.clear();
    this->ens_vars.clear();
    this->ens_nargs = 0;
    this->inv_key.clear();
    this->old_drops.clear();
    this->inherited.cur.reset();
    this->inherited.count = 0;
    this->ens_label = this->fn_name;
    if (this->in_rt || this->unchecked || nocontracts()) return;
    if (f.receiver && f.receiver->mutable_ && !this->self_ty.empty() && this->invariants.has(this->self_ty)) this->inv_key = this->self_ty;
    std::string key = this->fn_name;
    if (const auto* inst = this->gen.inst_of.find(key)) key = inst->first;
    if (const auto* td = this->inherited.decls.find(key)) {
        this->inherited.cur = *td;
        this->inherited.label = " (inherited from `" + this->inherited.labels.get_or(key, key) + "`)";
        this->inherited.file = this->inherited.files.get_or(key, this->file);
        for (const auto& c : clauses_of(*td, true)) {
            if (!c.olds.empty()) this->problem(c.pos, "`old(..)` in an inherited `ensures` isn't in the native subset yet");
            this->ens.push_back(c);
        }
        this->inherited.count = this->ens.size();
    }
    for (const auto& c : clauses_of(f, true))
        this->ens.push_back(c);
    if (this->ens.empty() && this->inv_key.empty()) return;
    if (f.owner && f.receiver)
        if (auto k = lookup("self")) this->ens_vars.push_back(NameKey{"self", *k});
    for (const auto& p : f.params)
        this->ens_vars.push_back(NameKey{p.name, lookup(p.name).value_or("")});
    this->ens_nargs = this->ens_vars.size();
    this->unchecked = true;
    for (const auto& c : this->ens)
        for (const auto& o : c.olds) {
            auto v = this->lower_value(o.value, std::nullopt);
            if (!v) continue;
            int64_t saved = v->id;
            if (is_uniq(v->ty)) {
                // Never copied: the snapshot is the value itself, which its
                // owner drops (the caller for a borrowed parameter).
            } else if (v->ty.tag == TyTag::List || v->ty.tag == TyTag::Struct) {
                saved = this->copy_value(*v);
            } else if (is_shared_ty(v->ty)) {
                this->unsupported(expr_pos(o.value), "`old(..)` of a `" + v->ty.name() + "`");
            }
            std::string hk = this->declare(o.name, v->ty, saved);
            this->ens_vars.push_back(NameKey{o.name, hk});
        }
    this->unchecked = false;
}

void Lower::check_ensures(int64_t value, const ast::Pos& pos) {
    if (this->ens_label != this->fn_name || this->unchecked || this->in_rt) return;
    if (this->ens.empty() && this->inv_key.empty() && this->old_drops.empty()) return;
    Scopes saved = this->scopes;
    OrderedMap<std::string, std::string> names_in;
    for (const auto& nk : this->ens_vars)
        if (!nk.key.empty()) names_in.set(nk.name, nk.key);
    this->scopes.assign(1, names_in);
    if (!this->ret.is_unit() && value >= 0) this->declare("result", this->ret, value);
    Scopes own_scope = this->scopes;
    Scopes their_scope = own_scope;
    if (this->inherited.cur) {
        OrderedMap<std::string, std::string> m;
        size_t skip = !this->ens_vars.empty() && this->ens_vars[0].name == "self" ? 1 : 0;
        if (this->inherited.cur->receiver && skip == 1) m.set("self", this->ens_vars[0].key);
        for (size_t i = 0; i < this->inherited.cur->params.size() && skip + i < this->ens_nargs; i++)
            m.set(this->inherited.cur->params[i].name, this->ens_vars[skip + i].key);
        if (const std::string* r = own_scope[0].find("result")) m.set("result", *r);
        their_scope.assign(1, m);
    }
    this->unchecked = true;
    for (size_t i = 0; i < this->ens.size(); i++) {
        const ast::Contract& c = this->ens[i];
        bool inh = i < this->inherited.count;
        if (!inh && this->proved_ensures(c)) continue;
        this->scopes = inh ? their_scope : own_scope;
        // An inherited clause is written in the trait's file: its names,
        // its report's head and excerpt belong there.
        DeclCtx ctx = enter_decl(*this, inh ? this->inherited.file : this->file, this->gen.tsubst);
        auto v = this->lower_value(c.cond, Ty::Bool());
        if (!v) {
            leave_decl(*this, ctx);
            break;
        }
        int64_t ok = check_branch(*this, this->convert(*v, Ty::Bool(), c.pos));
        trap_open(*this, RULE_ENSURES, c.pos);
        say(*this, "`" + this->ens_label + "` ensures `" + c.text + "`" + (inh ? this->inherited.label : "") + ", but it returned");
        if (!this->ret.is_unit() && value >= 0) {
            say(*this, " ");
            describe(*this, Val{value, this->ret}, c.pos);
        }
        say(*this, " at " + at_text(pos) + " with ");
        this->scopes = own_scope;
        std::vector<NameKey> shown;
        for (size_t k = 0; k < this->ens_nargs; k++)
            if (!this->ens_vars[k].key.empty()) shown.push_back(this->ens_vars[k]);
        describe_args(*this, shown, c.pos);
        if (this->instr.vals) {
            auto [labels, keys] = ens_values(*this, c);
            trap_close_listed(*this, c.pos, labels, keys);
        } else {
            trap_close(*this, c.pos);
        }
        leave_decl(*this, ctx);
        this->cur = ok;
    }
    this->unchecked = false;
    this->scopes = own_scope;
    if (!this->inv_key.empty())
        if (auto k = lookup("self")) this->check_invariants(this->inv_key, this->read_var(*k, this->cur), pos, this->ens_label, pos);
    for (const auto& [name, t] : this->old_drops)
        if (auto k = lookup(name)) {
            int64_t snap = this->read_var(*k, this->cur);
            if (snap != value) drop_call(*this, snap, t);
        }
    this->scopes = saved;
}

// ---- Invariants ----

void Lower::note_invariants(const ast::Program& prog) {
    for (const auto& s : prog.structs)
        if (!s.invariants.empty() && s.generics.empty()) {
            this->invariants.set(this->prefix + s.name, s.invariants);
            this->inv_file.set(this->prefix + s.name, this->file);
        }
}

void Lower::check_invariants(const std::string& key, int64_t obj, const ast::Pos& at, const std::string& label,
                             const ast::Pos& returned_at) {
    if (this->unchecked || this->in_rt || nocontracts()) return;
    const auto* found = this->invariants.find(key);
    if (!found) return;
    if (this->inv_file.get_or(key, this->file) != this->file) {
        this->problem(at, "`" + key + "`: invariants of a struct in another module aren't in the native subset yet");
        return;
    }
    std::vector<ast::Contract> clauses = *found;
    Scopes saved = this->scopes;
    std::string saved_self = this->self_ty;
    this->scopes.assign(1, {});
    this->self_ty = key;
    this->declare("self", Ty::Struct(key), obj);
    // The clauses name the fields bare.
    const auto slots = this->structs.get_or(key, {});
    for (size_t k = 0; k < slots.size(); k++)
        this->declare(slots[k].first, slots[k].second, this->load(obj, (int64_t)k, slots[k].second));
    size_t dot = key.rfind('.');
    std::string short_name = dot == std::string::npos ? key : key.substr(dot + 1);
    this->unchecked = true;
    for (const auto& c : clauses) {
        auto v = this->lower_value(c.cond, Ty::Bool());
        if (!v) break;
        int64_t ok = check_branch(*this, this->convert(*v, Ty::Bool(), c.pos));
        if (!label.empty()) {
            trap_open(*this, RULE_INV_METHOD, c.pos);
            say(*this, "`" + short_name + "` invariant `" + c.text + "` was broken by `" + label + "`, which returned at " +
                at_text(returned_at) + " with self = ");
            describe(*this, Val{obj, Ty::Struct(key)}, c.pos);
            say(*this, " (invariant at " + at_text(c.pos) + ")");
        } else {
            trap_open(*this, RULE_INV_BUILT, c.pos);
            say(*this, "`" + short_name + "` invariant `" + c.text + "` doesn't hold for ");
            describe(*this, Val{obj, Ty::Struct(key)}, c.pos);
            say(*this, ", built at " + at_text(at) + " (invariant at " + at_text(c.pos) + ")");
        }
        trap_close(*this, c.pos);
        this->cur = ok;
    }
    this->unchecked = false;
    this->scopes = saved;
    this->self_ty = saved_self;
}

}  // namespace zyl::mir
