ask std fs.read_lines
