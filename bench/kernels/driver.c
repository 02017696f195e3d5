/* Times the machine-code kernels beside the same loops in C on 10^7 doubles:
   driver BLOB ZIP AXPYF AXPY SUM16 ESCAPE (offsets into BLOB). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>

/* Must stay a multiple of 4, because c_sum reads a[i] to a[i + 3] in each step and has no loop for
   a remainder. */
#define N 10000000
#define POINTS 1000000
#define LIMIT 50

typedef void Zip(int64_t, double*, const double*, const double*, int64_t, int64_t);
typedef void Axpyf(double*, const double*, int64_t, double);
typedef void Sum16(const double*, const double*, int64_t, double*);
typedef void Escape(const double*, int64_t*, int64_t, int64_t, double, double);

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static double *a, *b, *c, *cr;
static int64_t* counts;
static double sink;

static void c_zip(void) { for (int64_t i = 0; i < N; i++) c[i] = a[i] + b[i]; }
static void c_axpy(void) { for (int64_t i = 0; i < N; i++) c[i] = c[i] + 0.5 * a[i]; }
/* Four separate running sums mean an addition need not wait for the one just before it; they are
   joined only at the end. */
static void c_sum(void) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int64_t i = 0; i < N; i += 4) { s0 += a[i]; s1 += a[i + 1]; s2 += a[i + 2]; s3 += a[i + 3]; }
    sink = s0 + s1 + s2 + s3;
}
static void c_escape(void) {
    for (int64_t k = 0; k < POINTS; k++) {
        double zr = 0, zi = 0;
        int64_t n = 0;
        while (n < LIMIT) {
            double r2 = zr * zr, i2 = zi * zi;
            /* The test comes before the step, so n counts completed steps and LIMIT marks a point
               that didn't escape. For cr = -2.0 the first step gives z = -2 + 0.3i, whose squared
               size 4.09 exceeds 4, so the count is 1. */
            if (r2 + i2 > 4.0) break;
            double nzi = 2.0 * zr * zi + 0.3;
            zr = r2 - i2 + cr[k];
            zi = nzi;
            n++;
        }
        counts[k] = n;
    }
}

static void* code;
/* Filled in argument order, so off[0] is ZIP, off[1] AXPYF, off[3] SUM16 and off[4] ESCAPE. */
static int64_t off[5];
static void k_zip(void) { ((Zip*)((char*)code + off[0]))(0, c, a, b, N, 0); }
static void k_axpy(void) { ((Axpyf*)((char*)code + off[1]))(c, a, N, 0.5); }
static void k_sum(void) { double out[4]; ((Sum16*)((char*)code + off[3]))(a, 0, N, out); sink = out[0]; }
static void k_escape(void) { ((Escape*)((char*)code + off[4]))(cr, counts, POINTS, LIMIT, 0.3, 4.0); }

/* Keeps the shortest of five runs, since interruptions by other work can only lengthen one. */
static double best(void (*f)(void)) {
    double m = 1e9;
    for (int r = 0; r < 5; r++) {
        double t0 = now();
        f();
        double t = now() - t0;
        if (t < m) m = t;
    }
    return m;
}

int main(int argc, char** argv) {
    if (argc < 7) return 2;
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 2;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    /* The blob is read into these pages and then called in place, so they must be both writable
       and executable. */
    code = mmap(0, size + 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fread(code, 1, size, f) != (size_t)size) return 2;
    fclose(f);
    for (int i = 0; i < 5; i++) off[i] = atoll(argv[2 + i]);
    a = malloc(N * 8); b = malloc(N * 8); c = malloc(N * 8);
    cr = malloc(POINTS * 8); counts = malloc(POINTS * 8);
    /* Writing c as well as a and b touches their pages before any timing starts. */
    for (int64_t i = 0; i < N; i++) { a[i] = 1.0 / (i + 1); b[i] = i * 0.5; c[i] = 0; }
    for (int64_t i = 0; i < POINTS; i++) cr[i] = -2.0 + 2.5 * i / POINTS;
    struct { const char* name; void (*kernel)(void); void (*loop)(void); } rows[] = {
        {"zip (add)", k_zip, c_zip}, {"axpy", k_axpy, c_axpy}, {"sum", k_sum, c_sum}, {"escape", k_escape, c_escape},
    };
    printf("%-10s %10s %10s %7s\n", "kernel", "kernel s", "C s", "ratio");
    /* The rows share their arrays: axpy starts from what zip left in c, and each of its runs adds
       to it. */
    for (int i = 0; i < 4; i++) {
        double k = best(rows[i].kernel), l = best(rows[i].loop);
        printf("%-10s %10.4f %10.4f %7.2f\n", rows[i].name, k, l, k / l);
    }
    /* Using sink in the exit status keeps the sum's result needed, so the compiler can't drop the
       loop behind it. */
    return sink == 12345.0;
}
