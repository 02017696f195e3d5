// Pure-call elimination: which functions write nothing (and whether they
// read, return for certain, give a scalar), then calls of them with equal
// operands shared along the dominator tree and loop-invariant calls moved
// to the loop's preheader.
#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "host/stack.hpp"
#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/calls/effects.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool in_runtime_purecse(const Func& f) { return text::starts_with(f.name, "rt."); }

// Results of these types have no identity of their own, so one call's value can stand in for
// another's.
bool scalar_ty(const Ty& t) {
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Float:
        case TyTag::Bool:
        case TyTag::Char:
        case TyTag::F32:
        case TyTag::Sized: return true;
        default: return false;
    }
}

// Says whether a call may be shared or moved. Being absent from fx means the callee may write, and
// a set `kept` flag means that its result must stay separate.
bool candidate(const Inst& i, const PcEffects& fx, const std::vector<char>* kept) {
    if (i.opcode != Opcode::Call || i.dst < 0) return false;
    if (kept && size_t(i.dst) < kept->size() && (*kept)[i.dst]) return false;
    auto it = fx.find(i.name);
    return it != fx.end() && it->second.scalar;
}

// Runtime text entries that always end, never trap and change nothing:
// they read only their operands, and a text never changes once made. The
// list one gives is fresh, so its call is shared only where every use of
// that list only reads it.
struct TextEntry {
    std::string_view name;
    bool list;
};
constexpr TextEntry TEXT_ENTRIES[] = {
    {"rt.str_len", false},        {"rt.str_byte_len", false},   {"rt.str_contains", false},
    {"rt.str_starts_with", false}, {"rt.str_ends_with", false}, {"rt.str_to_upper", false},
    {"rt.str_to_lower", false},   {"rt.str_trim", false},       {"rt.str_trim_start", false},
    {"rt.str_trim_end", false},   {"rt.str_chars", true},       {"rt.str_lines", true},
    {"rt.str_words", true},
};

bool text_list_entry(std::string_view name) {
    for (const TextEntry& e : TEXT_ENTRIES)
        if (e.list && e.name == name) return true;
    return false;
}

// Runtime list entries that read their list operand at `at` and keep
// nothing of the list itself (they may share its elements, texts or
// characters that never change).
struct ListReader {
    std::string_view name;
    // The operand position that is only read. "rt.list_copy_into" is listed with 1, so a list
    // passed as its operand 0 still counts as kept, while "rt.list_eq" has an entry for each side.
    int64_t at;
};
constexpr ListReader LIST_READERS[] = {
    {"rt.list_copy", 0},     {"rt.list_copy_into", 1}, {"rt.list_slice", 0},     {"rt.list_slice_into", 1},
    {"rt.list_eq", 0},       {"rt.list_eq", 1},        {"rt.list_index_of", 0},  {"rt.list_contains", 0},
    {"rt.list_join_text", 0}, {"rt.list_join", 0},     {"rt.list_join_chars", 0},
    {"rt.list_join_ints", 0}, {"rt.list_find_text", 0},
};

bool reads_list_at(const Inst& i, int64_t k) {
    if (i.opcode != Opcode::Call) return false;
    for (const ListReader& r : LIST_READERS)
        if (r.at == k && r.name == i.name) return true;
    return false;
}

}  // namespace

