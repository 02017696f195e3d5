// The copy and move members of the function being built, compiled once here:
// the record holds dozens of maps and lists.
#include "mir/lower/core/fn_build.hpp"

namespace zyl::mir {

ZYL_COPY_MEMBERS_DEFS(FnBuild)

}  // namespace zyl::mir
