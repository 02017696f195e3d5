check prelude_line.json
