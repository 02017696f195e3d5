#pragma once
// `zyl lsp`: a language server on stdio: diagnostics and formatting.
#include <string>

namespace zyl::main {

int lsp_command(const std::string& std_dir);

}  // namespace zyl::main
