/*
 * Counts the primes below 20 million five times with a byte-per-number sieve.
 */
#include <stdio.h>
#include <stdlib.h>

static long sieve(long n) {
    char *composite = calloc(n, 1);
    long count = 0;
    for (long i = 2; i < n; i++)
        if (!composite[i]) {
            count++;
            /* Smaller multiples of i were already marked by smaller primes. */
            for (long j = i * i; j < n; j += i) composite[j] = 1;
        }
    free(composite);
    return count;
}

int main(void) {
    long total = 0;
    for (int r = 0; r < 5; r++) total += sieve(20000000);
    printf("%ld\n", total);
    return 0;
}
