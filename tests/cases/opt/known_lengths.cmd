mir --passes constlen known_lengths.mir
