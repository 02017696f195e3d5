fmt --stdout unmarked
