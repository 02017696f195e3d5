run --no-attach
