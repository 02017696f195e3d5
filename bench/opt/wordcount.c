/*
 * Makes 5000 random words, draws from them ten million times and counts the draws in an
 * open-addressing table, then prints the distinct words and the sum of squared counts.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct { char *key; long n; } Slot;
/* Starts zeroed, so a null key means a free slot; at most 5000 words in 16384 slots let every
   search end. */
static Slot table[16384];

static long next(long seed) { return (seed * 16807) % 2147483647; }

static uint64_t hash(const char *s) {
    uint64_t h = 1469598103934665603ull;
    for (; *s; s++) h = (h ^ (unsigned char)*s) * 1099511628211ull;
    return h;
}

int main(void) {
    long seed = 12345;
    char *vocab[5000];
    for (int w = 0; w < 5000; w++) {
        seed = next(seed);
        int len = 1 + (seed / 65536) % 10;
        char *word = malloc(len + 1);
        for (int k = 0; k < len; k++) { seed = next(seed); word[k] = 'a' + (seed / 65536) % 26; }
        word[len] = 0;
        vocab[w] = word;
    }
    long distinct = 0;
    for (int i = 0; i < 10000000; i++) {
        seed = next(seed);
        const char *key = vocab[(seed / 32768) % 5000];
        uint64_t h = hash(key) & 16383;
        while (table[h].key && strcmp(table[h].key, key) != 0) h = (h + 1) & 16383;
        /* Stores the vocabulary's own pointer, yet lookups compare text, so a word generated twice
           is counted as one. */
        if (!table[h].key) { table[h].key = (char *)key; distinct++; }
        table[h].n++;
    }
    long squares = 0;
    for (int h = 0; h < 16384; h++) squares += table[h].n * table[h].n;
    printf("%ld distinct, sum of squared counts %ld\n", distinct, squares);
    return 0;
}
