/*
 * Computes the same kind of flip count over all orders of ten numbers, but in a function that
 * returns the checksum and maximum through pointers and copies each order with memcpy.
 */
#include <stdio.h>
#include <string.h>

static void fannkuch(int n, int *checksum, int *max_flips) {
    int perm[16], perm1[16], count[16], sign = 1, r = n;
    for (int i = 0; i < n; i++) { perm1[i] = i; count[i] = 0; }
    *checksum = 0;
    *max_flips = 0;
    for (;;) {
        while (r != 1) { count[r - 1] = r; r--; }
        memcpy(perm, perm1, sizeof(int) * n);
        int flips = 0;
        /* Works on the copy, since perm1 must survive to produce the next order. For 2 0 1 the
           reversals give 1 0 2, then 0 1 2, so flips is 2. */
        while (perm[0] != 0) {
            int k = perm[0];
            for (int i = 0, j = k; i < j; i++, j--) { int t = perm[i]; perm[i] = perm[j]; perm[j] = t; }
            flips++;
        }
        if (flips > *max_flips) *max_flips = flips;
        *checksum += sign * flips;
        sign = -sign;
        for (;;) {
            if (r == n) return;
            int p0 = perm1[0];
            for (int i = 0; i < r; i++) perm1[i] = perm1[i + 1];
            perm1[r] = p0;
            if (--count[r] > 0) break;
            r++;
        }
    }
}

int main(void) {
    int n = 10, c, m;
    fannkuch(n, &c, &m);
    printf("%d\nPfannkuchen(%d) = %d\n", c, n, m);
    return 0;
}
