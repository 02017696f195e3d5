selftest --fuzz 5 soon
