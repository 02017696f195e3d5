run with_read_copies.zyl
