explain nosuch.bind.1
