#pragma once
// Where a `use c "HEADER"` line looks for its header: beside the file that
// uses it, then in the fixed system include directories. The build cache
// keys the same paths, so both ask here.
#include <optional>
#include <string>
#include <vector>

namespace zyl::cheader {

// The paths looked at, in order; an absolute header is its only candidate.
std::vector<std::string> header_candidates(const std::string& header, const std::string& dir);
// The first candidate that exists, or none.
std::optional<std::string> find_header(const std::string& header, const std::string& dir);

}  // namespace zyl::cheader
