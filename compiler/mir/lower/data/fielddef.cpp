// Field defaults: a struct literal that leaves a field out gets the field's
// declared default, evaluated at the literal each time it runs, after the
// given fields and in field order.
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"

namespace zyl::mir {

bool has_defaults(const Lower& lw, const std::string& key) { return lw.field_defaults.has(key); }

bool fill_defaults(Lower& lw, const std::string& key, const std::vector<std::pair<std::string, Ty>>& slots, Ids& vs) {
    if (!has_defaults(lw, key)) return true;
    const auto defaults = *lw.field_defaults.find(key);
    for (size_t k = 0; k < slots.size() && k < vs.size(); k++) {
        if (vs[k] != -1 || k >= defaults.size() || !defaults[k]) continue;
        const ast::Expr& d = *defaults[k];
        const Ty& want = slots[k].second;
        auto v = lw.lower_value(d, want);
        if (!v) return false;
        // convert wraps optionals, settles empty lists and reports a
        // mismatch at the default itself.
        vs[k] = lw.convert(*v, want, expr_pos(d));
    }
    return true;
}

}  // namespace zyl::mir
