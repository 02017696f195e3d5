new --no-agent my-app
