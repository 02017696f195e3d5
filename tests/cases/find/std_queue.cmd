ask std queue
