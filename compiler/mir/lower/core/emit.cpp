// Instruction emission and SSA construction on the fly: variables never
// become memory; a read in a block that is not sealed yet leaves a pending
// block parameter whose edge arguments sealing adds.
#include "host/text.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

// `vals` and `names` run in parallel and the id is the index into both, so they must grow
// together.
int64_t Lower::new_value(const Ty& t, const std::string& name) {
    vals.push_back(t);
    names.push_back(name);
    return (int64_t)vals.size() - 1;
}

// All these tables are indexed by block id and must grow together. The new block starts unsealed
// and open, and `cur` is left alone.
int64_t Lower::new_block() {
    blocks.emplace_back();
    sealed.push_back(false);
    closed.push_back(false);
    preds.emplace_back();
    defs.emplace_back();
    incomplete.emplace_back();
    return (int64_t)blocks.size() - 1;
}

// Sealed without predecessors, which is the state unreached tests for. Code lowered after this
// lands in a block that no edge enters.
int64_t Lower::dead_block() {
    int64_t b = new_block();
    sealed[b] = true;
    cur = b;
    return b;
}

// The destination in `i` is overwritten with the fresh id, so callers pass -1 there.
int64_t Lower::emit(const Inst& i, const Ty& t) {
    int64_t d = new_value(t, "");
    Inst c = i;
    c.dst = d;
    blocks[cur].insts.push_back(std::move(c));
    return d;
}

void Lower::emit_void(const Inst& i) { blocks[cur].insts.push_back(i); }

int64_t Lower::op(Opcode opc, const Ids& args, const Ty& t) { return emit(inst(-1, opc, args), t); }

// `site` is an index into `sites` telling what a trap reports; it is -1 where add_site made none.
int64_t Lower::checked(Opcode opc, const Ids& args, int64_t site, const Ty& t) {
    return emit(packed(-1, opc, args, 0, 0.0, "", site), t);
}

// A unit call yields -1 and no value id, so the result must not be used as an operand without a
// check.
int64_t Lower::call(const std::string& callee, const Ids& args, const Ty& t) {
    Inst i = packed(-1, Opcode::Call, args, 0, 0.0, callee, -1);
    if (t.is_unit()) {
        emit_void(i);
        return -1;
    }
    return emit(i, t);
}

int64_t Lower::call_direct(const std::string& callee, const Ids& args, const Ty& t, const ast::Pos& pos,
                           const std::string& shown) {
    int64_t site = add_site(RULE_CALL, SiteKind::Call, shown, pos);
    int64_t word = 0;
    if (placed_calls(*this)) word = (file << 44) | (int64_t(pos.line) << 20) | pos.col;
    Inst i = packed(-1, Opcode::Call, args, word, 0.0, in_rt ? callee : fork_seq_call(*this, ct_call(*this, callee)), site);
    if (t.is_unit()) {
        emit_void(i);
        never_end(*this, callee);
        return -1;
    }
    return emit(i, t);
}

// A call of a program function that carries its source position but no
// trap site.
int64_t Lower::call_at(const std::string& callee, const Ids& args, const Ty& t, const ast::Pos& pos) {
    int64_t word = 0;
    if (placed_calls(*this)) word = (file << 44) | (int64_t(pos.line) << 20) | pos.col;
    Inst i = packed(-1, Opcode::Call, args, word, 0.0, callee, -1);
    if (t.is_unit()) {
        emit_void(i);
        return -1;
    }
    return emit(i, t);
}

int64_t Lower::konst(int64_t v, const Ty& t) { return emit(packed(-1, Opcode::Const, {}, v, 0.0, "", -1), t); }

int64_t Lower::fkonst(double v) { return emit(packed(-1, Opcode::Fconst, {}, 0, v, "", -1), Ty::Float()); }

int64_t Lower::str_value(const std::string& s) {
    return emit(packed(-1, Opcode::Str, {}, str_lit(s), 0.0, "", -1), Ty::Str());
}

// Equal texts share one entry: from an empty table, "a", "b", "a" give 0, 1, 0.
int64_t Lower::str_lit(const std::string& s) {
    if (const int64_t* k = str_index.find(s)) return *k;
    strs.push_back(s);
    str_index.set(s, (int64_t)strs.size() - 1);
    return (int64_t)strs.size() - 1;
}

// The frame site of the use of constant k of `const_frames`: it stands in
// the function being lowered, or in the constant whose value names it.
static int64_t const_use_site(Lower& lw, size_t k) {
    ConstFrame& cf = lw.const_frames[k];
    // The site is made once per use and kept in the frame, so several traps in one constant share
    // it.
    if (cf.site >= 0) return cf.site;
    Site s;
    s.kind = SiteKind::Frame;
    s.line = cf.use.line;
    s.col = cf.use.col;
    s.file = cf.file;
    s.func = k > 0 ? const_frame_func(lw.const_frames[k - 1].key) : frame_func(lw);
    // The outer uses get their sites first, so `from` points to a lower index. If `f` uses X and
    // the value of X names Y, the site for Y stands in X and leads to the site for X, which stands
    // in `f`.
    s.from = k > 0 ? const_use_site(lw, k - 1) : -1;
    lw.sites.push_back(std::move(s));
    lw.const_frames[k].site = (int64_t)lw.sites.size() - 1;
    return lw.const_frames[k].site;
}

