/*
 * Passes that change nothing: those returning a function hand back a copy of their input, and
 * those working in place leave theirs as it was.
 */
#include "mir/opt/later.hpp"

namespace zyl::mir {

// Even a module without a single list call gets false.
bool plain_lists(const Module&) { return false; }

Func vecloop(const Func& f, const OptSwitches&) { return f; }
Func interchange_loops(const Func& f, const OptSwitches&) { return f; }
Func bce_noting(const Func& f, bool, bool, bool, std::vector<std::string>&, const OptSwitches&) { return f; }
void vmap_loops(Func&, const OptSwitches&) {}
void slp_pairs(Func&) {}
std::vector<std::string> rk_explain(const std::string&, const Func&, const Func&, const Func&,
                                    const std::vector<std::string>&, const Module&) {
    return {};
}

}  // namespace zyl::mir
