load cycle
