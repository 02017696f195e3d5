ask std map values keep keys
