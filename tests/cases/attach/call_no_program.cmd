attach call
