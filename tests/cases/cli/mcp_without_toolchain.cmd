mcp x
