run case_blocks.zyl
