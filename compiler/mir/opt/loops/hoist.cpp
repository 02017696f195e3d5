// List header hoisting: a list that a loop only reads and writes element by
// element (or, a parameter no call can write through, hands to the
// program's functions) has its length and data pointer read once in the preheader; the
// loop's accesses become a bounds check (keeping the access's site) and an
// unchecked indexed load or store against the hoisted values. An access
// proven in range already needs neither the check nor the length.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/prims.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

constexpr size_t MAX_LISTS = 4;
// New values per loop.
constexpr int64_t HOIST_BUDGET = 6;


// Whether the header may run i and still hold back a check taken out of
// the loop: it neither traps nor writes (the poll traps only on a limit).
bool quiet_before_check(const Inst& i) {
    if (i.opcode == Opcode::Call) return is_poll(i.name);
    const OpInfo& o = op_info(i.opcode);
    if (i.site >= 0 || o.trap != Trap::None) return false;
    return o.pure != Pure::No || i.opcode == Opcode::Load || i.opcode == Opcode::Ldx || i.opcode == Opcode::Data ||
           i.opcode == Opcode::Vldx;
}

void hoist_in(Func& g, const LoopInfo& lp, const std::vector<bool>& cand, const std::vector<bool>& still,
              const std::vector<Def>& defs, bool pre_checks) {
    size_t nc = cand.size();
    // Kept for the values the loop reads only: tables over every value of
    // the function, made and walked per loop, made many loops quadratic.
    struct Seen {
        int64_t count = 0;
        bool wants_len = false, bad = false;
    };
    std::map<int64_t, Seen> seen;
    auto considered = [&](int64_t v) {
        if (v < 0 || size_t(v) >= nc || !cand[v]) return false;
        int64_t b = defs.at(v).block;
        return !(b >= 0 && lp.member[b]);
    };
    for (int64_t b : lp.blocks) {
        const Block& blk = g.blocks[b];
        for (const Inst& i : blk.insts) {
            for (int64_t k = 0; k < i.argc(); ++k) {
                int64_t v = i.arg(k);
                if (!considered(v)) continue;
                bool elem = i.opcode == Opcode::Get || i.opcode == Opcode::Set;
                Seen& at = seen[v];
                if (k == 0 && (i.opcode == Opcode::Len || (elem && i.site >= 0))) {
                    at.count += 1;
                    at.wants_len = true;
                } else if (k == 0 && (elem || i.opcode == Opcode::Data)) {
                    at.count += 1;
                } else if (i.opcode == Opcode::Call && still[size_t(v)]) {
                    // Handed on, but no call can change its header.
                } else {
                    at.bad = true;
                }
            }
        }
        for (int64_t v : blk.term.uses())
            if (considered(v)) seen[v].bad = true;
    }
    Ids lists;
    for (const auto& [x, at] : seen)
        if (!at.bad && at.count > 0) lists.push_back(x);
    auto count = [&](int64_t x) { return seen.at(x).count; };
    std::stable_sort(lists.begin(), lists.end(), [&](int64_t a, int64_t b) { return count(a) > count(b); });
    if (lists.size() > MAX_LISTS) lists.resize(MAX_LISTS);
    std::map<int64_t, int64_t> lens, datas;
    int64_t total = 0;
    for (int64_t x : lists) {
        bool wants_len = seen.at(x).wants_len;
        int64_t cost = wants_len ? 2 : 1;
        if (total + cost > HOIST_BUDGET) continue;
        if (wants_len) {
            int64_t l = new_val(g, Ty::Int());
            g.blocks[lp.pre].insts.push_back(inst(l, Opcode::Len, {x}));
            lens[x] = l;
        }
        int64_t d = new_val(g, Ty::Int());
        g.blocks[lp.pre].insts.push_back(inst(d, Opcode::Data, {x}));
        datas[x] = d;
        total += cost;
    }
    if (datas.empty()) return;
    // A checked access of the header with an index from outside the loop
    // that nothing before it in the header can overtake: its check passes
    // or fails the same on every round, so it runs once in the preheader
    // and covers the same access everywhere in the loop.
    // A check an outer loop's hoisting left with both values from outside
    // goes the same way.
    std::set<std::pair<int64_t, int64_t>> checked_before;
    std::set<size_t> moved_checks;
    if (pre_checks) {
        const std::vector<Inst>& hi = g.blocks[lp.header].insts;
        for (size_t k = 0; k < hi.size(); ++k) {
            const Inst& i = hi[k];
            bool elem = i.opcode == Opcode::Get || i.opcode == Opcode::Set;
            if (elem && i.site >= 0 && lens.count(i.a) && datas.count(i.a) && !inside(defs, lp, i.arg(1))) {
                if (checked_before.insert({i.a, i.arg(1)}).second)
                    g.blocks[lp.pre].insts.push_back(
                        packed(-1, Opcode::Bounds, {i.arg(1), lens[i.a]}, 0, 0.0, "", i.site));
                continue;
            }
            if (i.opcode == Opcode::Bounds && !inside(defs, lp, i.a) && !inside(defs, lp, i.b)) {
                g.blocks[lp.pre].insts.push_back(i);
                moved_checks.insert(k);
                continue;
            }
            if (!quiet_before_check(i)) break;
        }
    }
    for (int64_t b : lp.blocks) {
        std::vector<Inst> out;
        // (list, index) pairs an earlier access of this block has shown in
        // range; the loop never changes these lists' lengths.
        std::set<std::pair<int64_t, int64_t>> passed = checked_before;
        const std::vector<Inst>& insts = g.blocks[b].insts;
        for (size_t k = 0; k < insts.size(); ++k) {
            const Inst& i = insts[k];
            if (b == lp.header && moved_checks.count(k)) continue;
            int64_t x = i.a;
            bool has_len = i.argc() > 0 && lens.count(x);
            bool has_data = i.argc() > 0 && datas.count(x);
            bool elem = i.opcode == Opcode::Get || i.opcode == Opcode::Set;
            if (i.opcode == Opcode::Data && has_data) {
                out.push_back(inst(i.dst, Opcode::Copy, {datas[x]}));
            } else if (i.opcode == Opcode::Len && has_len) {
                out.push_back(inst(i.dst, Opcode::Copy, {lens[x]}));
            } else if (elem && has_data && (has_len || i.site < 0)) {
                int64_t idx = i.arg(1);
                if (i.site >= 0 && !passed.count({x, idx}))
                    out.push_back(packed(-1, Opcode::Bounds, {idx, lens[x]}, 0, 0.0, "", i.site));
                passed.insert({x, idx});
                if (i.opcode == Opcode::Get) {
                    out.push_back(
                        packed(i.dst, Opcode::Ldx, {datas[x], idx}, g.vals.at(i.dst).elem_bytes(), 0.0, "", -1));
                } else {
                    int64_t v = i.arg(2);
                    out.push_back(packed(-1, Opcode::Stx, {datas[x], idx, v}, g.vals.at(v).elem_bytes(), 0.0, "", -1));
                }
            } else {
                out.push_back(i);
            }
        }
        g.blocks[b].insts = std::move(out);
    }
    // A length only unchecked accesses wanted is not read at all; one a
    // check taken out of the loop reads stays.
    std::set<int64_t> read;
    for (int64_t b : lp.blocks)
        for (const Inst& i : g.blocks[b].insts)
            for (int64_t v : i.operands()) read.insert(v);
    for (const Inst& i : g.blocks[lp.pre].insts)
        if (i.opcode == Opcode::Bounds)
            for (int64_t v : i.operands()) read.insert(v);
    std::vector<Inst>& pre = g.blocks[lp.pre].insts;
    for (const auto& [x, l] : lens)
        if (!read.count(l))
            pre.erase(std::remove_if(pre.begin(), pre.end(), [l = l](const Inst& i) { return i.dst == l; }), pre.end());
}

