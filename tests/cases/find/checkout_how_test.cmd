ask how to test
