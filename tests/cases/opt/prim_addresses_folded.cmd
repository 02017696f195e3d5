mir --passes primfold prim_addresses_folded.mir
