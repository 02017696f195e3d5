/*
 * Multiplies two 400 by 400 matrices, stored as separately allocated rows, with the plain triple
 * loop and prints a sum of selected entries.
 */
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    int n = 400;
    double **a = malloc(n * sizeof *a), **b = malloc(n * sizeof *b), **c = malloc(n * sizeof *c);
    for (int i = 0; i < n; i++) {
        a[i] = malloc(n * sizeof **a);
        b[i] = malloc(n * sizeof **b);
        c[i] = malloc(n * sizeof **c);
        for (int j = 0; j < n; j++) {
            a[i][j] = (double)((i * j) % 7) * 0.5;
            b[i][j] = (double)((i + 2 * j) % 5) - 1.0;
        }
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double s = 0.0;
            for (int k = 0; k < n; k++) s += a[i][k] * b[k][j];
            c[i][j] = s;
        }
    double sum = 0.0;
    /* Takes one entry from each row; 3 and 400 share no factor, so each column is used once too. */
    for (int i = 0; i < n; i++) sum += c[i][(i * 3) % n];
    printf("%.3f\n", sum);
    return 0;
}