// Flags, by value id, the calls accepted by `made` whose list may be changed or may escape. An
// empty result means there was no such call. An instruction accepted by `reads_too` is exempt in
// all its operands.
std::vector<char> lists_kept(const Func& f, const std::function<bool(const Inst&)>& made,
                             const std::function<bool(const Inst&)>& reads_too) {
    size_t nv = f.vals.size();
    Ids root(nv, -1);
    bool any = false;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.dst >= 0 && made(i)) {
                root[i.dst] = i.dst;
                any = true;
            }
    if (!any) return {};
    // root names the call a value comes from, and data tells a pointer to the list's elements from
    // the list itself, because the two allow different uses.
    std::vector<char> data(nv, 0);
    // Copies and data pointers may be listed before their source, so this repeats until nothing is
    // added. A value's root is set once, which bounds the rounds.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.dst < 0 || root[i.dst] >= 0 || i.argc() < 1) continue;
                int64_t a = i.arg(0);
                if (a < 0 || root[a] < 0) continue;
                if (i.opcode == Opcode::Copy || (i.opcode == Opcode::Data && !data[a])) {
                    root[i.dst] = root[a];
                    data[i.dst] = i.opcode == Opcode::Data || data[a];
                    grew = true;
                }
            }
    }
    std::vector<char> kept(nv, 0);
    // The flag goes to the originating call, not to the alias, so one bad use of a copy or data
    // pointer settles the matter for the whole list.
    auto keep = [&](int64_t v) {
        if (v >= 0 && size_t(v) < nv && root[v] >= 0) kept[root[v]] = 1;
    };
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t k = 0; k < i.argc() && !(reads_too && reads_too(i)); ++k) {
                int64_t a = i.arg(k);
                if (a < 0 || root[a] < 0) continue;
                // Anything not listed as a read counts as keeping the list. The position matters
                // too: a tracked value used as the index of a load, rather than its base, is kept.
                bool reads = false;
                if (data[a])
                    reads = k == 0 && (i.opcode == Opcode::Ldx || i.opcode == Opcode::Vldx || i.opcode == Opcode::Copy);
                else
                    reads = (k == 0 && (i.opcode == Opcode::Get || i.opcode == Opcode::Len || i.opcode == Opcode::Cap ||
                                        i.opcode == Opcode::Data || i.opcode == Opcode::Copy)) ||
                            reads_list_at(i, k);
                if (!reads) keep(a);
            }
        const Term& t = b.term;
        // A list that reaches a return or a block parameter is no longer followed, so it counts as
        // kept. An absent operand of -1 is ignored by `keep`.
        keep(t.cond);
        keep(t.value);
        for (const Ids& edge : t.args)
            for (int64_t a : edge) keep(a);
    }
    return kept;
}

