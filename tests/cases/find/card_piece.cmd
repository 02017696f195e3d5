card struc
