// The copy and move members of the module's declarations, compiled once
// here: the record holds dozens of maps and lists.
#include "mir/lower/core/decls.hpp"

namespace zyl::mir {

ZYL_COPY_MEMBERS_DEFS(Decls)
ZYL_COPY_MEMBERS_DEFS(Generics)

}  // namespace zyl::mir
