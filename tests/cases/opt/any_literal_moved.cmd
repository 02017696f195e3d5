mir --passes anymove any_literal_moved.mir
