/*
 * Sorts three million integers, then 300000 records by key and as many strings by text, using
 * qsort. One seed runs through all three parts, so changing the size of one changes the data of
 * the next.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct { long key; char *name; } Rec;

/* The seed stays below 2^31, so the product fits a 64-bit long. */
static long next(long seed) { return (seed * 1103515245 + 12345) % 2147483648L; }

static int cmp_long(const void *a, const void *b) {
    long x = *(const long *)a, y = *(const long *)b;
    /* Gives 1, 0 or -1 without subtracting, since a long difference could be cut off when returned
       as int. */
    return (x > y) - (x < y);
}
static int cmp_rec(const void *a, const void *b) {
    long x = ((const Rec *)a)->key, y = ((const Rec *)b)->key;
    return (x > y) - (x < y);
}
static int cmp_str(const void *a, const void *b) {
    /* qsort passes pointers to the elements, which are themselves char pointers. Order is by
       bytes, so "10" comes before "9". */
    return strcmp(*(char *const *)a, *(char *const *)b);
}

int main(void) {
    long seed = 42;
    long n = 3000000;
    long *xs = malloc(n * sizeof(long));
    for (long i = 0; i < n; i++) { seed = next(seed); xs[i] = seed; }
    qsort(xs, n, sizeof(long), cmp_long);
    long sum = 0;
    /* Weighting by position makes the checksum depend on the order as well as the values. */
    for (long i = 0; i < n; i++) sum += xs[i] % 1000 * (i % 256);
    printf("ints: %ld %ld %ld checksum %ld\n", xs[0], xs[n / 2], xs[n - 1], sum);
    long m = 300000;
    Rec *rs = malloc(m * sizeof(Rec));
    for (long i = 0; i < m; i++) {
        seed = next(seed);
        long key = seed % 1000000;
        char buf[32];
        int len = snprintf(buf, sizeof buf, "rec%ld", key);
        rs[i].key = key;
        rs[i].name = memcpy(malloc(len + 1), buf, len + 1);
    }
    qsort(rs, m, sizeof(Rec), cmp_rec);
    sum = 0;
    /* qsort may leave equal keys in any order, but equal keys have equal names, so the sum stays
       the same. */
    for (long i = 0; i < m; i++) sum += (rs[i].key % 1000 + (long)strlen(rs[i].name)) * (i % 256);
    printf("records: %s %s checksum %ld\n", rs[0].name, rs[m - 1].name, sum);
    char **ss = malloc(m * sizeof(char *));
    for (long i = 0; i < m; i++) {
        seed = next(seed);
        char buf[32];
        int len = snprintf(buf, sizeof buf, "%ld", seed % 10000000);
        ss[i] = memcpy(malloc(len + 1), buf, len + 1);
    }
    qsort(ss, m, sizeof(char *), cmp_str);
    sum = 0;
    for (long i = 0; i < m; i++) sum += (long)strlen(ss[i]) * (i % 256);
    printf("texts: %s %s checksum %ld\n", ss[0], ss[m - 1], sum);
    return 0;
}
