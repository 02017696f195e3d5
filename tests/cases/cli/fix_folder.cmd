fix mcp_input
