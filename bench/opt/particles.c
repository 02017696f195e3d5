/*
 * Moves 4096 pseudo-random particles through 20000 time steps with gravity, side walls and a
 * floor, then prints the sum of all coordinates and velocities.
 */
#include <stdio.h>

typedef struct { double x, y, z, vx, vy, vz; } Particle;

static long next(long seed) { return (seed * 16807) % 2147483647; }

static void step(Particle *ps, int n, double dt) {
    for (int i = 0; i < n; i++) {
        Particle *p = &ps[i];
        /* The velocity changes first, so the position below already uses the new one. */
        p->vy -= 9.81 * dt;
        p->x += p->vx * dt;
        p->y += p->vy * dt;
        p->z += p->vz * dt;
        if (p->x < 0.0 || p->x > 1.0) p->vx = -p->vx;
        /* Mirrors the particle above the floor and keeps 90% of its speed: y = -0.002 and vy = -1
           become 0.002 and 0.9. */
        if (p->y < 0.0) { p->y = -p->y; p->vy = -0.9 * p->vy; }
        if (p->z < 0.0 || p->z > 1.0) p->vz = -p->vz;
    }
}

int main(void) {
    enum { N = 4096 };
    static Particle ps[N];
    long seed = 7;
    for (int i = 0; i < N; i++) {
        double v[5];
        for (int k = 0; k < 5; k++) { seed = next(seed); v[k] = (double)seed / 2147483647.0; }
        ps[i] = (Particle){v[0], v[1], v[2], v[3] - 0.5, 0.0, v[4] - 0.5};
    }
    for (int t = 0; t < 20000; t++) step(ps, N, 0.001);
    double sum = 0.0;
    for (int i = 0; i < N; i++) sum += ps[i].x + ps[i].y + ps[i].z + ps[i].vx + ps[i].vy + ps[i].vz;
    printf("%.9f\n", sum);
    return 0;
}
