ask std char