// The header's test `p < len x` (or `len x > p`) whose list the loop only
// reads and writes element by element, as a `while` over a length lowers:
// the length moves to the preheader, so the loop counts to a fixed bound.
bool hoist_test(Func& g, const LoopInfo& lp, const std::vector<bool>& cand, const std::vector<Def>& defs, bool lifts) {
    Block& h = g.blocks[lp.header];
    const Term& t = h.term;
    if (t.kind != TermKind::Branch || t.cond < 0) return false;
    auto ci = std::find_if(h.insts.begin(), h.insts.end(), [&](const Inst& i) { return i.dst == t.cond; });
    if (ci == h.insts.end() || (ci->opcode != Opcode::Lt && ci->opcode != Opcode::Gt) || ci->n != 2) return false;
    int64_t hi = ci->opcode == Opcode::Lt ? ci->b : ci->a;
    auto li = std::find_if(h.insts.begin(), h.insts.end(), [&](const Inst& i) { return i.dst == hi; });
    // `p < len x - k`, as `while j < xs.len() - 1` lowers: the length moves
    // out all the same, the subtraction after it (lift_pure).
    if (li != h.insts.end() && li->opcode == Opcode::Sub && li->site < 0 && li->n == 2 && lifts &&
        (!inside(defs, lp, li->b) || const_of(g, defs, li->b))) {
        hi = li->a;
        li = std::find_if(h.insts.begin(), h.insts.end(), [&](const Inst& i) { return i.dst == hi; });
    }
    if (li == h.insts.end() || li->opcode != Opcode::Len || li->n != 1) return false;
    int64_t x = li->a;
    if (x < 0 || size_t(x) >= cand.size() || !cand[x]) return false;
    int64_t xb = defs.at(x).block;
    if (xb >= 0 && lp.member[xb]) return false;
    for (int64_t b : lp.blocks) {
        const Block& blk = g.blocks[b];
        for (const Inst& i : blk.insts)
            for (int64_t k = 0; k < i.argc(); ++k) {
                if (i.arg(k) != x) continue;
                bool elem = i.opcode == Opcode::Get || i.opcode == Opcode::Set || i.opcode == Opcode::Len ||
                            i.opcode == Opcode::Data;
                if (k != 0 || !elem) return false;
            }
        for (int64_t v : blk.term.uses())
            if (v == x) return false;
    }
    int64_t l = new_val(g, Ty::Int());
    g.blocks[lp.pre].insts.push_back(inst(l, Opcode::Len, {x}));
    h.insts.erase(li);
    auto swap = [&](int64_t& v) {
        if (v == hi) v = l;
    };
    for (Block& b : g.blocks) {
        for (Inst& i : b.insts)
            for (int64_t k = 0; k < i.argc(); ++k)
                if (i.arg(k) == hi) i = i.with_arg(k, l);
        swap(b.term.cond);
        swap(b.term.value);
        for (Ids& as : b.term.args)
            for (int64_t& v : as) swap(v);
    }
    return true;
}

}  // namespace

