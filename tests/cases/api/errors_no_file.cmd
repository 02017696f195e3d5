check --errors
