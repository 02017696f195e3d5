new --no-agent .
