ask net.Conn
