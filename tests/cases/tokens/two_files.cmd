tokens two_spaces.zyl crlf.zyl
