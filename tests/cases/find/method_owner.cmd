ask Listener.accept
