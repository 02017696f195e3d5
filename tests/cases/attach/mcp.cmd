attach mcp
