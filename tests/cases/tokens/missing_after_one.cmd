tokens crlf.zyl missing.zyl program.zyl
