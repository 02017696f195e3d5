new taken
