// The header of the C header case: constants, an enum and a libc function.
#ifndef DEMO_H
#define DEMO_H
#define VERSION "1.2"
#define MAX_LEN (256)
#define MASK (1u << 4 | 1)
#define LIMIT (10 - 4 - 3)
typedef enum { RED, GREEN = 5, BLUE } color;
int abs(int x);
#endif
