run address_limit.zyl
