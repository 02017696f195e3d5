ask std mutex swap
