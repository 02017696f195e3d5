run elem_methods.zyl
