/*
 * Builds 250000 separately allocated strings in a growing array, joins them with commas and
 * returns the joined length, ten times over.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static long build(long n) {
    char **parts = NULL;
    long cap = 0, len = 0;
    for (long i = 0; i < n; i++) {
        char buf[64];
        int k = snprintf(buf, sizeof buf, "item %ld of %ld", i, n);
        if (len == cap) {
            /* Doubling from 8 keeps reallocations few: 250000 items end at a capacity of 262144. */
            cap = cap ? cap * 2 : 8;
            parts = realloc(parts, cap * sizeof *parts);
        }
        parts[len] = malloc(k + 1);
        memcpy(parts[len++], buf, k + 1);
    }
    /* Starts with the number of commas, one fewer than the items, and zero for an empty list. */
    long total = len > 0 ? len - 1 : 0;
    for (long i = 0; i < len; i++) total += strlen(parts[i]);
    char *s = malloc(total + 1), *p = s;
    for (long i = 0; i < len; i++) {
        if (i > 0) *p++ = ',';
        size_t k = strlen(parts[i]);
        memcpy(p, parts[i], k);
        p += k;
    }
    *p = 0;
    long r = (long)strlen(s);
    for (long i = 0; i < len; i++) free(parts[i]);
    free(parts);
    free(s);
    return r;
}

int main(void) {
    long total = 0;
    for (int r = 0; r < 10; r++) total += build(250000);
    printf("%ld\n", total);
    return 0;
}
