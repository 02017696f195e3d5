selftest --fuzz 5
