help testkit
