ask std --sig "() Json"
