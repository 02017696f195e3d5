ask std channel
