run args.zyl first "two words" é
