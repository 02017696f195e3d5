ask how "worker pool"
