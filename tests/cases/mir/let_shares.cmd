mir let_shares.zyl
