run swap_buffers.zyl
