explain zebra --json
