run memo_fib.zyl
