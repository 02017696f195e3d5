run list_literal_lends.zyl
