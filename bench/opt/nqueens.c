/*
 * Counts the ways to place 12 queens on a 12 by 12 board by backtracking row by row.
 */
#include <stdio.h>
#include <stdlib.h>

static long queens(int n, int row, int *cols) {
    if (row == n) return 1;
    long count = 0;
    for (int c = 0; c < n; c++) {
        int ok = 1;
        for (int r = 0; r < row; r++) {
            /* Two queens share a diagonal when their row and column distances are equal. */
            if (cols[r] == c || row - r == abs(c - cols[r])) { ok = 0; break; }
        }
        if (ok) {
            cols[row] = c;
            count += queens(n, row + 1, cols);
        }
    }
    return count;
}

int main(void) {
    int cols[32];
    printf("%ld\n", queens(12, 0, cols));
    return 0;
}
