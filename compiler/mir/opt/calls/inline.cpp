// Inlining: one call replaced by a copy of its callee, the searches that
// pick the calls (leaves, allocating functions, struct-taking functions
// given fresh records, wide candidates in loops) and self-unrolling.
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "host/stack.hpp"
#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

int64_t count(const auto& xs) { return static_cast<int64_t>(xs.size()); }

bool in_runtime_inline(const std::string& name) { return text::starts_with(name, "rt."); }

bool targets_entry_inline(const Term& t) {
    for (int64_t x : t.targets)
        if (x == 0) return true;
    return false;
}

// Primitives tied to the frame or thread they run in.
bool machine_prim(Prim p) {
    return p == Prim::Syscall || p == Prim::Clone || p == Prim::Sp || p == Prim::FramePtr || p == Prim::Restart ||
           p == Prim::GcRegs || p == Prim::CodeTab || p == Prim::CtxSave || p == Prim::CtxJump;
}

Inst copy_of(int64_t dst, int64_t v) { return packed(dst, Opcode::Copy, {v}, 0, 0.0, "", -1); }

// The blocks of f that belong to some loop.
std::vector<bool> loop_blocks(const Func& f) {
    std::vector<bool> warm(f.blocks.size(), false);
    for (const LoopInfo& lp : find_loops(f))
        for (size_t b = 0; b < lp.member.size() && b < warm.size(); ++b)
            if (lp.member[b]) warm[b] = true;
    return warm;
}

// Whether an opcode that wants words takes v, or a copy of it, directly.
bool word_arithmetic(const Func& f, int64_t v) {
    std::vector<bool> is = names_of(f, v);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (op_info(i.opcode).operands == Want::Int)
                for (int64_t a : i.operands())
                    if (a >= 0 && size_t(a) < is.size() && is[size_t(a)]) return true;
    return false;
}

}  // namespace

