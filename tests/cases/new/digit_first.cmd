new 1app
