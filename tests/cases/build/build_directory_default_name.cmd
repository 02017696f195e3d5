build tool
