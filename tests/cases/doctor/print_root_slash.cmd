doctor --print-root
