api --symbols src/pkg
