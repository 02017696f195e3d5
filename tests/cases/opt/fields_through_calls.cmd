mir --passes fieldcalls fields_through_calls.mir
