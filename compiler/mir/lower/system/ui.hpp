#pragma once
// The standard-module functions whose bodies are runtime calls: the UI's
// clipboard and readiness test of a channel, std.regex's memo of compiled
// patterns and std.bigint's rows of products by one limb.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Emits the whole body of "std.ui.clipboard_set", "std.ui.clipboard_get",
// "std.ui.chan_ready", "std.regex.memo_get", "std.regex.memo_put" or
// std.bigint's rows ("row_mul", "row_mul_add", "row_mul_sub", "row_add",
// "row_sub", "mag_mul_small", "mul_school", "sqr_rows") as one runtime call
// and finishes the function; false (nothing emitted) for any other key.
bool runtime_body(Lower& lw, const ast::FnDecl& f, const std::string& key, const std::string& name,
                  const Ids& params);

}  // namespace zyl::mir
