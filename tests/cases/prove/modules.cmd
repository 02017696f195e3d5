prove modules