namespace {

// The lists from text entries that some use may change or keep: their
// calls keep a list of their own. Empty when f makes none.
std::vector<char> text_lists_kept(const Func& f) {
    return lists_kept(f, [](const Inst& i) { return text_list_entry(i.name); });
}

// Drops from `set` every member that calls a non-member (-1: no function
// of the module), until none does. A worklist over the callers, so a chain
// of N calls settles in one pass rather than N.
void close_over_calls(std::vector<char>& set, const std::vector<std::vector<int64_t>>& calls) {
    // Members that call each other stay in as long as none of them calls a non-member, so
    // recursion alone does not remove a function.
    std::vector<std::vector<size_t>> callers(set.size());
    std::vector<size_t> out;
    for (size_t j = 0; j < set.size(); ++j) {
        if (!set[j]) continue;
        bool stays = true;
        for (int64_t c : calls[j]) {
            if (c >= 0) callers[size_t(c)].push_back(j);
            // There is no early exit here: each known callee must record j as a caller, or a
            // callee dropped later would not take j with it.
            stays = stays && c >= 0 && set[size_t(c)];
        }
        if (!stays) out.push_back(j);
    }
    while (!out.empty()) {
        size_t j = out.back();
        out.pop_back();
        // A function is queued once for each callee that drops out, so it may already have been
        // handled.
        if (!set[j]) continue;
        set[j] = false;
        for (size_t caller : callers[j])
            if (set[caller]) out.push_back(caller);
    }
}

// Equal keys mean interchangeable calls. A reading function f with operands 3 and 7 at epoch 2
// gives "f|[3, 7]|2"; one that reads nothing gives "f|[3, 7]" and can match across writes.
std::string call_key(const Inst& i, const Ids& args, const PcEffect& e, int64_t epoch) {
    std::string k = i.name + "|[";
    for (size_t j = 0; j < args.size(); ++j) {
        if (j > 0) k += ", ";
        k += std::to_string(args[j]);
    }
    k += "]";
    if (!e.noread) k += "|" + std::to_string(epoch);
    return k;
}

struct PcWalk {
    const Func* f = nullptr;
    const PcEffects* fx = nullptr;
    const std::vector<char>* kept = nullptr;
    std::vector<Ids> kids;
    Ids preds;
    Ids idom;
    // Maps a call key to the value holding its result, for calls in the current block so far and
    // in its dominators.
    std::map<std::string, int64_t> avail;
    Ids repl;
    std::vector<std::vector<bool>> gone;
    // The epoch at the end of each visited block, or -1 before the visit. An epoch stands for a
    // stretch of execution in which nothing observable by a reading call was written.
    Ids end_epoch;
    int64_t epoch = 0;
    int64_t next_epoch = 1;
    bool changed = false;
};

// Visits block b; gives the keys it added, which leave `avail` once its
// dominator subtree is done.
std::vector<std::string> pc_visit(PcWalk& w, int64_t b) {
    std::vector<std::string> added;
    // With one incoming edge the predecessor is the immediate dominator, so memory is as that
    // block left it. preds counts edges, so two edges from the same branch already give a fresh
    // epoch.
    if (w.preds[b] == 1 && b != 0 && w.end_epoch[w.idom[b]] >= 0) {
        w.epoch = w.end_epoch[w.idom[b]];
    } else {
        // At the entry, a join or a loop head, another path may have written, so reads made
        // earlier cannot be matched.
        w.epoch = w.next_epoch++;
    }
    const std::vector<Inst>& insts = w.f->blocks[b].insts;
    for (size_t at = 0; at < insts.size(); ++at) {
        const Inst& i = insts[at];
        if (candidate(i, *w.fx, w.kept)) {
            Ids args = i.operands();
            // Operands are resolved before the key is built, so if y repeats x, then g(y) matches
            // g(x) in the same walk.
            for (int64_t& a : args) a = resolve(w.repl, a);
            std::string key = call_key(i, args, w.fx->at(i.name), w.epoch);
            auto it = w.avail.find(key);
            // The earlier call dominates this one and has already returned, so sharing needs no
            // proof that the callee ends or cannot trap.
            if (it != w.avail.end()) {
                w.repl[i.dst] = it->second;
                w.gone[b][at] = true;
                w.changed = true;
            } else {
                w.avail[key] = i.dst;
                added.push_back(key);
            }
        } else if (pc_clobbers(i, *w.fx)) {
            w.epoch = w.next_epoch++;
        }
    }
    w.end_epoch[b] = w.epoch;
    return added;
}

// The dominator-tree walk, with its own stack: a long chain of blocks
// must not run the compiler out of stack.
void pc_walk_block(PcWalk& w, int64_t root) {
    struct Frame {
        int64_t b;
        size_t next;
        std::vector<std::string> added;
    };
    std::vector<Frame> stack;
    stack.push_back({root, 0, pc_visit(w, root)});
    while (!stack.empty()) {
        // The push below may move the stack's storage and leave `top` dangling, so the child is
        // read and the position advanced first, and the loop then starts over.
        Frame& top = stack.back();
        if (top.next < w.kids[top.b].size()) {
            int64_t kid = w.kids[top.b][top.next++];
            std::vector<std::string> added = pc_visit(w, kid);
            stack.push_back({kid, 0, std::move(added)});
            continue;
        }
        // Sibling subtrees are not dominated by this block and must not see its results. Only keys
        // this block inserted are erased, so those of its dominators survive.
        for (const std::string& k : top.added) w.avail.erase(k);
        stack.pop_back();
    }
}

}  // namespace

bool pc_checked_op(Opcode op) {
    switch (op) {
        case Opcode::Add:
        case Opcode::Sub:
        case Opcode::Mul:
        case Opcode::Div:
        case Opcode::Rem:
        case Opcode::Neg:
        case Opcode::Shl:
        case Opcode::Shr: return true;
        default: return false;
    }
}

