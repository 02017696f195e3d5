/*
 * Reads the file named by the first argument into memory, counts its whitespace-separated words in
 * a hash table, and prints the total, the number of distinct words and the ten most frequent.
 * Table entries point into the text buffer instead of copying, so that buffer must outlive the
 * table. Ranking is one pass over the table that keeps a short sorted array.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct { const char *word; size_t len; uint64_t hash; int64_t count; } Slot;
static Slot *tab;
/* A power of two, as the probe masks with cap - 1. */
static uint64_t cap = 1024, used = 0;

static uint64_t fnv(const char *p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; i++) h = (h ^ (unsigned char)p[i]) * 1099511628211ull;
    return h;
}

/* Stops at the word or at the first empty slot; main keeps the table at most half full, so there
   is one. */
static Slot *find(const char *p, size_t n, uint64_t h) {
    for (uint64_t s = h & (cap - 1);; s = (s + 1) & (cap - 1)) {
        Slot *t = &tab[s];
        if (!t->word || (t->hash == h && t->len == n && memcmp(t->word, p, n) == 0)) return t;
    }
}

static void grow(void) {
    Slot *old = tab;
    uint64_t oc = cap;
    cap *= 2;
    tab = calloc(cap, sizeof *tab);
    /* The stored hash places each entry anew without reading its text again. */
    for (uint64_t i = 0; i < oc; i++)
        if (old[i].word) *find(old[i].word, old[i].len, old[i].hash) = old[i];
    free(old);
}

static int blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

/* Higher counts come first, ties go by byte order, and a prefix precedes the longer word: "the"
   before "then". */
static int before(const Slot *a, const Slot *b) {
    if (a->count != b->count) return a->count > b->count;
    size_t n = a->len < b->len ? a->len : b->len;
    int c = memcmp(a->word, b->word, n);
    return c < 0 || (c == 0 && a->len < b->len);
}

int main(int argc, char **argv) {
    FILE *f = fopen(argv[1], "rb");
    if (!f) return 1;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *text = malloc(size + 1);
    if (fread(text, 1, size, f) != (size_t)size) return 1;
    fclose(f);
    tab = calloc(cap, sizeof *tab);
    int64_t total = 0;
    for (long i = 0; i < size;) {
        while (i < size && blank(text[i])) i++;
        long start = i;
        while (i < size && !blank(text[i])) i++;
        /* Only blanks were left, so there is no word to count. */
        if (i == start) break;
        size_t n = i - start;
        uint64_t h = fnv(text + start, n);
        Slot *s = find(text + start, n, h);
        if (!s->word) {
            if (2 * (used + 1) > cap) { grow(); s = find(text + start, n, h); }
            s->word = text + start, s->len = n, s->hash = h, s->count = 0, used++;
        }
        s->count++;
        total++;
    }
    /* Ten results and one spare: with ten held, the shift below pushes the last into index 10,
       where k no longer counts it. */
    Slot top[11];
    int k = 0;
    for (uint64_t i = 0; i < cap; i++) {
        if (!tab[i].word) continue;
        int j = k;
        while (j > 0 && before(&tab[i], &top[j - 1])) j--;
        if (j < 10) {
            memmove(&top[j + 1], &top[j], (k - j) * sizeof *top);
            top[j] = tab[i];
            if (k < 10) k++;
        }
    }
    printf("%lld words, %llu distinct\n", (long long)total, (unsigned long long)used);
    /* Words have no ending zero in the buffer, so the length limits the print. */
    for (int i = 0; i < k; i++) printf("%.*s %lld\n", (int)top[i].len, top[i].word, (long long)top[i].count);
    return 0;
}
