eval 'use bigint' 'bigint.from_int(6) * bigint.from_int(7)' 'use path' 'path.ext("a/b.txt")'