PcFacts pc_facts(const Func& f) {
    PcFacts out;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            if (i.opcode == Opcode::Call) {
                out.calls.push_back(i.name);
            } else if (pc_checked_op(i.opcode)) {
                // An arithmetic instruction counts as trapping only when it carries a site;
                // without one it adds no fact at all.
                if (i.site >= 0) out.traps = true;
            } else if (i.opcode == Opcode::Ftoi || i.opcode == Opcode::Trap || i.opcode == Opcode::Utrap ||
                       i.opcode == Opcode::Bounds) {
                out.traps = true;
            } else if (i.opcode == Opcode::Get || i.opcode == Opcode::Ldx) {
                out.reads = true;
                if (i.site >= 0) out.traps = true;
            } else if (i.opcode == Opcode::Len || i.opcode == Opcode::Cap || i.opcode == Opcode::Data ||
                       i.opcode == Opcode::Load || i.opcode == Opcode::Vldx) {
                out.reads = true;
            } else if (i.opcode == Opcode::Prim) {
                if (!prim_pure(i.prim)) out.writes = true;
            } else if (!is_pure_inst(i)) {
                out.writes = true;
            }
        }
    return out;
}

// In reverse postorder an edge that does not lead forward closes a cycle; `<=` also catches a
// block that branches to itself. Unreachable blocks are not looked at.
bool pc_has_loop(const Func& f) {
    Ids order = rpo(f);
    Ids at(f.blocks.size(), -1);
    for (size_t k = 0; k < order.size(); ++k) at[order[k]] = int64_t(k);
    for (int64_t b : order)
        for (int64_t t : f.blocks[b].term.targets)
            if (at[t] <= at[b]) return true;
    return false;
}

PcEffects pc_effects(const Module& m, size_t threads) {
    // Of functions sharing a name, the first one's facts count; the
    // functions are known by their place among these firsts.
    std::vector<size_t> firsts;
    // The keys are views into the names held by m.funcs, so the module must not change while this
    // map is in use.
    std::unordered_map<std::string_view, int64_t> place;
    for (size_t k = 0; k < m.funcs.size(); ++k)
        if (place.emplace(m.funcs[k].name, int64_t(firsts.size())).second) firsts.push_back(k);
    size_t n = firsts.size();
    std::vector<PcFacts> facts(n);
    std::vector<std::vector<int64_t>> calls(n);
    // Each job writes only its own slots of facts and calls, and place is only read by then.
    stack::run_each(n, threads, [&](size_t j) {
        facts[j] = pc_facts(m.funcs[firsts[j]]);
        for (const std::string& c : facts[j].calls) {
            auto it = place.find(c);
            calls[j].push_back(it == place.end() ? -1 : it->second);
        }
    });
    std::vector<char> ro(n), noread(n);
    for (size_t j = 0; j < n; ++j) ro[j] = !facts[j].writes;
    close_over_calls(ro, calls);
    // This starts from the already closed read-only set, so a function that reads nothing is also
    // one that writes nothing.
    for (size_t j = 0; j < n; ++j) noread[j] = ro[j] && !facts[j].reads;
    close_over_calls(noread, calls);
    // Total: no loop, no trap, and every callee total. Each candidate waits
    // for its distinct callees; the last one to settle hands it on.
    std::vector<size_t> asked;
    for (size_t j = 0; j < n; ++j)
        if (ro[j] && !facts[j].traps) asked.push_back(j);
    // Threads write neighbouring elements here, so the type is char: std::vector<bool> packs
    // elements into shared words, and such writes would race.
    std::vector<char> looping(asked.size());
    stack::run_each(asked.size(), threads, [&](size_t a) { looping[a] = pc_has_loop(m.funcs[firsts[asked[a]]]); });
    std::vector<int64_t> waiting(n, -1);
    std::vector<std::vector<size_t>> callers(n);
    std::vector<size_t> ready;
    for (size_t a = 0; a < asked.size(); ++a) {
        if (looping[a]) continue;
        size_t j = asked[a];
        std::vector<int64_t> callees = calls[j];
        std::sort(callees.begin(), callees.end());
        callees.erase(std::unique(callees.begin(), callees.end()), callees.end());
        // A callee of -1 is counted but has nobody to settle it, so the count stays above zero. A
        // recursive function likewise waits for itself and is not marked total.
        waiting[j] = int64_t(callees.size());
        // A callee outside the module never settles.
        for (int64_t c : callees)
            if (c >= 0) callers[size_t(c)].push_back(j);
        if (callees.empty()) ready.push_back(j);
    }
    std::vector<char> total(n);
    while (!ready.empty()) {
        size_t j = ready.back();
        ready.pop_back();
        total[j] = true;
        for (size_t caller : callers[j])
            if (--waiting[caller] == 0) ready.push_back(caller);
    }
    PcEffects out;
    for (size_t j = 0; j < n; ++j) {
        const Func& f = m.funcs[firsts[j]];
        // Only functions that write nothing get an entry, and pc_clobbers relies on that: a name
        // missing from the map is taken to write.
        if (ro[j]) out[f.name] = PcEffect{true, noread[j] != 0, total[j] != 0, scalar_ty(f.ret)};
    }
    return out;
}

