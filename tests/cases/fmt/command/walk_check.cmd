fmt --check walk
