check --no-fix private_fields
