// The copy and move members of the state of the body being checked and of
// an analysis's result, compiled once here, apart from the other records:
// together they took as long as two batches.
#include "check/checker.hpp"

namespace zyl::check {

ZYL_COPY_MEMBERS_DEFS(FnState)
ZYL_COPY_MEMBERS_DEFS(Analysis)

}  // namespace zyl::check
