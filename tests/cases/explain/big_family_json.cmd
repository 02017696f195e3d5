explain big --json
