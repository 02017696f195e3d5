explain lex.block.4
