mir --passes hoisttests invariant_arith_lifted.mir