void inline_call(Func& g, int64_t b, int64_t at, const Func& callee, std::vector<Site>& sites) {
    int64_t nv = count(g.vals), nb = count(g.blocks);
    int64_t cont = nb + count(callee.blocks);
    g.vals.insert(g.vals.end(), callee.vals.begin(), callee.vals.end());
    g.names.insert(g.names.end(), callee.names.begin(), callee.names.end());
    Inst call = g.blocks[b].insts[at];

    int64_t frame = -1;
    if (call.imm != 0) {
        Site s;
        s.rule = "";
        s.kind = SiteKind::Call;
        s.op = "";
        s.line = pos_line(call.imm);
        s.col = pos_col(call.imm);
        s.file = pos_file(call.imm);
        s.func = g.name;
        s.from = -1;
        if (call.site >= 0 && call.site < count(sites) && sites[call.site].from >= 0) {
            s.func = sites[call.site].func;
            s.from = sites[call.site].from;
        }
        sites.push_back(s);
        frame = count(sites) - 1;
    }

    // The rest of the block moves into the continuation; the head gives back
    // the room it no longer needs: calls inlined one after another down a
    // long block kept a copy of each remainder, the square of its length.
    std::vector<Inst>& here = g.blocks[b].insts;
    std::vector<Inst> tail(std::make_move_iterator(here.begin() + at + 1), std::make_move_iterator(here.end()));
    Ids cont_params;
    if (call.dst >= 0) cont_params = {call.dst};
    if (call.dst >= 0 && callee.ret.name() != g.vals[call.dst].name()) {
        int64_t r = new_val(g, callee.ret);
        tail.insert(tail.begin(), copy_of(call.dst, r));
        cont_params = {r};
    }
    Block cont_block;
    cont_block.params = cont_params;
    cont_block.insts = std::move(tail);
    cont_block.term = g.blocks[b].term;

    Block& head = g.blocks[b];
    head.insts.resize(size_t(at));
    if (head.insts.capacity() > 2 * head.insts.size() + 16) head.insts.shrink_to_fit();
    // An argument of another type than its parameter (a Map handed to a
    // runtime entry's `m int`) that the callee does arithmetic on enters as
    // a copy of the parameter's type, as the result leaves: merged blocks
    // would leave the map itself in the callee's `add`.
    Ids args = call.operands();
    const Ids& ps = callee.blocks[0].params;
    for (size_t k = 0; k < args.size() && k < ps.size(); ++k)
        if (callee.vals[ps[k]] == Ty::Int() && register_kind(g.vals[args[k]]) != "int" &&
            word_arithmetic(callee, ps[k])) {
            int64_t r = new_val(g, callee.vals[ps[k]]);
            head.insts.push_back(copy_of(r, args[k]));
            args[k] = r;
        }
    head.term = jump_to(nb, args);

    // A callee site that inlining already linked to frames of its own keeps
    // that chain: the chain is copied and its outermost frame links to this
    // call's frame, so a trap names every frame it was inlined through.
    std::map<int64_t, int64_t> cloned;
    auto clone_site = [&](int64_t first) {
        Ids chain;
        for (int64_t k = first; k >= 0 && k < count(sites) && !cloned.count(k) && chain.size() < 1000;
             k = sites[k].from)
            chain.push_back(k);
        for (size_t n = chain.size(); n-- > 0;) {
            Site c = sites[chain[n]];
            int64_t up = c.from;
            c.from = up >= 0 && cloned.count(up) ? cloned[up] : frame;
            sites.push_back(c);
            cloned[chain[n]] = count(sites) - 1;
        }
        return cloned.count(first) ? cloned[first] : first;
    };
    for (const Block& cb : callee.blocks) {
        Block nbk;
        for (int64_t p : cb.params) nbk.params.push_back(p + nv);
        for (const Inst& i : cb.insts) {
            Ids args = i.operands();
            for (int64_t& a : args) a += nv;
            Inst c = i.with_args(args);
            c.dst = i.dst >= 0 ? i.dst + nv : -1;
            if (frame >= 0 && i.site >= 0 && i.site < count(sites)) c.site = clone_site(i.site);
            // A call without a site (a runtime entry's) still sits inside the
            // inlined frames: a frame site, which never checks the depth,
            // gives the trace its chain.
            // Through a call without a place (a task's entry calling its
            // function) the site has no outer frame, only the name.
            if (i.site < 0 && (i.opcode == Opcode::Call || i.opcode == Opcode::Icall)) {
                Site s;
                s.kind = SiteKind::Frame;
                s.func = callee.name;
                s.from = frame;
                sites.push_back(s);
                c.site = count(sites) - 1;
            }
            nbk.insts.push_back(std::move(c));
        }
        const Term& t = cb.term;
        if (t.kind == TermKind::Return) {
            int64_t rv = t.value >= 0 ? t.value + nv : -1;
            if (rv >= 0 && cont_params.size() == 1 && g.vals[rv].name() != g.vals[cont_params[0]].name()) {
                int64_t r = new_val(g, g.vals[cont_params[0]]);
                nbk.insts.push_back(copy_of(r, rv));
                rv = r;
            }
            // A callee that gives nothing where the call wants a value comes
            // only from a program built unchecked (a trait method that lost
            // its result): the value is a zero, so the edge still matches.
            if (rv < 0 && cont_params.size() == 1) {
                rv = new_val(g, g.vals[cont_params[0]]);
                nbk.insts.push_back(packed(rv, Opcode::Const, {}, 0, 0.0, "", -1));
            }
            nbk.term = jump_to(cont, rv >= 0 ? Ids{rv} : Ids{});
        } else {
            Term nt = t;
            nt.cond = t.cond >= 0 ? t.cond + nv : -1;
            for (int64_t& x : nt.targets) x += nb;
            for (Ids& edge : nt.args)
                for (int64_t& a : edge) a += nv;
            nbk.term = std::move(nt);
        }
        g.blocks.push_back(std::move(nbk));
    }
    g.blocks.push_back(std::move(cont_block));
}

void rename(Func& g, const Ids& repl) {
    for (Block& b : g.blocks) {
        for (Inst& i : b.insts) {
            Ids args = i.operands();
            for (int64_t& a : args) a = repl[a];
            i = i.with_args(args);
        }
        Term& t = b.term;
        if (t.cond >= 0) t.cond = repl[t.cond];
        if (t.value >= 0) t.value = repl[t.value];
        for (Ids& edge : t.args)
            for (int64_t& a : edge) a = repl[a];
    }
}

