#pragma once
// `zyl mcp`: the toolchain's commands as an MCP server on stdio.

namespace zyl::main {

int mcp_command();

}  // namespace zyl::main
