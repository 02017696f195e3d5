run frame_lists.zyl
