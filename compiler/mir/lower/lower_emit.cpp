// Instruction emission and SSA construction on the fly: variables never
// become memory; a read in a block that is not sealed yet leaves a pending
// block parameter whose edge arguments sealing adds.
#include "host/text.hpp"
#include "mir/lower/consts.hpp"
#include "mir/lower/control.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

// A value's id is its index in vals and names, which must grow together. An empty name may be
// filled in later by declare.
int64_t Lower::new_value(const Ty& t, const std::string& name) {
    this->vals.push_back(t);
    this->names.push_back(name);
    return (int64_t)this->vals.size() - 1;
}

// Block ids index six parallel vectors, so each must grow by one here. The new block starts open
// and unsealed, and cur doesn't move: the caller switches to it.
int64_t Lower::new_block() {
    this->blocks.emplace_back();
    this->sealed.push_back(false);
    this->closed.push_back(false);
    this->preds.emplace_back();
    this->defs.emplace_back();
    this->incomplete.emplace_back();
    return (int64_t)this->blocks.size() - 1;
}

// Gives lowering an open current block that no edge reaches. It is sealed from the start, so a
// variable not defined in it is read as a parameter that no edge feeds.
int64_t Lower::dead_block() {
    int64_t b = this->new_block();
    this->sealed[b] = true;
    this->cur = b;
    return b;
}

int64_t Lower::emit(const Inst& i, const Ty& t) {
    int64_t d = this->new_value(t, "");
    Inst c = i;
    c.dst = d;
    this->blocks[this->cur].insts.push_back(std::move(c));
    return d;
}

void Lower::emit_void(const Inst& i) { this->blocks[this->cur].insts.push_back(i); }

int64_t Lower::op(const std::string& opc, const Ids& args, const Ty& t) { return this->emit(inst(-1, opc, args), t); }

int64_t Lower::checked(const std::string& opc, const Ids& args, int64_t site, const Ty& t) {
    return this->emit(packed(-1, opc, args, 0, 0.0, "", site), t);
}

// A unit callee yields no value: the -1 returned is not a value id and must not be used as an
// operand.
int64_t Lower::call(const std::string& callee, const Ids& args, const Ty& t) {
    Inst i = packed(-1, "call", args, 0, 0.0, callee, -1);
    if (t.is_unit()) {
        this->emit_void(i);
        return -1;
    }
    return this->emit(i, t);
}

int64_t Lower::call_direct(const std::string& callee, const Ids& args, const Ty& t, const ast::Pos& pos,
                           const std::string& shown) {
    int64_t site = this->add_site(RULE_CALL, "call", shown, pos);
    int64_t word = 0;
    if (!this->in_rt && !text::starts_with(this->fn_name, "init.")) word = (this->file << 44) | (int64_t(pos.line) << 20) | pos.col;
    Inst i = packed(-1, "call", args, word, 0.0, this->in_rt ? callee : ct_call(*this, callee), site);
    if (t.is_unit()) {
        this->emit_void(i);
        never_end(*this, callee);
        return -1;
    }
    return this->emit(i, t);
}

// A call of a program function that carries its source position but no
// trap site.
int64_t Lower::call_at(const std::string& callee, const Ids& args, const Ty& t, const ast::Pos& pos) {
    int64_t word = 0;
    if (!this->in_rt && !text::starts_with(this->fn_name, "init.")) word = (this->file << 44) | (int64_t(pos.line) << 20) | pos.col;
    Inst i = packed(-1, "call", args, word, 0.0, callee, -1);
    if (t.is_unit()) {
        this->emit_void(i);
        return -1;
    }
    return this->emit(i, t);
}

int64_t Lower::konst(int64_t v, const Ty& t) { return this->emit(packed(-1, "const", {}, v, 0.0, "", -1), t); }

int64_t Lower::fkonst(double v) { return this->emit(packed(-1, "fconst", {}, 0, v, "", -1), Ty::Float()); }

int64_t Lower::str_value(const std::string& s) {
    return this->emit(packed(-1, "str", {}, this->str_lit(s), 0.0, "", -1), Ty::Str());
}

// Equal literals share one entry, so the same text gets the same index each time.
int64_t Lower::str_lit(const std::string& s) {
    if (const int64_t* k = this->str_index.find(s)) return *k;
    this->strs.push_back(s);
    this->str_index.set(s, (int64_t)this->strs.size() - 1);
    return (int64_t)this->strs.size() - 1;
}

int64_t Lower::add_site(const std::string& rule, const std::string& kind, const std::string& opname,
                        const ast::Pos& pos) {
    if (this->in_rt) return -1;
    Site s;
    s.rule = rule;
    s.kind = kind;
    s.op = opname;
    s.line = pos.line;
    s.col = pos.col;
    s.func = this->fn_name;
    s.file = this->file;
    s.from = -1;
    this->sites.push_back(std::move(s));
    return (int64_t)this->sites.size() - 1;
}

