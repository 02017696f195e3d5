ask std read a file by lines
