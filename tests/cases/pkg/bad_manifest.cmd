check badpkg
