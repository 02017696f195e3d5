#include "mir/ir/verify.hpp"

#include <algorithm>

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

// Immediate dominators by semi-dominators (Semi-NCA), then pre-order
// intervals of the tree. The walks keep explicit stacks so deep control flow
// is safe. The iteration over post-order numbers this replaced cost the
// square of the depth at a join of many branches (a long `match`).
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

    // A depth-first walk from the entry: each reached block's number, the
    // block at each number, and the number of its parent in the walk.
    Ids num(nb, -1), vertex, parent;
    vertex.reserve(order.size());
    parent.reserve(order.size());
    {
        std::vector<size_t> taken(nb, 0);
        Ids stack{0};
        num[0] = 0;
        vertex.push_back(0);
        parent.push_back(0);
        while (!stack.empty()) {
            int64_t top = stack.back();
            const Ids& ts = f.blocks[top].term.targets;
            if (taken[top] == ts.size()) {
                stack.pop_back();
                continue;
            }
            int64_t t = ts[taken[top]++];
            if (num[t] >= 0) continue;
            num[t] = static_cast<int64_t>(vertex.size());
            vertex.push_back(t);
            parent.push_back(num[top]);
            stack.push_back(t);
        }
    }
    int64_t n = static_cast<int64_t>(vertex.size());
    // Semi-dominators by walk numbers, over a forest linked in reverse walk
    // order whose paths compress: label holds the least semi-dominator on
    // the path from a number up to (not including) its tree's root.
    Ids semi(n), label(n), anc(n, -1), climb;
    for (int64_t i = 0; i < n; ++i) semi[i] = label[i] = i;
    auto eval = [&](int64_t v) {
        if (anc[v] < 0) return v;
        climb.clear();
        for (int64_t x = v; anc[anc[x]] >= 0; x = anc[x]) climb.push_back(x);
        for (auto it = climb.rbegin(); it != climb.rend(); ++it) {
            int64_t x = *it, a = anc[x];
            if (semi[label[a]] < semi[label[x]]) label[x] = label[a];
            anc[x] = anc[a];
        }
        return label[v];
    };
    for (int64_t i = n - 1; i >= 1; --i) {
        int64_t w = vertex[i];
        for (int64_t j = pred_at[w]; j < pred_at[w + 1]; ++j) {
            int64_t p = num[preds[j]];
            if (p < 0) continue;
            semi[i] = std::min(semi[i], semi[eval(p)]);
        }
        anc[i] = parent[i];
    }
    // Each immediate dominator is the nearest ancestor of the walk's parent
    // (in the tree found so far) at or above the semi-dominator.
    Ids inum(n, 0);
    for (int64_t i = 1; i < n; ++i) {
        int64_t d = parent[i];
        while (d > semi[i]) d = inum[d];
        inum[i] = d;
    }
    Ids idom(nb, -1);
    for (int64_t i = 0; i < n; ++i) idom[vertex[i]] = vertex[inum[i]];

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
