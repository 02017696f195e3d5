mir --passes allocinline,sroa small_calls.mir
