run pathdep/app