void rename(Func& g, const std::map<int64_t, int64_t>& to) {
    if (to.empty()) return;
    auto at = [&](int64_t v) {
        auto it = to.find(v);
        return it == to.end() ? v : it->second;
    };
    for (Block& b : g.blocks) {
        for (Inst& i : b.insts) {
            Ids args = i.operands();
            bool changed = false;
            for (int64_t& a : args)
                if (int64_t n = at(a); n != a) {
                    a = n;
                    changed = true;
                }
            if (changed) i = i.with_args(args);
        }
        Term& t = b.term;
        if (t.cond >= 0) t.cond = at(t.cond);
        if (t.value >= 0) t.value = at(t.value);
        for (Ids& as : t.args)
            for (int64_t& a : as) a = at(a);
    }
}

std::vector<bool> names_of(const Func& f, int64_t v) {
    std::vector<bool> is(f.vals.size(), false);
    if (v < 0 || size_t(v) >= is.size()) return is;
    is[size_t(v)] = true;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Copy && i.argc() == 1 && i.a >= 0 && is[size_t(i.a)] && i.dst >= 0 &&
                    !is[size_t(i.dst)])
                    is[size_t(i.dst)] = grew = true;
    }
    return is;
}

void merge_blocks_in(Func& g) {
    Ids preds(g.blocks.size(), 0);
    for (const Block& b : g.blocks)
        for (int64_t t : b.term.targets) ++preds[t];
    Ids repl(g.vals.size());
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = int64_t(v);
    bool changed = false;
    int64_t nb = count(g.blocks);
    for (int64_t b = 0; b < nb; ++b) {
        while (g.blocks[b].term.kind == TermKind::Jump) {
            int64_t s = g.blocks[b].term.targets[0];
            if (s == b || s == 0 || preds[s] != 1) break;
            Block& sb = g.blocks[s];
            const Ids& args = g.blocks[b].term.args[0];
            for (size_t k = 0; k < sb.params.size(); ++k) repl[sb.params[k]] = args[k];
            Block& bb = g.blocks[b];
            bb.insts.insert(bb.insts.end(), sb.insts.begin(), sb.insts.end());
            bb.term = sb.term;
            sb.params.clear();
            sb.insts.clear();
            sb.term = unreachable_term();
            changed = true;
        }
    }
    if (!changed) return;
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = resolve(repl, int64_t(v));
    rename(g, repl);
    simplify_all(g);
}

bool back_end_body(const std::string& n) {
    return text::starts_with(n, "rt.vec_") || n == "rt.fill" || n == "rt.mem_copy_big" || n == "rt.mem_copy_back" ||
           text::starts_with(n, "rt.aes_hw_") || text::starts_with(n, "rt.sha_hw_") || text::starts_with(n, "rt.chacha_hw_") ||
           text::starts_with(n, "rt.limb_hw_") || text::starts_with(n, "rt.crc_hw_") || text::starts_with(n, "rt.keccak_hw_") ||
           text::starts_with(n, "rt.md5_hw_") || text::starts_with(n, "rt.copy_hw_") || text::starts_with(n, "rt.cpu_hw_") ||
           text::starts_with(n, "rt.ffi_ccall");
}

bool inlinable_upto(const Func& f, bool allow_alloc, int64_t limit) {
    const std::string& n = f.name;
    if (back_end_body(n)) return false;
    int64_t size = 0;
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts) {
            // The loop poll costs a compare where it stands and keeps every
            // register, so a small loop still inlines.
            if (i.opcode == Opcode::Call && !(allow_alloc && i.name == "rt.obj_new") && !is_poll(i.name))
                return false;
            if (i.opcode == Opcode::Icall) return false;
            if (i.prim == Prim::Syscall || i.prim == Prim::Clone) return false;
            // Code that reads its own frame or the machine state must keep it.
            if (machine_prim(i.prim)) return false;
            // A runtime function's stack room is the stack below its caller.
            if (i.opcode == Opcode::Salloc && in_runtime_inline(n)) return false;
        }
        if (targets_entry_inline(b.term)) return false;
        size += count(b.insts);
    }
    return size <= limit;
}

int64_t first_call(const Block& blk, const std::set<std::string>& leaves, const std::string& self_name) {
    for (size_t k = 0; k < blk.insts.size(); ++k) {
        const Inst& i = blk.insts[k];
        if (i.opcode == Opcode::Call && i.name != self_name && leaves.count(i.name)) return int64_t(k);
    }
    return -1;
}

