#include <bit>
#include <cmath>
#include <limits>
#include <map>

#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

// What makes two instructions compute the same value. Floats compare by
// bits, with every NaN alike, so 0.0 and -0.0 stay apart.
struct Key {
    Opcode op;
    Ids args;
    int64_t imm = 0;
    uint64_t fbits = 0;
    std::string name;
    std::string ty;

    auto operator<=>(const Key&) const = default;
};

uint64_t float_key(double x) {
    return std::isnan(x) ? std::bit_cast<uint64_t>(std::nan("")) : std::bit_cast<uint64_t>(x);
}

bool takes_part(const Inst& i) { return i.dst >= 0 && is_shared(i.opcode); }

// A `bytes` value never changes, so neither does its length: every read of
// it is the first one that dominates it (an index check then tests the
// length the loop's own test read).
bool bytes_len(const Func& g, const Inst& i) {
    return i.dst >= 0 && i.opcode == Opcode::Len && i.n == 1 && i.a >= 0 && g.vals[size_t(i.a)].tag == TyTag::Bytes;
}

bool scalar_copy(const Func& g, const Inst& i) {
    const Ty& t = g.vals[i.dst];
    return t == g.vals[i.a] && (t == Ty::Int() || t == Ty::Bool());
}

// A reference taken as a word (an inlined runtime entry's int parameter):
// copies of one value are the same word, so a dominating one serves.
bool word_copy(const Func& g, const Inst& i) {
    return i.opcode == Opcode::Copy && i.dst >= 0 && i.n == 1 && g.vals[i.dst] == Ty::Int() &&
           register_kind(g.vals[i.a]) != "int" && register_kind(g.vals[i.a]) != "opt";
}

// The facts the strict comparison c gives on edge e (0 taken when true).
void facts_of(const Inst& c, size_t e, int64_t to, std::vector<BoundFact>& out) {
    Rel k = int_rel(c.opcode);
    bool x_below = (e == 0 && k == Rel::Lt) || (e == 1 && k == Rel::Ge);
    bool y_below = (e == 0 && k == Rel::Gt) || (e == 1 && k == Rel::Le);
    if (x_below) {
        out.push_back({to, c.a, true});
        out.push_back({to, c.b, false});
    } else if (y_below) {
        out.push_back({to, c.b, true});
        out.push_back({to, c.a, false});
    }
}

}  // namespace

Ids use_counts(const Func& f) {
    Ids uses(f.vals.size(), 0);
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t v : i.operands())
                if (v >= 0) ++uses.at(size_t(v));
        for (int64_t v : b.term.uses())
            if (v >= 0) ++uses.at(size_t(v));
    }
    return uses;
}

Ids rpo(const Func& f) {
    Ids post = post_order(f);
    return Ids(post.rbegin(), post.rend());
}

void cse(Func& g, const Doms& dom, bool copies, bool byte_lens, bool word_copies) {
    std::map<Key, Ids> seen;
    Ids repl(g.vals.size());
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = static_cast<int64_t>(v);
    Ids where(g.vals.size(), -1);
    std::vector<bool> checked(g.vals.size(), false);
    std::vector<std::vector<bool>> dup(g.blocks.size());
    for (size_t b = 0; b < g.blocks.size(); ++b) dup[b].assign(g.blocks[b].insts.size(), false);

    for (int64_t b : rpo(g)) {
        const auto& is = g.blocks[b].insts;
        for (size_t k = 0; k < is.size(); ++k) {
            const Inst& i = is[k];
            // A copy of a scalar to its own type is its operand: a test of the
            // copy is then the test of the original, which a dominating test
            // decided already.
            if (copies && i.opcode == Opcode::Copy && i.dst >= 0 && i.n == 1 && scalar_copy(g, i)) {
                repl[i.dst] = repl[i.a];
                dup[b][k] = true;
                continue;
            }
            if (!takes_part(i) && !(byte_lens && bytes_len(g, i)) && !(word_copies && word_copy(g, i))) continue;
            Ids args = i.operands();
            for (int64_t& a : args) a = repl[a];
            Key key{i.opcode, args, i.imm, float_key(i.fimm), i.name, g.vals[i.dst].name()};
            Ids& regs = seen[key];
            int64_t found = -1;
            for (int64_t v : regs) {
                // A checked operation can't take the value of an unchecked
                // twin (`wrapping_add` then `+`): its trap would be lost.
                if (i.site >= 0 && !checked[v]) continue;
                if (dom.has(b, where[v])) {
                    found = v;
                    break;
                }
            }
            if (found >= 0) {
                repl[i.dst] = found;
                dup[b][k] = true;
            } else {
                where[i.dst] = b;
                checked[i.dst] = i.site >= 0;
                regs.push_back(i.dst);
            }
        }
    }

    for (size_t b = 0; b < g.blocks.size(); ++b) {
        Block& blk = g.blocks[b];
        std::vector<Inst> kept;
        kept.reserve(blk.insts.size());
        for (size_t k = 0; k < blk.insts.size(); ++k) {
            if (dup[b][k]) continue;
            Ids args = blk.insts[k].operands();
            for (int64_t& a : args) a = repl[a];
            kept.push_back(blk.insts[k].with_args(args));
        }
        blk.insts = std::move(kept);
        Term& t = blk.term;
        if (t.cond >= 0) t.cond = repl[t.cond];
        if (t.value >= 0) t.value = repl[t.value];
        for (Ids& args : t.args)
            for (int64_t& a : args) a = repl[a];
    }
}

