ask std net
