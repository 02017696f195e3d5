#pragma once
// Looking at many files at once, and at the head of one: the freshness
// checks on the road of a cached run.
#include <optional>
#include <string>
#include <vector>

#include "host/sys.hpp"

namespace zyl::fs {

// The metadata of each path, none where it can't be looked at. A long list
// is looked at by a few threads at once: on a busy or virtual machine each
// look costs tens of microseconds, and a freshness check makes hundreds.
std::vector<std::optional<Metadata>> metadata_all(const std::vector<std::string>& paths);

}  // namespace zyl::fs
