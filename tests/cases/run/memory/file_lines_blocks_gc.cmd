run file_lines_blocks.zyl