std::vector<bool> list_roots(const Func& f) {
    std::vector<bool> cand(f.vals.size(), false);
    auto mark = [&](int64_t v) {
        if (v >= 0 && size_t(v) < cand.size() && f.vals[v].tag == TyTag::List) cand[v] = true;
    };
    if (!f.blocks.empty())
        for (int64_t p : f.blocks[0].params) mark(p);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call) mark(i.dst);
    return cand;
}

namespace {

// Arithmetic that can neither trap nor read memory: checked operations
// (those with a site) and divisions stay, since a division proven safe may
// be safe only under the branch it sits in. Tests stay by their branches,
// where the back end fuses the two.
// With `addrs`, the address of a text's or bytes' storage too: the value
// itself, as a word.
bool liftable(const Func& g, const Inst& i, bool addrs) {
    if (i.dst < 0) return false;
    TyTag t = g.vals.at(i.dst).tag;
    if (t != TyTag::Int && t != TyTag::Float) return false;
    switch (i.opcode) {
        case Opcode::Prim: return addrs && i.prim == Prim::StrAddr;
        case Opcode::Add:
        case Opcode::Sub:
        case Opcode::Mul:
        case Opcode::Neg:
        case Opcode::Shl:
        case Opcode::Shr: return i.site < 0;
        case Opcode::Band:
        case Opcode::Bor:
        case Opcode::Bxor:
        case Opcode::Bnot:
        case Opcode::Rotr32:
        case Opcode::Rotr64:
        case Opcode::Ushr:
        case Opcode::Itof:
        case Opcode::Fadd:
        case Opcode::Fsub:
        case Opcode::Fmul:
        case Opcode::Fdiv:
        case Opcode::Fneg:
        case Opcode::Copy:
        case Opcode::Select: return true;
        default: return false;
    }
}

// Loop-invariant arithmetic moves to the preheader, inner loops first so a
// value lifted out of one loop can leave the loop around it too. A bound
// such as `len - 1` then reads as fixed, which the bounds passes want. The
// constants a lifted value reads go with it.
void lift_pure(Func& g, bool addrs) {
    std::vector<LoopInfo> loops = find_loops(g);
    if (loops.empty()) return;
    std::stable_sort(loops.begin(), loops.end(),
                     [](const LoopInfo& x, const LoopInfo& y) { return x.blocks.size() < y.blocks.size(); });
    std::vector<Def> defs = defs_of(g);
    Ids home(g.vals.size(), -1);
    for (size_t v = 0; v < defs.size() && v < home.size(); ++v) home[v] = defs[v].block;
    for (const LoopInfo& lp : loops) {
        if (lp.pre < 0) continue;
        const Term& pt = g.blocks.at(lp.pre).term;
        if (pt.kind != TermKind::Jump || pt.targets.empty() || pt.targets[0] != lp.header) continue;
        auto outside = [&](int64_t v) {
            return v >= 0 && size_t(v) < home.size() && home[v] >= 0 && !lp.member[home[v]];
        };
        std::map<int64_t, std::pair<int64_t, size_t>> consts;  // value -> its block and place
        for (int64_t b : lp.blocks) {
            const auto& insts = g.blocks[b].insts;
            for (size_t k = 0; k < insts.size(); ++k)
                if (insts[k].dst >= 0 && (insts[k].opcode == Opcode::Const || insts[k].opcode == Opcode::Fconst))
                    consts[insts[k].dst] = {b, k};
        }
        std::set<int64_t> moved;
        std::vector<Inst> lifted;
        std::set<std::pair<int64_t, size_t>> gone;
        bool grew = true;
        while (grew) {
            grew = false;
            for (int64_t b : lp.blocks) {
                const auto& insts = g.blocks[b].insts;
                for (size_t k = 0; k < insts.size(); ++k) {
                    const Inst& i = insts[k];
                    if (gone.count({b, k}) || !liftable(g, i, addrs)) continue;
                    bool ok = i.argc() > 0;
                    bool reads_value = false;
                    for (int64_t a = 0; a < i.argc() && ok; ++a) {
                        int64_t v = i.arg(a);
                        if (consts.count(v)) continue;
                        if (!moved.count(v) && !outside(v)) ok = false;
                        reads_value = true;
                    }
                    // All-constant operands are the folder's business.
                    if (!ok || !reads_value) continue;
                    for (int64_t a = 0; a < i.argc(); ++a) {
                        auto c = consts.find(i.arg(a));
                        if (c == consts.end() || moved.count(c->first)) continue;
                        lifted.push_back(g.blocks[c->second.first].insts[c->second.second]);
                        gone.insert(c->second);
                        moved.insert(c->first);
                    }
                    lifted.push_back(i);
                    gone.insert({b, k});
                    moved.insert(i.dst);
                    grew = true;
                }
            }
        }
        if (lifted.empty()) continue;
        for (int64_t b : lp.blocks) {
            std::vector<Inst> keep;
            const auto& insts = g.blocks[b].insts;
            for (size_t k = 0; k < insts.size(); ++k)
                if (!gone.count({b, k})) keep.push_back(insts[k]);
            g.blocks[b].insts = std::move(keep);
        }
        std::vector<Inst>& pre = g.blocks[lp.pre].insts;
        pre.insert(pre.end(), lifted.begin(), lifted.end());
        for (const Inst& i : lifted) home[i.dst] = lp.pre;
    }
}

Func hoist_tests_only(const Func& f, bool lifts);

}  // namespace

