#pragma once
// Names close to a name: the one edit distance and the one "did you mean"
// choice that the parser's habits, the loader, the checker and `help` read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zyl::text {

// The edits, by code point, that turn a into b: insertions, deletions and
// substitutions, and with `swaps` a swap of two neighbours (`aera` for
// `area`), each one edit.
int64_t edit_distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b, bool swaps = true);
int64_t edit_distance(const std::string& a, const std::string& b, bool swaps = true);

// The known name nearest to `name`, swaps counting one edit: none for a name
// under three code points or when every other name is more than a third of
// its length off; of equally near names the smallest. The name itself is
// never suggested.
std::optional<std::string> suggest(const std::string& name, const std::vector<std::string>& known);

}  // namespace zyl::text
