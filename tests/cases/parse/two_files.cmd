parse empty.zyl statements.zyl
