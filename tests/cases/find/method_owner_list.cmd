ask net.Server.accept
