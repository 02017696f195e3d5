#pragma once
// The calls' state of one round: function values, nested functions and the
// `ref` a receiver was read through (calls/).
#include <cstdint>
#include <string>

#include "host/members.hpp"
#include "host/omap.hpp"

namespace zyl::mir {

struct CallsState {
    // Function values and nested functions (calls/closure.cpp, calls/fnlit.cpp).
    int64_t fnlits = 0;
    OrderedSet local_fn_names;
    int64_t ref_recv = -1;  // the `ref` the last receiver was read through, or -1
    // The `ref` cell a `mut self` call changes: entered once its arguments
    // are made, so one that leaves early (`?`) leaves the cell free.
    int64_t ref_enter = -1;

    ZYL_COPY_MEMBERS(CallsState)
};

}  // namespace zyl::mir
