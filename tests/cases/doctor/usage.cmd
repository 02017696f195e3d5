doctor --json --bogus
