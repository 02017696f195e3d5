api --type src/pkg src/pkg/main.zyl 4 15
