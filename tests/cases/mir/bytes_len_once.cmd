mir bytes_len_once.zyl
