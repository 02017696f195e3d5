mir enum_sunk.zyl