int64_t expand_calls(Func& f, const std::set<std::string>& leaves, const Bodies& bodies, std::vector<Site>& sites) {
    int64_t budget = EXPAND_BUDGET;
    bool found = true;
    while (found && budget > 0) {
        found = false;
        int64_t nb = count(f.blocks);
        for (int64_t b = 0; b < nb; ++b) {
            int64_t at = first_call(f.blocks[b], leaves, f.name);
            if (at < 0) continue;
            std::string callee = f.blocks[b].insts[at].name;
            inline_call(f, b, at, bodies.at(callee), sites);
            --budget;
            found = true;
            break;
        }
    }
    return budget;
}

namespace {

// The functions a pass may inline, with their bodies as they are now.
struct LeafSet {
    std::set<std::string> names;
    Bodies bodies;
};

template <typename Take>
LeafSet leaves_where(const Module& m, Take take) {
    LeafSet out;
    for (const Func& f : m.funcs) {
        if (in_runtime_inline(f.name) || !take(f)) continue;
        out.names.insert(f.name);
        out.bodies[f.name] = f;
    }
    return out;
}

}  // namespace

namespace {

// Inlines the leaves' calls into every function outside the runtime (and
// outside the leaves themselves unless `into_leaves`), tidying the functions
// that took any.
void expand_leaves(Module& m, const OptSwitches& sw, const LeafSet& set, bool into_leaves) {
    for (Func& f : m.funcs) {
        if (in_runtime_inline(f.name) || (!into_leaves && set.names.count(f.name))) continue;
        Func g = f;
        if (expand_calls(g, set.names, set.bodies, m.sites) == EXPAND_BUDGET) continue;
        simplify_fold(g, sw);
        merge_blocks_in(g);
        f = std::move(g);
    }
}

}  // namespace

void expand_allocating(Module& m, const OptSwitches& sw) {
    expand_leaves(m, sw, leaves_where(m, [](const Func& f) { return inlinable_upto(f, true, 40); }), true);
}

bool takes_struct(const Func& f) {
    if (f.blocks.empty()) return false;
    for (int64_t p : f.blocks[0].params)
        if (f.vals[p].tag == TyTag::Struct) return true;
    return false;
}

std::set<int64_t> fresh_objects(const Func& f) {
    std::set<int64_t> out;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name == "rt.obj_new" && i.dst >= 0) out.insert(i.dst);
    return out;
}

namespace {

bool has_operand_in(const Inst& i, const std::set<int64_t>& set) {
    for (int64_t a : i.operands())
        if (set.count(a)) return true;
    return false;
}

int64_t first_fresh_call(const Block& blk, const std::set<std::string>& leaves, const std::string& self_name,
                         const std::set<int64_t>& fresh, bool every) {
    for (size_t k = 0; k < blk.insts.size(); ++k) {
        const Inst& i = blk.insts[k];
        if (i.opcode != Opcode::Call || i.name == self_name || !leaves.count(i.name)) continue;
        if (every || has_operand_in(i, fresh)) return int64_t(k);
    }
    return -1;
}

}  // namespace

bool gives_fresh_to_self(const Func& f, const std::set<int64_t>& fresh) {
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name == f.name && has_operand_in(i, fresh)) return true;
    return false;
}

void late_inline(Module& m, const OptSwitches& sw, bool instrument) {
    auto [leaves, bodies] = leaves_where(
        m, [](const Func& f) { return f.name != "main" && takes_struct(f) && inlinable_upto(f, false, 100); });
    size_t n = m.funcs.size();
    for (size_t k = 0; k < n; ++k) {
        if (in_runtime_inline(m.funcs[k].name)) continue;
        Func f = m.funcs[k];
        std::set<int64_t> fresh = fresh_objects(f);
        if (fresh.empty()) continue;
        bool every = gives_fresh_to_self(f, fresh);
        int64_t done = 0;
        bool found = true;
        while (found && done < 8) {
            found = false;
            int64_t nb = count(f.blocks);
            for (int64_t b = 0; b < nb; ++b) {
                int64_t at = first_fresh_call(f.blocks[b], leaves, f.name, fresh, every);
                if (at < 0) continue;
                std::string callee = f.blocks[b].insts[at].name;
                inline_call(f, b, at, bodies.at(callee), m.sites);
                ++done;
                found = true;
                break;
            }
        }
        bool unrolled = every && unroll_self_upto(f, m.sites, 400, sw, instrument);
        if (done > 0 || unrolled) {
            merge_blocks_in(f);
            sroa_in(f, !sw.off("enumwords"), !sw.off("sroaopt"), !sw.off("sroatuple"));
            simplify_fold(f, sw);
            merge_blocks_in(f);
        }
        m.funcs[k] = std::move(f);
    }
}

