ask std shuffle a list
