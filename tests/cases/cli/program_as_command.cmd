hello.zyl