int64_t Lower::add_site(const std::string& rule, SiteKind kind, const std::string& opname,
                        const ast::Pos& pos) {
    if (in_rt) return -1;
    int64_t from = const_frames.empty() ? -1 : const_use_site(*this, const_frames.size() - 1);
    Site s;
    s.rule = rule;
    s.kind = kind;
    s.op = opname;
    s.line = pos.line;
    s.col = pos.col;
    s.func = frame_func(*this);
    s.file = file;
    s.from = from;
    // Inside a constant the trap names the innermost constant as its place, and `from` leads out
    // to the function.
    if (from >= 0) s.func = const_frame_func(const_frames.back().key);
    // Comes last because a lent frame replaces both the function and the `from` set above.
    if (!lent_frames.empty())
        if (int64_t k = lent_site(*this, pos); k >= 0) s.func = lent_frames[k].func, s.from = lent_frames[k].site;
    sites.push_back(std::move(s));
    return (int64_t)sites.size() - 1;
}

bool Lower::done() const { return closed[cur]; }
// Block 0 is exempt: it is entered without an edge.
bool Lower::unreached() const { return cur != 0 && sealed[cur] && preds[cur].empty(); }

void Lower::finish(const Term& t) {
    // The first terminator stands. An arm that already returned can thus be followed by the usual
    // jump to the join, which then adds no edge.
    if (closed[cur]) return;
    // Every return passes the unlocks and group ends of the scopes it leaves.
    if (t.kind == TermKind::Return && !exits.empty()) unwind_exits(*this);
    // One entry per edge, not per block: a branch with both sides to one target lists `cur` twice,
    // and add_edge_args counts on that.
    for (int64_t tgt : t.targets)
        preds[tgt].push_back(cur);
    blocks[cur].term = t;
    closed[cur] = true;
}

void Lower::jump(int64_t target, const Ids& args) { finish(jump_to(target, args)); }

void Lower::branch(int64_t c, int64_t yes, const Ids& yes_args, int64_t no, const Ids& no_args) {
    Term t = branch_on(c, yes, no);
    // `args` runs parallel to the targets, with the `yes` side first.
    t.args = {yes_args, no_args};
    finish(t);
}

// Call this once all edges into b exist; a jump added later gets no arguments for the parameters
// filled here.
void Lower::seal(int64_t b) {
    // A copy, as the reads in add_edge_args can add to `incomplete` during the loop.
    OrderedMap<std::string, int64_t> pending = incomplete[b];
    for (const auto& [key, param] : pending)
        add_edge_args(key, param, b);
    sealed[b] = true;
}

std::string Lower::declare(const std::string& name, const Ty& t, int64_t v) {
    nvars++;
    // The counter keeps shadowed names apart: two `x` become, say, `x#1` and `x#2`, each with its
    // own definitions.
    std::string key = name + "#" + std::to_string(nvars);
    scopes.back().set(name, key);
    var_ty.set(key, t);
    // A value keeps the first name it is given.
    if (v >= 0 && v < (int64_t)names.size() && names[v].empty()) names[v] = name;
    write_var(key, cur, v);
    return key;
}

std::optional<std::string> Lower::lookup(const std::string& name) const {
    for (size_t k = scopes.size(); k-- > 0;)
        if (const std::string* key = scopes[k].find(name)) return *key;
    return std::nullopt;
}

void Lower::write_var(const std::string& key, int64_t b, int64_t v) {
    defs[b].set(key, v);
    var_vals[key].push_back(v);
}

namespace {

std::string source_name(const std::string& key) {
    size_t at = key.rfind('#');
    return at == std::string::npos ? key : key.substr(0, at);
}

}  // namespace

// With blocks 1 -> 2 -> 3 and the definition in 1, a read in 3 collects 3 and 2 in `path` and
// stores the found value in both.
int64_t Lower::read_var(const std::string& key, int64_t b) {
    // Walk back through single predecessors without recursing; every block
    // on the way caches the answer.
    std::vector<int64_t> path;
    int64_t at = b;
    int64_t v = -1;
    while (true) {
        if (const int64_t* d = defs[at].find(key)) {
            v = *d;
            break;
        }
        if (!sealed[at]) {
            v = new_value(var_ty.get_or(key, Ty::Unknown()), source_name(key));
            blocks[at].params.push_back(v);
            incomplete[at].set(key, v);
            var_vals[key].push_back(v);
            break;
        }
        if (preds[at].size() == 1) {
            path.push_back(at);
            at = preds[at][0];
            continue;
        }
        v = new_value(var_ty.get_or(key, Ty::Unknown()), source_name(key));
        blocks[at].params.push_back(v);
        // The parameter is recorded before the predecessors are read: around a loop the search
        // comes back to this block and must find it, or it would not end.
        write_var(key, at, v);
        add_edge_args(key, v, at);
        break;
    }
    if (!defs[at].has(key)) defs[at].set(key, v);
    for (int64_t p : path)
        defs[p].set(key, v);
    return v;
}

void Lower::add_edge_args(const std::string& key, int64_t param, int64_t b) {
    (void)param;
    Ids ps = preds[b];
    // A block that reaches b over two edges is listed twice; give its edges
    // their argument once per listing, so each edge gets one.
    OrderedMap<int64_t, int64_t> seen;
    // If both targets of p are b, p is listed twice: the first pass fills edge 0, the second edge
    // 1.
    for (int64_t p : ps) {
        int64_t w = read_var(key, p);
        int64_t nth_edge = seen.get_or(p, 0);
        seen.set(p, nth_edge + 1);
        Term& t = blocks[p].term;
        int64_t k = 0;
        for (size_t e = 0; e < t.targets.size(); e++) {
            if (t.targets[e] != b) continue;
            if (k++ == nth_edge) t.args[e].push_back(w);
        }
    }
}

void Lower::push_scope() { scopes.emplace_back(); }

void Lower::pop_scope() { scopes.pop_back(); }

}  // namespace zyl::mir
