ask std
