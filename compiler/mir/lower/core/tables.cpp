/*
 * Forwards the standard library's list of source module names to the lowering.
 */
#include "mir/lower/core/tables.hpp"

#include "stdfn/modules.hpp"

namespace zyl::mir {

const std::vector<std::string>& STD_ZYL() { return stdfn::source_module_names(); }

}  // namespace zyl::mir