// Says whether i may change memory that a reading call looks at. Trapping does not count, so
// checked arithmetic and bounds checks leave the epoch alone.
bool pc_clobbers(const Inst& i, const PcEffects& fx) {
    if (i.opcode == Opcode::Call) return !fx.count(i.name);
    if (pc_checked_op(i.opcode)) return false;
    switch (i.opcode) {
        case Opcode::Get:
        case Opcode::Ldx:
        case Opcode::Len:
        case Opcode::Cap:
        case Opcode::Bounds:
        case Opcode::Vldx:
        case Opcode::Data:
        case Opcode::Load:
        case Opcode::Ftoi: return false;
        case Opcode::Prim: return !prim_pure(i.prim);
        default: return !is_pure_inst(i);
    }
}

Func pc_cse_calls(const Func& f, const PcEffects& fx, const std::vector<char>* kept) {
    if (f.blocks.empty()) return f;
    size_t n = f.blocks.size();
    Doms dom = dominators(f);
    Ids order = rpo(f);
    PcWalk w;
    w.f = &f;
    w.fx = &fx;
    w.kept = kept;
    w.kids.resize(n);
    w.preds.assign(n, 0);
    w.idom.assign(n, -1);
    // Edges are counted from reachable blocks only, so dead code does not turn a single-entry
    // block into a join.
    for (int64_t b : order)
        for (int64_t t : f.blocks[b].term.targets) w.preds[t] += 1;
    for (int64_t b : order) {
        if (b == 0) continue;
        w.idom[b] = dom.idom_of[b];
        w.kids[w.idom[b]].push_back(b);
    }
    w.repl.resize(f.vals.size());
    for (size_t v = 0; v < w.repl.size(); ++v) w.repl[v] = int64_t(v);
    w.gone.resize(n);
    for (size_t b = 0; b < n; ++b) w.gone[b].assign(f.blocks[b].insts.size(), false);
    w.end_epoch.assign(n, -1);
    pc_walk_block(w, 0);
    if (!w.changed) return f;

    // The walk has only recorded decisions, and `gone` is indexed by positions in f. The copy
    // still has those positions until each block's list is replaced.
    Func g = f;
    for (size_t b = 0; b < n; ++b) {
        Block& blk = g.blocks[b];
        std::vector<Inst> out;
        out.reserve(blk.insts.size());
        for (size_t at = 0; at < blk.insts.size(); ++at) {
            if (w.gone[b][at]) continue;
            Ids args = blk.insts[at].operands();
            // Each remaining use must be redirected, including terminators and edge arguments
            // below, because the instruction that defined the old value is gone.
            for (int64_t& a : args) a = resolve(w.repl, a);
            out.push_back(blk.insts[at].with_args(args));
        }
        blk.insts = std::move(out);
        Term& t = blk.term;
        if (t.cond >= 0) t.cond = resolve(w.repl, t.cond);
        if (t.value >= 0) t.value = resolve(w.repl, t.value);
        for (Ids& edge : t.args)
            for (int64_t& a : edge) a = resolve(w.repl, a);
    }
    return g;
}

