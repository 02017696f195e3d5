#include "mir/ir/verify.hpp"

namespace zyl::mir {

bool Doms::has(int64_t b, int64_t d) const {
    if (pre_of[b] < 0) return true;
    return pre_of[d] >= 0 && pre_of[d] <= pre_of[b] && pre_of[b] <= sub_end[d];
}

Ids post_order(const Func& f) {
    size_t nb = f.blocks.size();
    Ids order;
    order.reserve(nb);
    std::vector<char> seen(nb, 0);
    std::vector<size_t> taken(nb, 0);
    Ids stack;
    stack.reserve(nb);
    stack.push_back(0);
    seen[0] = 1;
    while (!stack.empty()) {
        int64_t top = stack.back();
        const Ids& ts = f.blocks[top].term.targets;
        if (taken[top] < ts.size()) {
            int64_t t = ts[taken[top]++];
            if (!seen[t]) {
                seen[t] = 1;
                stack.push_back(t);
            }
        } else {
            order.push_back(top);
            stack.pop_back();
        }
    }
    return order;
}

// Iterative dominators over post-order numbers, then pre-order intervals of
// the tree. Both walks keep explicit stacks so deep control flow is safe.
Doms dominators(const Func& f) {
    size_t nb = f.blocks.size();
    // Each block's predecessors in block order, all in one list: a list per
    // block cost an allocation each, and loops ask for this thousands of times.
    std::vector<int64_t> pred_at(nb + 1, 0);
    for (const Block& blk : f.blocks)
        for (int64_t t : blk.term.targets) ++pred_at[t + 1];
    for (size_t b = 0; b < nb; ++b) pred_at[b + 1] += pred_at[b];
    std::vector<int64_t> preds(pred_at[nb]);
    {
        std::vector<int64_t> fill(pred_at.begin(), pred_at.end() - 1);
        for (size_t b = 0; b < nb; ++b)
            for (int64_t t : f.blocks[b].term.targets) preds[fill[t]++] = static_cast<int64_t>(b);
    }

    Ids order = post_order(f);
    Ids post(nb, -1);
    for (size_t i = 0; i < order.size(); ++i) post[order[i]] = static_cast<int64_t>(i);

    Ids idom(nb, -1);
    idom[0] = 0;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int64_t i = static_cast<int64_t>(order.size()) - 2; i >= 0; --i) {
            int64_t b = order[i];
            int64_t pick = -1;
            for (int64_t j = pred_at[b]; j < pred_at[b + 1]; ++j) {
                int64_t p = preds[j];
                if (idom[p] == -1) continue;
                if (pick == -1) {
                    pick = p;
                    continue;
                }
                if (p == pick) continue;
                int64_t x = p, y = pick;
                while (x != y) {
                    while (post[x] < post[y]) x = idom[x];
                    while (post[y] < post[x]) y = idom[y];
                }
                pick = x;
            }
            if (pick != idom[b]) {
                idom[b] = pick;
                changed = true;
            }
        }
    }

    // The tree's children, each block's in the order the walk meets them.
    std::vector<int64_t> kid_at(nb + 1, 0);
    for (int64_t i = static_cast<int64_t>(order.size()) - 2; i >= 0; --i) ++kid_at[idom[order[i]] + 1];
    for (size_t b = 0; b < nb; ++b) kid_at[b + 1] += kid_at[b];
    std::vector<int64_t> children(kid_at[nb]);
    {
        std::vector<int64_t> fill(kid_at.begin(), kid_at.end() - 1);
        for (int64_t i = static_cast<int64_t>(order.size()) - 2; i >= 0; --i) {
            int64_t b = order[i];
            children[fill[idom[b]]++] = b;
        }
    }

    Doms d;
    d.pre_of.assign(nb, -1);
    d.sub_end.assign(nb, -1);
    d.pre_of[0] = 0;
    int64_t next = 1;
    std::vector<int64_t> pos(kid_at.begin(), kid_at.end() - 1);
    Ids stack;
    stack.reserve(order.size());
    stack.push_back(0);
    while (!stack.empty()) {
        int64_t top = stack.back();
        if (pos[top] < kid_at[top + 1]) {
            int64_t c = children[pos[top]++];
            d.pre_of[c] = next++;
            stack.push_back(c);
        } else {
            d.sub_end[top] = next - 1;
            stack.pop_back();
        }
    }
    d.idom_of = std::move(idom);
    return d;
}

}  // namespace zyl::mir