Func hoist_tests(const Func& f, const OptSwitches& sw) {
    if (sw.off("hoist") || text::starts_with(f.name, "rt.")) return f;
    bool lifts = sw.on("liftpure");
    Func g = hoist_tests_only(f, lifts);
    if (lifts) lift_pure(g, sw.on("addrlift"));
    return g;
}

namespace {

Func hoist_tests_only(const Func& f, bool lifts) {
    std::vector<bool> cand = list_roots(f);
    if (std::find(cand.begin(), cand.end(), true) == cand.end()) return f;
    std::vector<LoopInfo> loops = find_loops(f);
    std::vector<Def> defs = defs_of(f);
    Func g = f;
    for (const LoopInfo& lp : loops) {
        if (lp.pre < 0) continue;
        const Term& pt = g.blocks.at(lp.pre).term;
        if (pt.kind != TermKind::Jump || pt.targets.empty() || pt.targets[0] != lp.header) continue;
        hoist_test(g, lp, cand, defs, lifts);
    }
    return g;
}

}  // namespace

namespace {

// A list read from a record's field: another value (the record, passed to a
// call) reaches the same list, so only a loop that changes no list header
// at all may read its length and data pointer once.
std::vector<bool> field_lists(const Func& f) {
    std::vector<bool> out(f.vals.size(), false);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Load && i.dst >= 0 && f.vals[i.dst].tag == TyTag::List && i.n == 1 &&
                i.a >= 0 && f.vals[i.a].tag == TyTag::Struct)
                out[i.dst] = true;
    return out;
}

