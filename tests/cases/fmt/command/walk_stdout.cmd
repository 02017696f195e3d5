fmt --stdout walk
