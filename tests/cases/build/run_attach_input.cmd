run --attach-input trait_no_result.zyl
