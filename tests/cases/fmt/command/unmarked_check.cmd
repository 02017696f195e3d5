fmt --check unmarked
