load ../load/implicit
