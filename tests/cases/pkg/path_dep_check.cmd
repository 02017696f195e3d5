check pathdep/app
