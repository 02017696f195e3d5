#pragma once
// The non-negativity table behind mark_nonneg (later.hpp), open to tests.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mir/ir/mir.hpp"
#include "mir/opt/bounds/ranges.hpp"

namespace zyl::mir {

// Whether i gives a value that is never negative when the values `nn`
// marks are not.
bool holds(const Inst& i, const std::vector<bool>& nn);
// Per value id, never negative; none when the rounds had not settled after
// max_rounds (a table still changing proves nothing).
std::optional<std::vector<bool>> nonneg_table(const Func& f, int64_t max_rounds);
// The functions every caller of which is a direct call in the module, by
// name, with their index: no function value names them and no entry starts.
std::map<std::string, size_t> called_only(const Module& m);
// Per function, the lists it makes and keeps to itself (no parameter among
// the lists that reach them) whose every element lies in a range narrower
// than the element type's, every store into them seen: the list's value
// and the range.
std::vector<std::vector<std::pair<int64_t, VRange>>> local_elem_ranges(const Module& m);

}  // namespace zyl::mir
