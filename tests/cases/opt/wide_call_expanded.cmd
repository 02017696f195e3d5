mir --passes expand wide_call_expanded.mir
