// A compare that only its block's branch reads moves to the block's end,
// where the back end fuses it with the branch: the lowering of `xs.pop()`
// computes the new length between its test and the branch, which left the
// test's flag in a register to be tested again.
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void compares_last(Func& f) {
    Ids uses = use_counts(f);
    for (Block& blk : f.blocks) {
        int64_t c = blk.term.cond;
        auto& is = blk.insts;
        if (blk.term.kind != TermKind::Branch || c < 0 || uses[size_t(c)] != 1 || is.size() < 2 || is.back().dst == c)
            continue;
        for (size_t k = is.size() - 1; k-- > 0;) {
            if (is[k].dst != c) continue;
            if (is_compare(is[k].opcode)) {
                Inst x = is[k];
                is.erase(is.begin() + int64_t(k));
                is.push_back(x);
            }
            break;
        }
    }
}

}  // namespace zyl::mir
