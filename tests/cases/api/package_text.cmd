api --text src/pkg
