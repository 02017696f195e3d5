#pragma once
// Capabilities that a package's functions reach although its manifest
// doesn't grant them: one report per grant and capability.
#include "check/checker.hpp"

namespace zyl::check {

// Capabilities reached beyond a package's grant.
std::vector<Diag> check_grants(const Checker& c);

}  // namespace zyl::check
