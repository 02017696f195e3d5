// Tuple patterns in `match`: each element is loaded and tested in turn, a
// failed element going to the arm's no block; names inside the pattern
// view the matched tuple's elements.
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/control/match.hpp"
#include "mir/lower/data/structs.hpp"

namespace zyl::mir {

bool tuple_test(Lower& lw, const ast::Pattern::TuplePat& p, const Val& s, int64_t yes, int64_t no) {
    if (s.ty.tag != TyTag::Tuple) {
        lw.problem(p.pos, "a tuple pattern on `" + s.ty.name() + "`");
        return false;
    }
    size_t n = p.elems.size();
    if (n != s.ty.ts.size()) {
        lw.problem(p.pos, "a pattern of " + std::to_string(n) + " elements on a `" + s.ty.name() + "`");
        return false;
    }
    for (size_t k = 0; k < n; k++) {
        Val e{load(lw, s.id, (int64_t)k, s.ty.ts[k]), s.ty.ts[k]};
        int64_t on = k + 1 == n ? yes : lw.new_block();
        if (!elem_test(lw, p.elems[k], e, on, no)) return false;
        if (k + 1 < n) {
            lw.seal(on);
            lw.cur = on;
        }
    }
    return true;
}

void tuple_bind(Lower& lw, const ast::Pattern::TuplePat& p, const Val& s) {
    if (s.ty.tag != TyTag::Tuple) return;
    for (size_t k = 0; k < p.elems.size() && k < s.ty.ts.size(); k++)
        bind_elem(lw, p.elems[k], Val{load(lw, s.id, (int64_t)k, s.ty.ts[k]), s.ty.ts[k]});
}

}  // namespace zyl::mir
