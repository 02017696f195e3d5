run --foo hello.zyl
