/*
 * Sums values per string key in an open-addressing hash table with linear probing, then looks up a
 * run of keys and totals what it finds. The table doubles before it gets more than half full,
 * which leaves the empty slots that end each search.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct { char *key; size_t len; uint64_t hash; int64_t val; } Slot;
static Slot *tab;
/* Must stay a power of two, since cap - 1 is the probe mask. */
static uint64_t cap = 16, used = 0;

static uint64_t fnv(const char *p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; i++) h = (h ^ (unsigned char)p[i]) * 1099511628211ull;
    return h;
}
/* Returns the key's slot, or the empty one where it belongs; a null key tells the caller which. */
static Slot *find(const char *p, size_t n, uint64_t h) {
    for (uint64_t s = h & (cap - 1);; s = (s + 1) & (cap - 1)) {
        Slot *t = &tab[s];
        if (!t->key || (t->hash == h && t->len == n && memcmp(t->key, p, n) == 0)) return t;
    }
}
static void grow(void) {
    Slot *old = tab;
    uint64_t oc = cap;
    cap *= 2;
    tab = calloc(cap, sizeof *tab);
    for (uint64_t i = 0; i < oc; i++)
        if (old[i].key) *find(old[i].key, old[i].len, old[i].hash) = old[i];
    free(old);
}
static size_t key(char *buf, long v) { return (size_t)sprintf(buf, "key:%ld", v); }

int main(void) {
    long n = 1000000;
    char buf[32];
    tab = calloc(cap, sizeof *tab);
    for (long i = 0; i < n; i++) {
        size_t k = key(buf, i * 7919 % 1000003);
        uint64_t h = fnv(buf, k);
        Slot *s = find(buf, k, h);
        if (!s->key) {
            /* Growing frees the old array, so s must be found again. With cap 16 the ninth key
               triggers it: 2 * 9 > 16. */
            if (2 * (used + 1) > cap) { grow(); s = find(buf, k, h); }
            s->key = memcpy(malloc(k), buf, k), s->len = k, s->hash = h, s->val = 0, used++;
        }
        s->val += i % 7;
    }
    long hits = 0, sum = 0;
    for (long i = 0; i < n; i++) {
        size_t k = key(buf, i);
        Slot *s = find(buf, k, fnv(buf, k));
        if (s->key) hits++, sum += s->val;
    }
    printf("%llu keys, %ld hits, sum %ld\n", (unsigned long long)used, hits, sum);
    return 0;
}
