/*
 * Walks through every order of ten numbers, counts the prefix reversals needed to bring 0 to the
 * front, and prints the alternating sum of those counts and the largest one.
 */
#include <stdio.h>

int main(void) {
    int n = 10, perm[16], perm1[16], count[16];
    for (int i = 0; i < n; i++) { perm1[i] = i; count[i] = 0; }
    int max_flips = 0, checksum = 0, sign = 1, r = n;
    for (;;) {
        while (r != 1) { count[r - 1] = r; r--; }
        for (int i = 0; i < n; i++) perm[i] = perm1[i];
        int flips = 0, k;
        while ((k = perm[0]) != 0) {
            for (int lo = 0, hi = k; lo < hi; lo++, hi--) { int t = perm[lo]; perm[lo] = perm[hi]; perm[hi] = t; }
            flips++;
        }
        if (flips > max_flips) max_flips = flips;
        checksum += sign * flips;
        sign = -sign;
        /* Rotates the first r + 1 entries left by one, moving to a longer prefix once count[r] is
           used up: 0 1 2 becomes 1 0 2. */
        for (;;) {
            if (r == n) { printf("%d\nPfannkuchen(%d) = %d\n", checksum, n, max_flips); return 0; }
            int p0 = perm1[0];
            for (int i = 0; i < r; i++) perm1[i] = perm1[i + 1];
            perm1[r] = p0;
            if (--count[r] > 0) break;
            r++;
        }
    }
}
