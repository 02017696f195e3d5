budget -- echo hi
