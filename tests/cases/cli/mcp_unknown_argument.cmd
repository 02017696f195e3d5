mcp --stdio
