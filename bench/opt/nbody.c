/*
 * Simulates five bodies under mutual gravity for five million steps and prints the total energy
 * before and after, so the drift shows the integration error. Positions, velocities and masses sit
 * in parallel arrays indexed by body, with the heavy central one at 0.
 */
#include <math.h>
#include <stdio.h>

static double energy(double *x, double *y, double *z, double *vx, double *vy, double *vz, double *m) {
    double e = 0.0;
    for (int i = 0; i < 5; i++) {
        e += 0.5 * m[i] * (vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i]);
        /* Starting at i + 1 takes each pair once, so its potential energy isn't subtracted twice. */
        for (int j = i + 1; j < 5; j++) {
            double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
            e -= m[i] * m[j] / sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
    return e;
}

int main(void) {
    /* With masses scaled by 4 * pi * pi the gravitational constant is 1, and days turns velocities
       per day into velocities per year. */
    double pi = 3.141592653589793, solar = 4.0 * pi * pi, days = 365.24;
    double x[5] = {0.0, 4.84143144246472090e+00, 8.34336671824457987e+00, 1.28943695621391310e+01, 1.53796971148509165e+01};
    double y[5] = {0.0, -1.16032004402742839e+00, 4.12479856412430479e+00, -1.51111514016986312e+01, -2.59193146099879641e+01};
    double z[5] = {0.0, -1.03622044471123109e-01, -4.03523417114321381e-01, -2.23307578892655734e-01, 1.79258772950371181e-01};
    double vx[5] = {0.0, 1.66007664274403694e-03 * days, -2.76742510726862411e-03 * days, 2.96460137564761618e-03 * days, 2.68067772490389322e-03 * days};
    double vy[5] = {0.0, 7.69901118419740425e-03 * days, 4.99852801234917238e-03 * days, 2.37847173959480950e-03 * days, 1.62824170038242295e-03 * days};
    double vz[5] = {0.0, -6.90460016972063023e-05 * days, 2.30417297573763929e-05 * days, -2.96589568540237556e-05 * days, -9.51592254519715870e-05 * days};
    double m[5] = {solar, 9.54791938424326609e-04 * solar, 2.85885980666130812e-04 * solar, 4.36624404335156298e-05 * solar, 5.15138902046611451e-05 * solar};
    double px = 0, py = 0, pz = 0;
    for (int i = 0; i < 5; i++) { px += vx[i] * m[i]; py += vy[i] * m[i]; pz += vz[i] * m[i]; }
    /* Body 0 starts at rest, so the sums hold the momentum of the other four; this velocity
       cancels it and keeps the system from drifting away. */
    vx[0] = -px / solar; vy[0] = -py / solar; vz[0] = -pz / solar;
    printf("%.9f\n", energy(x, y, z, vx, vy, vz, m));
    double dt = 0.01;
    for (int step = 0; step < 5000000; step++) {
        for (int i = 0; i < 5; i++)
            for (int j = i + 1; j < 5; j++) {
                double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
                double d2 = dx * dx + dy * dy + dz * dz;
                /* Time step over distance cubed: d2 = 4 gives 0.01 / 8 = 0.00125. */
                double mag = dt / (d2 * sqrt(d2));
                /* dx points from j to i, so i is pulled with a minus and j with a plus; the equal
                   and opposite changes preserve total momentum. */
                vx[i] = vx[i] - dx * m[j] * mag; vy[i] = vy[i] - dy * m[j] * mag; vz[i] = vz[i] - dz * m[j] * mag;
                vx[j] = vx[j] + dx * m[i] * mag; vy[j] = vy[j] + dy * m[i] * mag; vz[j] = vz[j] + dz * m[i] * mag;
            }
        /* Positions move only after all pairs are done, so every pair in a step sees the same
           positions. */
        for (int i = 0; i < 5; i++) { x[i] = x[i] + dt * vx[i]; y[i] = y[i] + dt * vy[i]; z[i] = z[i] + dt * vz[i]; }
    }
    printf("%.9f\n", energy(x, y, z, vx, vy, vz, m));
    return 0;
}
