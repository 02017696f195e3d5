#pragma once
// Vector code helpers shared by the vectorising passes and the back ends.
#include "mir/ir/mir.hpp"

namespace zyl::mir {

// Whether instruction i is four-lane code, by the four-lane flag of each
// value id (ids past the list are not four-lane): "vend"; a "vsign" of a
// four-lane value; an instruction with a four-lane result; a "vstx" of a
// four-lane value.
bool vec4_inst(const Inst& i, const std::vector<bool>& four);

// f with every four-lane value split into two two-lane halves: the low half
// keeps the id, the high half gets a new one, and each four-lane instruction
// becomes the same operation on both halves; "vend" is dropped. For a
// back end whose vector registers hold two lanes.
Func split_vec4(const Func& f);

}  // namespace zyl::mir