// The conversions of results into caller cells shrink functions that built
// a record only to return it: some fit the leaf size only now.
void inline_converted_leaves(Module& m, const OptSwitches& sw) {
    if (sw.off("inline")) return;
    std::set<std::string> rec = recursive_names(m);
    LeafSet set = leaves_where(m, [&](const Func& f) {
        return f.name != "main" && !rec.count(f.name) && inlinable_upto(f, false, 40);
    });
    expand_leaves(m, sw, set, false);
}

// The runtime's own accessors (a global's word, a field of a header, a
// shift with its edge case) called from the runtime: no pass above inlines
// across the runtime's functions, so each such call kept a frame and the
// registers it clobbers around one load. Only bodies that call nothing and
// loop nowhere, so no poll, trap or allocation moves into the caller.
// The program's own functions take them too (rtleafuser): every failable
// call tests the error words through two such accessors, a fifth of an
// interpreter's time that calls a failable method per step.
void inline_runtime_leaves(Module& m, const OptSwitches& sw) {
    if (sw.off("rtleaves")) return;
    bool user = !sw.off("rtleafuser");
    // A second round (rtleafround) takes bodies of up to 16 whose only
    // calls were leaves of the first (a block size's class that asks a baked
    // switch) into the functions that still call them: hash's key paths
    // called small_block for each new key, 4% of its instructions.
    int rounds = sw.off("rtleafround") ? 1 : 2;
    bool floats = sw.on("floatleaf");
    std::set<std::string> done;
    for (int round = 0; round < rounds; ++round) {
        LeafSet set;
        auto leaf = [&](const Func& f) {
            // A declaration without a body (a unit test's module has no runtime) is no leaf.
            // A float helper of the maths (an exact product's error, a table's
            // entry) may be larger: a call keeps no float register, so its
            // caller saved and reloaded every float it held around each one.
            int64_t limit = round == 0 ? 12 : 16;
            if (floats && f.ret.tag == TyTag::Float) limit = 24;
            if (f.blocks.empty() || !in_runtime_inline(f.name) || !inlinable_upto(f, false, limit)) return false;
            for (const Block& b : f.blocks)
                for (const Inst& i : b.insts)
                    if (i.opcode == Opcode::Call) return false;
            return find_loops(f).empty();
        };
        std::vector<char> leaves(m.funcs.size(), 0);
        stack::run_each(m.funcs.size(), sw.off("sitesplit") ? 1 : sw.threads,
                        [&](size_t k) { leaves[k] = leaf(m.funcs[k]); });
        for (size_t k = 0; k < m.funcs.size(); ++k) {
            if (!leaves[k]) continue;
            set.names.insert(m.funcs[k].name);
            set.bodies[m.funcs[k].name] = m.funcs[k];
        }
        bool fresh = false;
        for (const std::string& n : set.names) fresh = fresh || !done.count(n);
        if (!fresh) return;
        auto calls_new_leaf = [&](const Func& f) {
            for (const Block& b : f.blocks)
                for (const Inst& i : b.insts)
                    if (i.opcode == Opcode::Call && set.names.count(i.name) && !done.count(i.name)) return true;
            return false;
        };
        // A function that calls no leaf is left as it is, not copied and
        // folded for nothing.
        auto takes = [&](const Func& f) { return (user || in_runtime_inline(f.name)) && calls_new_leaf(f); };
        // Into a copy, kept when something was inlined.
        auto inline_into = [&](const Func& f, std::vector<Site>& sites) -> std::optional<Func> {
            Func g = f;
            if (expand_calls(g, set.names, set.bodies, sites) == EXPAND_BUDGET) return std::nullopt;
            simplify_fold(g, sw);
            merge_blocks_in(g);
            return g;
        };
        if (sw.off("sitesplit")) {
            for (Func& f : m.funcs)
                if (takes(f))
                    if (auto g = inline_into(f, m.sites)) f = std::move(*g);
        } else {
            // Each function reads only its own body and the leaves' copies.
            std::vector<size_t> work;
            for (size_t k = 0; k < m.funcs.size(); ++k)
                if (takes(m.funcs[k])) work.push_back(k);
            SplitSites split(m.sites);
            std::vector<std::optional<Func>> out(work.size());
            std::vector<std::vector<Site>> added(work.size());
            stack::run_each(work.size(), sw.threads, [&](size_t w) {
                std::vector<Site>* sites = split.take();
                out[w] = inline_into(m.funcs[work[w]], *sites);
                added[w] = split.give(sites);
            });
            for (size_t w = 0; w < work.size(); ++w) {
                Func& f = m.funcs[work[w]];
                if (out[w]) f = std::move(*out[w]);
                split.place(f, added[w], m.sites);
            }
        }
        done.insert(set.names.begin(), set.names.end());
    }
}

