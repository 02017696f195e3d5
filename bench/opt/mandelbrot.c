/*
 * Counts the points of a 2000 by 2000 grid that stay within distance 2 of the origin through 50
 * steps of z = z * z + c.
 */
#include <stdio.h>

int main(void) {
    int size = 2000;
    long inside = 0;
    for (int y = 0; y < size; y++) {
        double ci = 2.0 * (double)y / (double)size - 1.0;
        for (int x = 0; x < size; x++) {
            double cr = 2.0 * (double)x / (double)size - 1.5, zr = 0, zi = 0;
            int escaped = 0;
            for (int k = 0; k < 50 && !escaped; k++) {
                /* t holds back the new real part, because zi still needs the old zr. */
                double t = zr * zr - zi * zi + cr;
                zi = 2.0 * zr * zi + ci;
                zr = t;
                if (zr * zr + zi * zi > 4.0) escaped = 1;
            }
            if (!escaped) inside++;
        }
    }
    printf("%ld of %ld points inside\n", inside, (long)size * size);
    return 0;
}
