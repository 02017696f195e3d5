// The copies, moves and destruction of the writer's state, compiled apart
// from the module writer (gen_module.cpp), which they would nearly double.
#include "x64/gen.hpp"

namespace zyl::x64 {

ZYL_COPY_MEMBERS_DEFS(Gen)

}  // namespace zyl::x64
