// Tuple patterns in `match`: each element is loaded and tested in turn, a
// failed element going to the arm's no block; names inside the pattern
// view the matched tuple's elements.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool Lower::tuple_test(const ast::Pattern::TuplePat& p, const Val& s, int64_t yes, int64_t no) {
    if (s.ty.tag != TyTag::Tuple) {
        this->problem(p.pos, "a tuple pattern on `" + s.ty.name() + "`");
        return false;
    }
    size_t n = p.elems.size();
    if (n != s.ty.ts.size()) {
        this->problem(p.pos, "a pattern of " + std::to_string(n) + " elements on a `" + s.ty.name() + "`");
        return false;
    }
    for (size_t k = 0; k < n; k++) {
        Val e{this->load(s.id, (int64_t)k, s.ty.ts[k]), s.ty.ts[k]};
        int64_t on = k + 1 == n ? yes : this->new_block();
        if (!this->elem_test(p.elems[k], e, on, no)) return false;
        if (k + 1 < n) {
            this->seal(on);
            this->cur = on;
        }
    }
    return true;
}

void Lower::tuple_bind(const ast::Pattern::TuplePat& p, const Val& s) {
    if (s.ty.tag != TyTag::Tuple) return;
    for (size_t k = 0; k < p.elems.size() && k < s.ty.ts.size(); k++)
        this->bind_elem(p.elems[k], Val{this->load(s.id, (int64_t)k, s.ty.ts[k]), s.ty.ts[k]});
}

}  // namespace zyl::mir
