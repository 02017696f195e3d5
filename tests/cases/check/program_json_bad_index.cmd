check bad_index.json
