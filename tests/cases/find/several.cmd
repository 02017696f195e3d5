ask std get
