mir --passes ushr,ucmp logical_shifts.mir
