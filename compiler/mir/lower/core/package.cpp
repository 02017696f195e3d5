// The lowering's two entries, alone in their file: the compile tests link a
// recording stand-in of their own in their place.
#include "mir/lower/core/lower.hpp"

namespace zyl::mir {

Result<Module, Problems> lower_package_par(const std::vector<Source>& input, const std::optional<ast::Program>& rt,
                                           int64_t lazy, const std::set<std::string>& auto_par,
                                           const OptSwitches& opts, const ContractProver& prover) {
    return lower_input(input, rt, lazy, auto_par, opts, true, prover);
}

Result<Module, Problems> lower_package(const std::vector<Source>& input, const std::optional<ast::Program>& rt,
                                       int64_t lazy, const OptSwitches& opts) {
    return lower_input(input, rt, lazy, {}, opts, false);
}

}  // namespace zyl::mir
