mir bad_syntax.zyl
