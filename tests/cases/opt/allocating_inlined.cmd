mir --passes allocinline small_calls.mir
