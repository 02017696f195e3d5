#pragma once
// The runtime's text entries as the rewrites that append in place see them
// (the lowering's for locals, the pipeline's for fields of records in the
// frame).
#include "mir/ir/mir.hpp"

namespace zyl::mir {

// A call of an entry that gives a string block of its own, which no one
// else holds until the function hands it on.
bool fresh_str_call(const Inst& i);
// A call of an entry that reads a string and keeps nothing of it.
bool reads_str_only(const Inst& i);

}  // namespace zyl::mir
