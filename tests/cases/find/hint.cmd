ask std regex please
