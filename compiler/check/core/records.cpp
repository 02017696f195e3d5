// The copy and move members of the checker's records, compiled once here:
// each record holds dozens of maps and lists.
#include "check/checker.hpp"

namespace zyl::check {

ZYL_COPY_MEMBERS_DEFS(BodyRecords)
ZYL_COPY_MEMBERS_DEFS(Decls)
ZYL_COPY_MEMBERS_DEFS(FnState)
ZYL_COPY_MEMBERS_DEFS(Analysis)

}  // namespace zyl::check
