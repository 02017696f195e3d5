test x
