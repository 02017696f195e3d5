#pragma once

#include <cstdint>

namespace zyl::test_support {

// How long a program a unit test builds and runs (natively, under qemu or
// wine) may take before it counts as hung. Only a hang guard, never a
// verdict: on two busy cores a run of 1,000 X25519 rounds took over 20 s.
inline constexpr int64_t RUN_LIMIT_MS = 600000;

}  // namespace zyl::test_support
