help help --json