// ---- Wide inlining

int64_t wide_size(const Func& f) {
    if (in_runtime_inline(f.name) || f.name == "main") return -1;
    int64_t n = 0;
    for (const Block& b : f.blocks) {
        n += count(b.insts);
        for (const Inst& i : b.insts) {
            if (i.opcode == Opcode::Icall) return -1;
            if (machine_prim(i.prim)) return -1;
        }
        if (targets_entry_inline(b.term)) return -1;
    }
    return n;
}

WideSet wide_candidates(const Module& m, const std::set<std::string>& leaves, const OptSwitches& sw,
                        bool instrument) {
    WideSet out;
    if (instrument || sw.off("wide") || sw.off("inline")) return out;
    std::set<std::string> rec = recursive_names(m);
    std::unordered_map<std::string, int64_t> calls;
    std::unordered_map<std::string, std::string> caller;
    std::unordered_set<std::string> addressed;
    for (const Func& f : m.funcs)
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.opcode == Opcode::Call) {
                    ++calls[i.name];
                    caller[i.name] = f.name;
                }
                if (i.opcode == Opcode::Fnaddr || i.prim == Prim::FnAddr)
                    addressed.insert(i.opcode == Opcode::Fnaddr ? i.name : prim_symbol(i.name));
            }
    auto once_of = [&](const std::string& name) {
        auto c = calls.find(name);
        return c != calls.end() && c->second == 1 && !addressed.count(name);
    };
    // A recursive function called from one place only: that place is in its
    // cycle, so the copy takes its place whole and the cycle has one call
    // fewer on each way round, loops and all. Its caller must be entered
    // from elsewhere too, or two such functions would each take the other.
    auto cycle_once = [&](const std::string& name) {
        if (!rec.count(name) || !once_of(name)) return false;
        const std::string& by = caller[name];
        return by != name && !in_runtime_inline(by) && !(rec.count(by) && once_of(by));
    };
    // Each function's size and whether it loops are found side by side.
    std::vector<int64_t> size(m.funcs.size(), -1);
    std::vector<char> loops(m.funcs.size(), 0);
    stack::run_each(m.funcs.size(), sw.threads, [&](size_t k) {
        const Func& f = m.funcs[k];
        if (leaves.count(f.name)) return;
        size[k] = wide_size(f);
        if (size[k] >= 0 && size[k] <= 200 && !rec.count(f.name)) loops[k] = !find_loops(f).empty();
    });
    for (size_t k = 0; k < m.funcs.size(); ++k) {
        const Func& f = m.funcs[k];
        int64_t n = size[k];
        if (n < 0) continue;
        bool once = once_of(f.name);
        if (rec.count(f.name)) {
            if (!cycle_once(f.name) || n > 200 || sw.off("widecycle")) continue;
            out.sizes[f.name] = n;
            out.once.insert(f.name);
            out.cold.insert(f.name);
            continue;
        }
        if (!(n <= 48 || (once && n <= 200))) continue;
        if (loops[k]) continue;
        out.sizes[f.name] = n;
        if (once) out.once.insert(f.name);
    }
    return out;
}

namespace {

// A call that no inlining brought in.
bool written(const Inst& i, const std::vector<Site>& sites) {
    return i.site < 0 || i.site >= count(sites) || sites[i.site].from < 0;
}

int64_t first_wide_call(const Block& blk, const std::set<std::string>& leaves, const WideSet& take,
                        const std::string& self_name, int64_t room, bool warm, const std::vector<Site>& sites) {
    for (size_t k = 0; k < blk.insts.size(); ++k) {
        const Inst& i = blk.insts[k];
        if (i.opcode != Opcode::Call || i.name == self_name) continue;
        if (leaves.count(i.name)) return int64_t(k);
        if (!warm && !take.cold.count(i.name)) continue;
        auto it = take.sizes.find(i.name);
        if (it == take.sizes.end()) continue;
        if (take.once.count(i.name) && written(i, sites)) return int64_t(k);
        if (it->second <= 48 && it->second <= room) return int64_t(k);
    }
    return -1;
}

}  // namespace

