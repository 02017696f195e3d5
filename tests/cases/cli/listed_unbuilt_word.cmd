verify --check c.json
