#pragma once
// The non-negativity table behind mark_nonneg (later.hpp), open to tests.
#include <cstdint>
#include <optional>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

// Whether i gives a value that is never negative when the values `nn`
// marks are not.
bool holds(const Inst& i, const std::vector<bool>& nn);
// Per value id, never negative; none when the rounds had not settled after
// max_rounds (a table still changing proves nothing).
std::optional<std::vector<bool>> nonneg_table(const Func& f, int64_t max_rounds);

}  // namespace zyl::mir
