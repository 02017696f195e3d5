/*
 * Generates a million random letters and, for seven lengths k, counts each k-letter window in a
 * hash table, then looks up one probe string and prints the totals. Table entries point into the
 * text, which therefore has to stay in place.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Open addressing; a key is k letters of the text, kept as a pointer. */
typedef struct { const char *key; long n; } Slot;

static long next(long seed) { return (seed * 16807) % 2147483647; }

static uint64_t hash(const char *s, int k) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < k; i++) h = (h ^ (unsigned char)s[i]) * 1099511628211ull;
    return h;
}

int main(void) {
    long seed = 42;
    long n = 1000000;
    char *text = malloc(n + 1);
    for (long i = 0; i < n; i++) {
        seed = next(seed);
        /* The first seed is 42 * 16807 = 705894, so r is 10 and the letter is A. */
        long r = (seed / 65536) % 100;
        text[i] = r < 30 ? 'A' : r < 50 ? 'C' : r < 70 ? 'G' : 'T';
    }
    text[n] = 0;
    const char *probe = "GGTATTTTAATTTATAGT";
    int ks[] = {1, 2, 3, 4, 6, 12, 18};
    /* A power of two, so the mask can replace a modulo. At most a million keys in 2097152 slots
       leave empty ones, which end every probe walk. */
    uint64_t cap = 1 << 21, mask = cap - 1;
    Slot *table = malloc(cap * sizeof(Slot));
    for (int j = 0; j < 7; j++) {
        int k = ks[j];
        /* A null key marks a free slot, and stored keys carry no length, so entries of the
           previous k must go. */
        memset(table, 0, cap * sizeof(Slot));
        long distinct = 0;
        for (long i = 0; i + k <= n; i++) {
            const char *key = text + i;
            uint64_t h = hash(key, k) & mask;
            while (table[h].key && memcmp(table[h].key, key, k) != 0) h = (h + 1) & mask;
            if (!table[h].key) { table[h].key = key; distinct++; }
            table[h].n++;
        }
        long squares = 0, found = 0;
        for (uint64_t h = 0; h < cap; h++) squares += table[h].n * table[h].n;
        uint64_t h = hash(probe, k) & mask;
        while (table[h].key && memcmp(table[h].key, probe, k) != 0) h = (h + 1) & mask;
        if (table[h].key) found = table[h].n;
        printf("%d: %ld distinct, %.*s %ld, sum of squared counts %ld\n", k, distinct, k, probe, found, squares);
    }
    return 0;
}
