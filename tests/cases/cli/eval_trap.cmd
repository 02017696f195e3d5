eval 'xs := [1]' 'xs.len()' 'xs[5]'
