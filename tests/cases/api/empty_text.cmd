api --text src/empty.zyl
