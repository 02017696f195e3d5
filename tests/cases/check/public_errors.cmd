check --no-fix public_errors
