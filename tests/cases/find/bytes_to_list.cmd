ask std bytes to list
