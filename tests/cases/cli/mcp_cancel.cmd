mcp
