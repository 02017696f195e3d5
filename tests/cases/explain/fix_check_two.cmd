explain fix.check.2
