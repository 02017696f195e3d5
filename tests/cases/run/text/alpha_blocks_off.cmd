run alpha_blocks.zyl
