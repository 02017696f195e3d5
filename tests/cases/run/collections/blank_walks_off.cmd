run blank_walks.zyl
