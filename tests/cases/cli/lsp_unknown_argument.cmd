lsp --port 4000