Func pc_hoist_calls(const Func& f, const PcEffects& fx, const std::vector<char>* kept) {
    std::vector<LoopInfo> loops = find_loops(f);
    if (loops.empty()) return f;
    Func g = f;
    for (const LoopInfo& lp : loops) {
        if (lp.pre < 0) continue;
        // Definitions are looked up afresh for each loop, since work on an earlier loop may have
        // moved calls.
        std::vector<Def> defs = defs_of(g);
        // Computed once per loop: hoisting takes out only calls that do not clobber, so the answer
        // cannot change while it runs.
        bool clob = false;
        for (int64_t b : lp.blocks)
            for (const Inst& i : g.blocks[b].insts) clob = clob || pc_clobbers(i, fx);
        auto outside = [&](int64_t a) {
            int64_t db = defs[a].block;
            return db < 0 || !lp.member[db];
        };
        // Moving f(a) out can make g(f(a)) invariant, so the blocks are scanned again until a pass
        // moves nothing.
        bool moved = true;
        while (moved) {
            moved = false;
            for (int64_t b : lp.blocks) {
                std::vector<Inst>& insts = g.blocks[b].insts;
                for (size_t at = 0; at < insts.size();) {
                    const Inst& i = insts[at];
                    // The preheader runs the call even when the loop body would not have reached
                    // it, so the callee must be total. If it reads memory, nothing in the loop may
                    // write.
                    bool go = candidate(i, fx, kept) && fx.at(i.name).total && (fx.at(i.name).noread || !clob);
                    if (go)
                        for (int64_t a : i.operands()) go = go && outside(a);
                    if (!go) {
                        ++at;
                        continue;
                    }
                    // Appending keeps hoisted calls in dependency order, since an operand's
                    // definition has moved earlier. `i` refers into insts, so it is copied and its
                    // definition updated before the erase; `at` then already names the next
                    // instruction.
                    std::vector<Inst>& pre = g.blocks[lp.pre].insts;
                    pre.push_back(i);
                    defs[i.dst] = Def{lp.pre, int64_t(pre.size()) - 1};
                    insts.erase(insts.begin() + int64_t(at));
                    moved = true;
                }
            }
        }
    }
    return g;
}

void pure_calls(Module& m, const OptSwitches& sw) {
    PcEffects fx = pc_effects(m, sw.threads);
    bool texts = sw.on("puretext");
    if (texts)
        for (const TextEntry& e : TEXT_ENTRIES) fx[std::string(e.name)] = PcEffect{true, true, true, true};
    bool any = false;
    for (const Func& f : m.funcs) {
        if (in_runtime_purecse(f)) continue;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) any = any || candidate(i, fx, nullptr);
    }
    if (!any) return;
    stack::run_each(m.funcs.size(), sw.threads, [&](size_t k) {
        Func& f = m.funcs[k];
        if (in_runtime_purecse(f)) return;
        std::vector<char> kept;
        if (texts) kept = text_lists_kept(f);
        const std::vector<char>* kp = kept.empty() ? nullptr : &kept;
        // Sharing runs first, so hoisting sees fewer calls. Neither step renumbers values, so the
        // flags computed on the original function still fit the result of the first.
        f = pc_hoist_calls(pc_cse_calls(f, fx, kp), fx, kp);
    });
}

}  // namespace zyl::mir
