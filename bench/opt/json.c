/*
 * Builds a JSON array of 20000 records in memory, then parses it 240 times by recursive descent,
 * adding up the numbers and counting the keys. Each reader takes an index and returns the one just
 * past what it read, while one Tally collects the totals.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct { long sum, keys; } Tally;
static const char *cs;
static long n_cs;

static int is_space(char c) { return c == ' ' || c == '\n'; }
static long skip(long i) { while (i < n_cs && is_space(cs[i])) i++; return i; }
static long read_value(long i, Tally *t);

static long read_number(long j, Tally *t) {
    long n = 0;
    while (j < n_cs && cs[j] >= '0' && cs[j] <= '9') n = n * 10 + (cs[j++] - '0');
    t->sum += n;
    return j;
}
static long read_key(long i, Tally *t) {
    /* i is at the opening quote; the scan ends at the next quote, so keys can't contain escaped
       ones. */
    long j = i + 1;
    while (cs[j] != '"') j++;
    t->keys++;
    return j + 1;
}
static long read_list(long i, Tally *t) {
    long j = skip(i);
    while (cs[j] != ']') { j = skip(read_value(j, t)); if (cs[j] == ',') j = skip(j + 1); }
    return j + 1;
}
static long read_object(long i, Tally *t) {
    long j = skip(i);
    while (cs[j] != '}') {
        /* After the key, skip reaches the colon and the + 1 steps over it. */
        j = skip(read_key(j, t)) + 1;
        j = skip(read_value(j, t));
        if (cs[j] == ',') j = skip(j + 1);
    }
    return j + 1;
}
static long read_value(long i, Tally *t) {
    long j = skip(i);
    if (cs[j] == '[') return read_list(j + 1, t);
    if (cs[j] == '{') return read_object(j + 1, t);
    return read_number(j, t);
}

int main(void) {
    size_t cap = 1 << 24, len = 0;
    char *buf = malloc(cap);
    len += sprintf(buf + len, "[");
    for (int k = 0; k < 20000; k++) {
        if (k > 0) len += sprintf(buf + len, ",\n");
        len += sprintf(buf + len, "{\"id\": %d, \"pos\": [%d, %d, %d], \"tag\": {\"a\": %d, \"b\": [1, 2, 3]}}", k,
                       k % 97, k % 89, k % 83, k % 7);
    }
    len += sprintf(buf + len, "]");
    cs = buf;
    n_cs = (long)len;
    Tally t = {0, 0};
    /* The tally isn't reset between passes; with five keys a record, each pass adds 100000. */
    for (int r = 0; r < 240; r++) read_value(0, &t);
    printf("sum %ld, keys %ld\n", t.sum, t.keys);
    return 0;
}
