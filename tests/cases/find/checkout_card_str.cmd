card str
