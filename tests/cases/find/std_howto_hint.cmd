ask std mutex
