// A C function with extra arguments and one with fixed arguments.
int printf(const char *fmt, ...);
int abs(int x);
