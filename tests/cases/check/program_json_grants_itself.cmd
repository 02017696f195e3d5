check grants_itself.json
