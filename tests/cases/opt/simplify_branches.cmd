mir --passes simplify simplify_branches.mir
