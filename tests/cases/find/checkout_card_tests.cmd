card tests
