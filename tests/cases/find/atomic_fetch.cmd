ask std atomic fetch
