/*
 * Builds lines of text, then splits, joins, replaces and changes case on them, and prints totals
 * that depend on each result. Strings carry their length and own their memory: every operation
 * returns a fresh copy and leaves its input alone, so main frees each intermediate once the next
 * one exists. A list owns the strings pushed to it.
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct { char *p; size_t n; } Str;
typedef struct { Str *v; size_t n, cap; } List;

static void push(List *l, Str s) {
    if (l->n == l->cap) { l->cap = l->cap ? 2 * l->cap : 4; l->v = realloc(l->v, l->cap * sizeof *l->v); }
    l->v[l->n++] = s;
}
/* Takes n bytes from anywhere, even the middle of a string, and adds a zero that n does not count. */
static Str dup(const char *p, size_t n) { Str s = {malloc(n + 1), n}; memcpy(s.p, p, n); s.p[n] = 0; return s; }
/* Yields one more piece than there are separators, so "a,,b" gives "a", "" and "b", and empty text
   gives one empty piece. sep must not be empty, as its length is what moves start on. */
static List split(Str s, const char *sep) {
    List l = {0};
    size_t m = strlen(sep), start = 0;
    for (;;) {
        char *at = memmem(s.p + start, s.n - start, sep, m);
        if (!at) break;
        push(&l, dup(s.p + start, at - (s.p + start)));
        start = at - s.p + m;
    }
    push(&l, dup(s.p + start, s.n - start));
    return l;
}
static Str join(List l, const char *sep) {
    size_t m = strlen(sep), n = 0;
    /* Sizes the result first: a separator goes before every piece but the first. */
    for (size_t i = 0; i < l.n; i++) n += l.v[i].n + (i ? m : 0);
    Str r = {malloc(n + 1), n};
    char *d = r.p;
    for (size_t i = 0; i < l.n; i++) {
        if (i) memcpy(d, sep, m), d += m;
        memcpy(d, l.v[i].p, l.v[i].n), d += l.v[i].n;
    }
    *d = 0;
    return r;
}
static size_t count(Str s, const char *t) {
    size_t m = strlen(t), k = 0;
    /* Stepping by the whole match counts without overlap: "aa" occurs once in "aaa". */
    for (char *at = s.p; (at = memmem(at, s.p + s.n - at, t, m)); at += m) k++;
    return k;
}
static Str replace(Str s, const char *from, const char *to) {
    size_t m = strlen(from), tl = strlen(to), k = count(s, from);
    /* Matches do not overlap, so k * m is at most s.n and the unsigned size cannot wrap. The loop
       below must scan just as count does, or this size would be wrong. */
    Str r = {malloc(s.n + k * tl - k * m + 1), s.n + k * tl - k * m};
    char *d = r.p, *src = s.p, *at;
    while ((at = memmem(src, s.p + s.n - src, from, m))) {
        memcpy(d, src, at - src), d += at - src;
        memcpy(d, to, tl), d += tl;
        src = at + m;
    }
    memcpy(d, src, s.p + s.n - src), d += s.p + s.n - src;
    *d = 0;
    return r;
}
static Str mapcase(Str s, int up) {
    Str r = {malloc(s.n + 1), s.n};
    /* The cast matters where char is signed: toupper and tolower accept only unsigned char values
       and EOF. */
    for (size_t i = 0; i < s.n; i++) r.p[i] = up ? toupper((unsigned char)s.p[i]) : tolower((unsigned char)s.p[i]);
    r.p[s.n] = 0;
    return r;
}
static void drop(List l) { for (size_t i = 0; i < l.n; i++) free(l.v[i].p); free(l.v); }

int main(void) {
    int n = 200000;
    List lines = {0};
    char buf[200];
    for (int i = 0; i < n; i++) {
        int k = snprintf(buf, sizeof buf, "id%d,Name Of %d,city-%d,%d,note about item %d", i, i % 977, i % 31, i * 7 % 1000, i);
        push(&lines, dup(buf, k));
    }
    Str text = join(lines, "\n");
    drop(lines);
    long fields = 0, hits = 0, total = 0;
    List out = {0};
    List ls = split(text, "\n");
    for (size_t i = 0; i < ls.n; i++) {
        List parts = split(ls.v[i], ",");
        /* Four commas to a line, so each adds 5. */
        fields += parts.n;
        Str joined = join(parts, ";");
        drop(parts);
        Str r = replace(joined, "item", "thing");
        free(joined.p);
        if (memmem(r.p, r.n, "thing 1", 7)) hits++;
        char *p = memmem(r.p, r.n, "city-3", 6);
        if (p) total += p - r.p;
        Str u = mapcase(r, 1);
        Str l = mapcase(u, 0);
        total += l.n + u.n;
        free(r.p), free(u.p);
        /* The list takes over l, which is why only r and u are freed. */
        push(&out, l);
    }
    Str all = join(out, "\n");
    printf("%ld fields, %ld hits, total %ld, %zu bytes, %zu things\n", fields, hits, total, all.n, count(all, "thing"));
    return 0;
}
