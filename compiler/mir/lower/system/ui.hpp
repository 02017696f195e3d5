#pragma once
// The standard-module functions whose bodies are runtime calls: the UI's
// clipboard and readiness test of a channel, and std.regex's memo of
// compiled patterns.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Emits the whole body of "std.ui.clipboard_set", "std.ui.clipboard_get",
// "std.ui.chan_ready", "std.regex.memo_get" or "std.regex.memo_put" as one
// runtime call and finishes the function; false (nothing emitted) for any
// other key.
bool runtime_body(Lower& lw, const ast::FnDecl& f, const std::string& key, const std::string& name,
                  const Ids& params);

}  // namespace zyl::mir
