// The copy and move members of the checker's records of bodies and
// declarations, compiled once here: each record holds dozens of maps and
// lists.
#include "check/checker.hpp"

namespace zyl::check {

ZYL_COPY_MEMBERS_DEFS(BodyRecords)
ZYL_COPY_MEMBERS_DEFS(Decls)
ZYL_COPY_MEMBERS_DEFS(Sig)

}  // namespace zyl::check
