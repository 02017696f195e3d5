#pragma once
// The system calls' state of one round: the next C binding index (system/ffi.cpp).
#include <cstdint>

namespace zyl::mir {

struct SystemState {
    int64_t ffi_k = 0;
};

}  // namespace zyl::mir
