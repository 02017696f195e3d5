// Four-lane code as pairs of two-lane instructions.
#include <map>

#include "mir/ir/loops.hpp"
#include "mir/opt/vector/vec.hpp"

namespace zyl::mir {

namespace {

bool four_at(const std::vector<bool>& four, int64_t v) { return v >= 0 && v < int64_t(four.size()) && four[v]; }

// The blocks in reverse postorder from the entry, then the unreachable ones:
// a value's definition comes before its uses, so its high half is known when
// they are rebuilt, whatever the block numbers are.
Ids definition_order(const Func& f) {
    size_t n = f.blocks.size();
    std::vector<bool> seen(n, false);
    Ids post;
    std::vector<std::pair<int64_t, size_t>> stack;
    if (n > 0) {
        stack.push_back({0, 0});
        seen[0] = true;
    }
    while (!stack.empty()) {
        auto& [b, k] = stack.back();
        const Ids& next = f.blocks[b].term.targets;
        if (k < next.size()) {
            int64_t t = next[k++];
            if (t >= 0 && t < int64_t(n) && !seen[t]) {
                seen[t] = true;
                stack.push_back({t, 0});
            }
            continue;
        }
        post.push_back(b);
        stack.pop_back();
    }
    Ids order(post.rbegin(), post.rend());
    for (size_t b = 0; b < n; ++b)
        if (!seen[b]) order.push_back(int64_t(b));
    return order;
}

}  // namespace

bool vec4_inst(const Inst& i, const std::vector<bool>& four) {
    if (i.opcode == Opcode::Vend) return true;
    if (i.opcode == Opcode::Vsign) return four_at(four, i.a);
    if (i.dst >= 0) return four_at(four, i.dst);
    return i.opcode == Opcode::Vstx && four_at(four, i.arg(2));
}

Func split_vec4(const Func& f) {
    std::vector<bool> four(f.vals.size(), false);
    bool any = false;
    for (size_t v = 0; v < f.vals.size(); ++v)
        if (f.vals[v].is_vec4()) four[v] = any = true;
    Func g = f;
    if (!any) return g;
    std::map<int64_t, int64_t> high;
    auto hi = [&](int64_t v) {
        auto it = high.find(v);
        return it == high.end() ? v : it->second;
    };
    // A four-lane block parameter becomes its low half, and its high half a
    // new parameter after the others; every edge into the block passes the
    // high halves of its arguments there, in the same order. The entry
    // block's parameters are the function's and keep their number.
    std::vector<Ids> four_params(g.blocks.size());
    for (size_t b = 1; b < g.blocks.size(); ++b) {
        Block& blk = g.blocks[b];
        size_t n = blk.params.size();
        for (size_t k = 0; k < n; ++k) {
            int64_t p = blk.params[k];
            if (!four_at(four, p)) continue;
            four_params[b].push_back(int64_t(k));
            g.vals[p] = Ty::Vec2();
            int64_t h = new_val(g, Ty::Vec2());
            high[p] = h;
            blk.params.push_back(h);
        }
    }
    for (int64_t bi : definition_order(g)) {
        Block& blk = g.blocks[bi];
        bool touched = false;
        for (const Inst& i : blk.insts) touched = touched || vec4_inst(i, four);
        if (!touched) continue;
        std::vector<Inst> out;
        std::map<int64_t, int64_t> plus16;
        // The address of the high half. A byte index moves by 16 (computed
        // once per index in a block); an element index keeps its index and
        // moves its element offset by 2.
        auto high_access = [&](const Inst& i) {
            Inst h = i;
            h.site = -1;
            if (i.imm != 1) {
                h.fimm = double(i.elem_off() + 2);
                return h;
            }
            int64_t ix = i.arg(1);
            auto it = plus16.find(ix);
            if (it == plus16.end()) {
                int64_t k = new_val(g, Ty::Int());
                Inst c = inst(k, Opcode::Const, {});
                c.imm = 16;
                out.push_back(c);
                int64_t s = new_val(g, Ty::Int());
                out.push_back(inst(s, Opcode::Add, {ix, k}));
                it = plus16.emplace(ix, s).first;
            }
            return h.with_arg(1, it->second);
        };
        for (const Inst& i : blk.insts) {
            if (!vec4_inst(i, four)) {
                out.push_back(i);
                continue;
            }
            switch (i.opcode) {
                case Opcode::Vend: break;
                case Opcode::Vsplat:
                    g.vals[i.dst] = Ty::Vec2();
                    out.push_back(i);
                    break;
                case Opcode::Vsign: {
                    int64_t t = new_val(g, Ty::Vec2());
                    out.push_back(inst(t, Opcode::Vor, {i.a, hi(i.a)}));
                    out.push_back(inst(i.dst, Opcode::Vsign, {t}));
                    break;
                }
                case Opcode::Vldx: {
                    Inst h = high_access(i);
                    g.vals[i.dst] = Ty::Vec2();
                    out.push_back(i);
                    h.dst = new_val(g, Ty::Vec2());
                    high[i.dst] = h.dst;
                    out.push_back(h);
                    break;
                }
                case Opcode::Vstx: {
                    Inst h = high_access(i);
                    out.push_back(i);
                    out.push_back(h.with_arg(2, hi(i.arg(2))));
                    break;
                }
                default: {
                    g.vals[i.dst] = Ty::Vec2();
                    out.push_back(i);
                    int64_t d = new_val(g, Ty::Vec2());
                    high[i.dst] = d;
                    Ids args;
                    for (int64_t x : i.operands()) args.push_back(hi(x));
                    out.push_back(inst(d, i.opcode, args));
                    break;
                }
            }
        }
        blk.insts = std::move(out);
    }
    for (Block& blk : g.blocks) {
        Term& t = blk.term;
        for (size_t e = 0; e < t.targets.size() && e < t.args.size(); ++e)
            for (int64_t k : four_params.at(t.targets[e]))
                t.args[e].push_back(hi(t.args[e].at(k)));
    }
    return g;
}

}  // namespace zyl::mir
