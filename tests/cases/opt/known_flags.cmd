mir --passes knownflag known_flags.mir
