mir --help
