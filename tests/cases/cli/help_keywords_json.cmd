help --json --keywords
