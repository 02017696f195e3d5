fix --migrate nosuch
