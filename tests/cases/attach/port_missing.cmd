attach --port