// No call but the poll, no store but into a record's field and no raw
// write: element stores and loads leave every list's header as it is.
bool headers_calm(const Func& g, const LoopInfo& lp) {
    for (int64_t b : lp.blocks)
        for (const Inst& i : g.blocks[b].insts) switch (i.opcode) {
                case Opcode::Call:
                    if (!is_poll(i.name)) return false;
                    break;
                case Opcode::Icall: return false;
                case Opcode::Store:
                    if (i.a < 0 || g.vals.at(i.a).tag != TyTag::Struct) return false;
                    break;
                case Opcode::Prim:
                    if (!prim_pure(i.prim)) return false;
                    break;
                default: break;
            }
    return true;
}

// Outer loops first; with `calm`, only loops that change no list header.
Func hoist_loops(const Func& f, const std::vector<bool>& cand, const std::vector<bool>& still, bool calm,
                 bool pre_checks) {
    if (std::find(cand.begin(), cand.end(), true) == cand.end()) return f;
    std::vector<LoopInfo> loops = find_loops(f);
    if (loops.empty()) return f;
    std::vector<Def> defs = defs_of(f);
    Func g = f;
    std::stable_sort(loops.begin(), loops.end(),
                     [](const LoopInfo& x, const LoopInfo& y) { return x.blocks.size() > y.blocks.size(); });
    for (const LoopInfo& lp : loops) {
        if (lp.pre < 0) continue;
        const Term& pt = g.blocks.at(lp.pre).term;
        if (pt.kind != TermKind::Jump || pt.targets.empty() || pt.targets[0] != lp.header) continue;
        if (!calm || headers_calm(g, lp)) hoist_in(g, lp, cand, still, defs, pre_checks);
    }
    return g;
}

}  // namespace

Func hoist_headers(const Func& f, const OptSwitches& sw) {
    if (sw.off("hoist") || text::starts_with(f.name, "rt.")) return f;
    std::vector<bool> still = sw.on("hdrfrozen") ? still_lists(f) : std::vector<bool>(f.vals.size(), false);
    Func g = hoist_loops(f, list_roots(f), still, false, sw.on("checkonce"));
    if (!sw.off("liftpure")) lift_pure(g, sw.on("addrlift"));
    return g;
}

Func hoist_field_headers(const Func& f) {
    if (text::starts_with(f.name, "rt.")) return f;
    return hoist_loops(f, field_lists(f), std::vector<bool>(f.vals.size(), false), true, false);
}

}  // namespace zyl::mir