void drop_trapped_tests(Func& g, const Doms& dom) {
    // x + c (c > 0) that traps on overflow: past it x <= max - c; x - c:
    // x >= min + c. Each entry: x, its block, its place, c, whether a sum.
    struct Checked {
        int64_t x, block, at, c;
        bool sum;
    };
    std::vector<const Inst*> def(g.vals.size(), nullptr);
    for (const Block& blk : g.blocks)
        for (const Inst& i : blk.insts)
            if (i.dst >= 0) def[i.dst] = &i;
    auto konst_of = [&](int64_t v) -> std::optional<int64_t> {
        const Inst* d = v >= 0 ? def[v] : nullptr;
        if (!d || d->opcode != Opcode::Const || !(g.vals[v] == Ty::Int())) return std::nullopt;
        return d->imm;
    };
    std::map<int64_t, std::vector<Checked>> by_x;
    for (size_t b = 0; b < g.blocks.size(); ++b)
        for (size_t k = 0; k < g.blocks[b].insts.size(); ++k) {
            const Inst& i = g.blocks[b].insts[k];
            if (i.site < 0 || i.n != 2 || i.dst < 0 || !(i.opcode == Opcode::Add || i.opcode == Opcode::Sub)) continue;
            if (!(g.vals[i.dst] == Ty::Int())) continue;
            auto c = konst_of(i.b);
            if (c && *c > 0) by_x[i.a].push_back({i.a, int64_t(b), int64_t(k), *c, i.opcode == Opcode::Add});
        }
    if (by_x.empty()) return;
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max(), MIN = std::numeric_limits<int64_t>::min();
    for (size_t b = 0; b < g.blocks.size(); ++b)
        for (size_t k = 0; k < g.blocks[b].insts.size(); ++k) {
            Inst& i = g.blocks[b].insts[k];
            if (i.dst < 0 || i.n != 2 || !(i.opcode == Opcode::Le || i.opcode == Opcode::Ge)) continue;
            auto it = by_x.find(i.a);
            auto bound = konst_of(i.b);
            if (it == by_x.end() || !bound) continue;
            bool upper = i.opcode == Opcode::Le;
            for (const Checked& ch : it->second) {
                bool before = ch.block == int64_t(b) ? ch.at < int64_t(k) : dom.has(int64_t(b), ch.block);
                bool holds = upper ? ch.sum && *bound >= MAX - ch.c : !ch.sum && *bound <= MIN + ch.c;
                if (!before || !holds) continue;
                i = konst(i.dst, 1);
                break;
            }
        }
}

void rem_from_quotient(Func& g, const Doms& dom) {
    // Quotients by (dividend, divisor) with the block that makes each.
    std::map<std::pair<int64_t, int64_t>, std::vector<std::pair<int64_t, int64_t>>> quots;
    // A remainder by a power of two stays: it is a mask for a dividend known
    // to be non-negative.
    std::vector<bool> power(g.vals.size(), false);
    for (const Block& blk : g.blocks)
        for (const Inst& c : blk.insts)
            if (c.opcode == Opcode::Const && c.dst >= 0 && c.imm > 0 && (c.imm & (c.imm - 1)) == 0) power[c.dst] = true;
    auto int_typed = [&](const Inst& i) {
        return g.vals[i.dst] == Ty::Int() && g.vals[i.a] == Ty::Int() && g.vals[i.b] == Ty::Int();
    };
    for (int64_t b : rpo(g)) {
        std::vector<Inst> out;
        bool changed = false;
        for (const Inst& i : g.blocks[b].insts) {
            if (i.dst < 0 || i.n != 2 || !(i.opcode == Opcode::Div || i.opcode == Opcode::Rem) || !int_typed(i)) {
                out.push_back(i);
                continue;
            }
            if (i.opcode == Opcode::Div) {
                quots[{i.a, i.b}].push_back({i.dst, b});
                out.push_back(i);
                continue;
            }
            int64_t q = -1;
            if (i.b >= int64_t(power.size()) || !power[i.b])
                for (auto [v, at] : quots[{i.a, i.b}])
                    if (dom.has(b, at)) q = v;
            if (q < 0) {
                out.push_back(i);
                continue;
            }
            // a - (a / b) * b: the product never exceeds the dividend's size
            // and the division has trapped already where either could.
            int64_t p = new_val(g, Ty::Int());
            out.push_back(inst(p, Opcode::Mul, {q, i.b}));
            out.push_back(inst(i.dst, Opcode::Sub, {i.a, p}));
            changed = true;
        }
        if (changed) g.blocks[b].insts = std::move(out);
    }
}

void drop_bounded(Func& g, const Folder& folder, const Doms& dom) {
    Ids preds(g.blocks.size(), 0);
    for (const Block& b : g.blocks)
        for (int64_t t : b.term.targets) ++preds[t];

    std::vector<BoundFact> facts;
    for (const Block& b : g.blocks) {
        if (b.term.kind != TermKind::Branch) continue;
        const Inst* c = folder.def(b.term.cond);
        if (!c || c->n != 2) continue;
        for (size_t e = 0; e < 2; ++e) {
            int64_t to = b.term.targets[e];
            if (preds[to] == 1) facts_of(*c, e, to, facts);
        }
    }
    if (facts.empty()) return;

    for (size_t b = 0; b < g.blocks.size(); ++b) {
        for (Inst& i : g.blocks[b].insts) {
            if (i.site < 0 || !(i.opcode == Opcode::Add || i.opcode == Opcode::Sub) || folder.int_of(i.b) != 1) continue;
            // x + 1 needs x below something; y - 1 needs y above something.
            bool below = i.opcode == Opcode::Add;
            for (const BoundFact& f : facts) {
                if (f.val == i.a && f.below == below && dom.has(static_cast<int64_t>(b), f.block)) {
                    i.site = -1;
                    break;
                }
            }
        }
    }
}

}  // namespace zyl::mir