int64_t expand_wide(Func& f, const std::set<std::string>& leaves, const WideSet& wide, const Bodies& bodies,
                    std::vector<Site>& sites) {
    // Runtime functions take leaves only. The candidates are read, never
    // changed, so they are shared: a copy per function made the build grow
    // with functions times candidates.
    static const WideSet no_candidates;
    const WideSet& take = in_runtime_inline(f.name) ? no_candidates : wide;
    std::vector<bool> warm = loop_blocks(f);
    int64_t room = 400, budget = 64;
    bool found = true;
    while (found && budget > 0) {
        found = false;
        int64_t nb = count(f.blocks);
        for (int64_t b = 0; b < nb; ++b) {
            int64_t at = first_wide_call(f.blocks[b], leaves, take, f.name, room, warm[b], sites);
            if (at < 0) continue;
            std::string name = f.blocks[b].insts[at].name;
            size_t had = f.blocks.size();
            inline_call(f, b, at, bodies.at(name), sites);
            warm.insert(warm.end(), f.blocks.size() - had, bool(warm[b]));
            auto it = take.sizes.find(name);
            if (it != take.sizes.end()) room -= take.once.count(name) ? 0 : it->second;
            --budget;
            found = true;
            break;
        }
    }
    return budget;
}

void drop_unused(Module& m, const std::map<std::string, int64_t>& sizes) {
    if (sizes.empty()) return;
    std::set<std::string> named;
    for (const Func& f : m.funcs)
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.opcode == Opcode::Call || i.opcode == Opcode::Fnaddr) named.insert(i.name);
                if (i.prim == Prim::FnAddr) named.insert(prim_symbol(i.name));
            }
    // The function keeps its name and parameters with an empty body: trap
    // texts of its inlined copies name it, with or without parameters.
    for (Func& f : m.funcs) {
        if (!sizes.count(f.name) || named.count(f.name)) continue;
        Block entry;
        entry.params = f.params;
        entry.term = unreachable_term();
        std::vector<Ty> vals;
        std::vector<std::string> names;
        Ids params;
        for (int64_t p : f.params) {
            params.push_back(int64_t(vals.size()));
            vals.push_back(f.vals[p]);
            names.push_back(f.names[p]);
        }
        entry.params = params;
        f.params = params;
        f.vals = std::move(vals);
        f.names = std::move(names);
        f.blocks = {std::move(entry)};
    }
}

// ---- Self-unrolling

bool unroll_self_upto(Func& f, std::vector<Site>& sites, int64_t limit, const OptSwitches& sw, bool instrument) {
    if (in_runtime_inline(f.name) || sw.off("unroll") || instrument) return false;
    int64_t n = 0;
    std::set<int64_t> pending;
    for (const Block& b : f.blocks) {
        n += count(b.insts);
        if (targets_entry_inline(b.term)) return false;
        for (const Inst& i : b.insts) {
            if (i.opcode == Opcode::Icall) return false;
            if (i.prim == Prim::Syscall || i.prim == Prim::Clone) return false;
            if (i.opcode != Opcode::Call) continue;
            if (i.name == f.name) {
                if (i.dst < 0) return false;
                pending.insert(i.dst);
            } else if (i.imm != 0) {
                return false;
            }
        }
    }
    if (pending.empty() || pending.size() > 3 || n > limit) return false;
    const Func body = f;
    bool any = false, found = true;
    while (found) {
        found = false;
        for (size_t b = 0; b < f.blocks.size() && !found; ++b) {
            for (size_t k = 0; k < f.blocks[b].insts.size(); ++k) {
                const Inst& i = f.blocks[b].insts[k];
                if (i.opcode != Opcode::Call || i.name != f.name || !pending.count(i.dst)) continue;
                pending.erase(i.dst);
                inline_call(f, int64_t(b), int64_t(k), body, sites);
                any = found = true;
                break;
            }
        }
    }
    return any;
}

}  // namespace zyl::mir
