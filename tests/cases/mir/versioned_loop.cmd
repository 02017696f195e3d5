mir versioned_loop.zyl
