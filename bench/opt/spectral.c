/*
 * Estimates the largest singular value of a matrix by repeated multiplication; entries are
 * computed by a() on demand instead of stored.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

/* a(0, 1) is 1/2 and a(1, 0) is 1/3, so the transposed product needs its own function. */
static double a(long i, long j) { return 1.0 / (double)((i + j) * (i + j + 1) / 2 + i + 1); }

static void times(const double *v, double *out, int n) {
    for (int i = 0; i < n; i++) { double s = 0; for (int j = 0; j < n; j++) s += a(i, j) * v[j]; out[i] = s; }
}
static void times_t(const double *v, double *out, int n) {
    for (int i = 0; i < n; i++) { double s = 0; for (int j = 0; j < n; j++) s += a(j, i) * v[j]; out[i] = s; }
}

int main(void) {
    int n = 2600;
    double *u = malloc(n * sizeof *u), *v = malloc(n * sizeof *v), *t = malloc(n * sizeof *t);
    for (int i = 0; i < n; i++) u[i] = 1.0;
    /* t holds the halfway product, since the output can't overwrite the input still being read. */
    for (int k = 0; k < 10; k++) { times(u, t, n); times_t(t, v, n); times(v, t, n); times_t(t, u, n); }
    double vbv = 0, vv = 0;
    for (int i = 0; i < n; i++) { vbv += u[i] * v[i]; vv += v[i] * v[i]; }
    printf("%.9f\n", sqrt(vbv / vv));
    return 0;
}
