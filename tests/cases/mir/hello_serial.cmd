mir hello.zyl
