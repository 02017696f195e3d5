ask std share value
