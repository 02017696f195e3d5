// The copy and move members of the topics' bookkeeping, compiled once here:
// the record holds dozens of maps and lists.
#include "mir/lower/core/topic_state.hpp"

namespace zyl::mir {

ZYL_COPY_MEMBERS_DEFS(TopicState)

}  // namespace zyl::mir
