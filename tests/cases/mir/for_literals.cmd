mir for_literals.zyl
