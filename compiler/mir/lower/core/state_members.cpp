// The copy and move members of the topics' state records, compiled once
// here: the records hold dozens of maps and lists.
#include "mir/lower/calls/calls_state.hpp"
#include "mir/lower/conc/conc_state.hpp"
#include "mir/lower/core/const_state.hpp"
#include "mir/lower/errors/errors_state.hpp"
#include "mir/lower/own/own_state.hpp"

namespace zyl::mir {

ZYL_COPY_MEMBERS_DEFS(ConcState)
ZYL_COPY_MEMBERS_DEFS(OwnState)
ZYL_COPY_MEMBERS_DEFS(ErrorsState)
ZYL_COPY_MEMBERS_DEFS(CallsState)
ZYL_COPY_MEMBERS_DEFS(ConstState)

}  // namespace zyl::mir
