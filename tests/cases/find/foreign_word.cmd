ask std length
