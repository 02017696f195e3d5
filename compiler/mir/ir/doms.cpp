#include "mir/ir/verify.hpp"

namespace zyl::mir {

bool Doms::has(int64_t b, int64_t d) const {
    if (pre_of[b] < 0) return true;
    return pre_of[d] >= 0 && pre_of[d] <= pre_of[b] && pre_of[b] <= sub_end[d];
}

Ids post_order(const Func& f) {
    size_t nb = f.blocks.size();
    Ids order;
    std::vector<bool> seen(nb, false);
    std::vector<size_t> taken(nb, 0);
    Ids stack = {0};
    seen[0] = true;
    while (!stack.empty()) {
        int64_t top = stack.back();
        const Ids& ts = f.blocks[top].term.targets;
        if (taken[top] < ts.size()) {
            int64_t t = ts[taken[top]++];
            if (!seen[t]) {
                seen[t] = true;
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
    std::vector<Ids> preds(nb);
    for (size_t b = 0; b < nb; ++b)
        for (int64_t t : f.blocks[b].term.targets) preds[t].push_back(static_cast<int64_t>(b));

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
            for (int64_t p : preds[b]) {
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

    std::vector<Ids> children(nb);
    for (int64_t i = static_cast<int64_t>(order.size()) - 2; i >= 0; --i) {
        int64_t b = order[i];
        children[idom[b]].push_back(b);
    }

    Doms d;
    d.pre_of.assign(nb, -1);
    d.sub_end.assign(nb, -1);
    d.pre_of[0] = 0;
    int64_t next = 1;
    std::vector<size_t> pos(nb, 0);
    Ids stack = {0};
    while (!stack.empty()) {
        int64_t top = stack.back();
        if (pos[top] < children[top].size()) {
            int64_t c = children[top][pos[top]++];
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
