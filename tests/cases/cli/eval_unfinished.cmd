eval 'x := 2' 'x *'
