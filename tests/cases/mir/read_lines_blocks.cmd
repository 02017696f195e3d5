mir read_lines_blocks.zyl "$ZYL_ROOT/compiler/rt/native"
