diff spacing/old spacing/new --no-tests
