run chars_list_decode.zyl
