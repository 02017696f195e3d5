ask std split on whitespace
