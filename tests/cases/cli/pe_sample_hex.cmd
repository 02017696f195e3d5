pe-sample hex
