#pragma once
// The "help: " hint the driver prints after a native-subset refusal.
#include <string>

namespace zyl::mir {

// The hint for a refusal message; empty when no specific hint applies.
std::string subset_hint(const std::string& message);

}  // namespace zyl::mir
