ask std digest of a text
