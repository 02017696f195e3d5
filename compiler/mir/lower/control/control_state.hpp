#pragma once
// The control topic's state of one round: the unwinding of `defer` (control/).
#include <cstdint>

namespace zyl::mir {

struct ControlState {
    int64_t unwinds = 0;
    bool defer_running = false;
};

}  // namespace zyl::mir
