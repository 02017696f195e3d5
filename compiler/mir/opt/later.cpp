#include "mir/opt/later.hpp"

namespace zyl::mir {

Func hoist_loads(const Func& f, const OptSwitches&) { return f; }
Func known_lists(const Func& f, const OptSwitches&) { return f; }
Func iv_sums(const Func& f, const OptSwitches&) { return f; }
Func keep_lengths(const Func& f) { return f; }
Func fill(const Func& f, bool) { return f; }
Func hoist_headers(const Func& f, const OptSwitches&) { return f; }
void promote(Func&, const OptSwitches&) {}

}  // namespace zyl::mir
