build not_utf8_source.zyl -o prog
