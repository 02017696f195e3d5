ask std cube root
