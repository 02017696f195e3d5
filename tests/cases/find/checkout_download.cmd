ask std download url
