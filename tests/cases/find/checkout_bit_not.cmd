ask std flip bits
