check if_on_int.json
