api --text src/lib.zyl