bool Lower::done() const { return this->closed[this->cur]; }

// The first terminator wins: a block already closed ignores later ones and gains no edges. Each
// target records cur once per edge, so a branch with both arms on one block lists it twice there.
void Lower::finish(const Term& t) {
    if (this->closed[this->cur]) return;
    for (int64_t tgt : t.targets)
        this->preds[tgt].push_back(this->cur);
    this->blocks[this->cur].term = t;
    this->closed[this->cur] = true;
}

void Lower::jump(int64_t target, const Ids& args) { this->finish(jump_to(target, args)); }

void Lower::branch(int64_t c, int64_t yes, const Ids& yes_args, int64_t no, const Ids& no_args) {
    Term t = branch_on(c, yes, no);
    t.args = {yes_args, no_args};
    this->finish(t);
}

// Call this once, when every edge into b exists: an edge added later would lack the arguments for
// these parameters, and a second call would append them again, since incomplete isn't cleared.
void Lower::seal(int64_t b) {
    OrderedMap<std::string, int64_t> pending = this->incomplete[b];
    for (const auto& [key, param] : pending)
        this->add_edge_args(key, param, b);
    this->sealed[b] = true;
}

std::string Lower::declare(const std::string& name, const Ty& t, int64_t v) {
    this->nvars++;
    // The number makes each declaration its own variable, so an inner `x` stored as x#7 shadows an
    // outer x#4 without overwriting its value.
    std::string key = name + "#" + std::to_string(this->nvars);
    this->scopes.back().set(name, key);
    this->var_ty.set(key, t);
    if (v >= 0 && v < (int64_t)this->names.size() && this->names[v].empty()) this->names[v] = name;
    this->write_var(key, this->cur, v);
    return key;
}

std::optional<std::string> Lower::lookup(const std::string& name) const {
    for (size_t k = this->scopes.size(); k-- > 0;)
        if (const std::string* key = this->scopes[k].find(name)) return *key;
    return std::nullopt;
}

void Lower::write_var(const std::string& key, int64_t b, int64_t v) {
    this->defs[b].set(key, v);
    this->var_vals[key].push_back(v);
}

namespace {

std::string source_name(const std::string& key) {
    size_t at = key.rfind('#');
    return at == std::string::npos ? key : key.substr(0, at);
}

}  // namespace

int64_t Lower::read_var(const std::string& key, int64_t b) {
    // Walk back through single predecessors without recursing; every block
    // on the way caches the answer.
    std::vector<int64_t> path;
    int64_t at = b;
    int64_t v = -1;
    while (true) {
        if (const int64_t* d = this->defs[at].find(key)) {
            v = *d;
            break;
        }
        // More predecessors may still come, as at a loop head before its back edge. The parameter
        // stands in for the value until seal supplies the edge arguments.
        if (!this->sealed[at]) {
            v = this->new_value(this->var_ty.get_or(key, Ty::Unknown()), source_name(key));
            this->blocks[at].params.push_back(v);
            this->incomplete[at].set(key, v);
            this->var_vals[key].push_back(v);
            break;
        }
        if (this->preds[at].size() == 1) {
            path.push_back(at);
            at = this->preds[at][0];
            continue;
        }
        v = this->new_value(this->var_ty.get_or(key, Ty::Unknown()), source_name(key));
        this->blocks[at].params.push_back(v);
        // The parameter is recorded before the predecessors are read: in a loop that read can come
        // back to this block, and must find it instead of recursing without end.
        this->write_var(key, at, v);
        this->add_edge_args(key, v, at);
        break;
    }
    if (!this->defs[at].has(key)) this->defs[at].set(key, v);
    for (int64_t p : path)
        this->defs[p].set(key, v);
    return v;
}

// Appends one argument to each edge into b, matching the single parameter added for key. The value
// is the one key has at the end of each predecessor; reading it may create parameters further up.
void Lower::add_edge_args(const std::string& key, int64_t param, int64_t b) {
    (void)param;
    Ids ps = this->preds[b];
    // A block that reaches b over two edges is listed twice; give its edges
    // their argument once per listing, so each edge gets one.
    OrderedMap<int64_t, int64_t> seen;
    for (int64_t p : ps) {
        int64_t w = this->read_var(key, p);
        int64_t nth_edge = seen.get_or(p, 0);
        seen.set(p, nth_edge + 1);
        Term& t = this->blocks[p].term;
        int64_t k = 0;
        for (size_t e = 0; e < t.targets.size(); e++) {
            if (t.targets[e] != b) continue;
            // k counts only the edges that lead to b. With targets {7, 7} and b = 7, the first
            // listing of p fills args[0] and the second args[1].
            if (k++ == nth_edge) t.args[e].push_back(w);
        }
    }
}

void Lower::push_scope() { this->scopes.emplace_back(); }

// Only the lookup by name ends here; the key's entries in var_ty and defs remain.
void Lower::pop_scope() { this->scopes.pop_back(); }

}  // namespace zyl::mir
