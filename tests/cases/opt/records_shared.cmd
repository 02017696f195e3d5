mir --passes share records_shared.mir
