attach bogus --port 9
