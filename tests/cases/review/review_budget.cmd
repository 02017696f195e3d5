review --budget 0 x..y
