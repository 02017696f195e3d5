#pragma once
// The functions of the standard UI module whose bodies are runtime calls:
// the clipboard and the readiness test of a channel.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Emits the whole body of "std.ui.clipboard_set", "std.ui.clipboard_get" or
// "std.ui.chan_ready" as one runtime call and finishes the function; false
// (nothing emitted) for any other key.
bool ui_builtin_body(Lower& lw, const ast::FnDecl& f, const std::string& key, const std::string& name,
                     const Ids& params);

}  // namespace zyl::mir
