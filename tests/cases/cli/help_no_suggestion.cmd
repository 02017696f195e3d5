help ex
