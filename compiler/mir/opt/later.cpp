#include "mir/opt/later.hpp"

namespace zyl::mir {

bool plain_lists(const Module&) { return false; }

Func hoist_loads(const Func& f, const OptSwitches&) { return f; }
Func known_lists(const Func& f, const OptSwitches&) { return f; }
Func bce_noting(const Func& f, bool, bool, bool, std::vector<std::string>&, const OptSwitches&) { return f; }
Func iv_sums(const Func& f, const OptSwitches&) { return f; }
Func keep_lengths(const Func& f) { return f; }
Func fill(const Func& f, bool) { return f; }
Func hoist_headers(const Func& f, const OptSwitches&) { return f; }
void promote(Func&, const OptSwitches&) {}
std::vector<std::string> rk_explain(const std::string&, const Func&, const Func&, const Func&,
                                    const std::vector<std::string>&, const Module&) {
    return {};
}

}  // namespace zyl::mir
