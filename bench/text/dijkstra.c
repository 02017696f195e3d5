// The C twin of dijkstra.zyl.
#include <stdio.h>
#include <stdlib.h>

typedef struct { long to, w; } Edge;
// A list of all zeros is a valid empty one: realloc on a null pointer allocates, so the calloc in
// main is all the set-up the lists need.
typedef struct { Edge *e; long n, cap; } Edges;
// Binary min-heap on keys: the children of i are 2i+1 and 2i+2. keys[i] and vals[i] form one
// entry, so every swap must move both.
typedef struct { long *keys, *vals; long n, cap; } Heap;

static void edges_push(Edges *l, Edge e) {
    if (l->n == l->cap) {
        l->cap = l->cap ? 2 * l->cap : 4;
        l->e = realloc(l->e, l->cap * sizeof(Edge));
    }
    l->e[l->n++] = e;
}

static void heap_push(Heap *h, long k, long v) {
    if (h->n == h->cap) {
        h->cap = h->cap ? 2 * h->cap : 16;
        h->keys = realloc(h->keys, h->cap * sizeof(long));
        h->vals = realloc(h->vals, h->cap * sizeof(long));
    }
    long i = h->n++;
    h->keys[i] = k;
    h->vals[i] = v;
    // Sift up until the parent is no larger; an entry added at 5 is compared with 2, then 0.
    while (i > 0) {
        long p = (i - 1) / 2;
        if (h->keys[p] <= h->keys[i]) break;
        long tk = h->keys[p]; h->keys[p] = h->keys[i]; h->keys[i] = tk;
        long tv = h->vals[p]; h->vals[p] = h->vals[i]; h->vals[i] = tv;
        i = p;
    }
}

// Needs n > 0 and returns the value only, so a caller that wants the key reads keys[0] first.
static long heap_pop(Heap *h) {
    long top = h->vals[0];
    long last = h->n - 1;
    h->keys[0] = h->keys[last];
    h->vals[0] = h->vals[last];
    h->n = last;
    long i = 0, n = h->n;
    for (;;) {
        long l = 2 * i + 1, m = i;
        if (l < n && h->keys[l] < h->keys[m]) m = l;
        // Compared with the smaller so far, not with i, so the swap lifts the lesser child and
        // keeps the heap order.
        if (l + 1 < n && h->keys[l + 1] < h->keys[m]) m = l + 1;
        if (m == i) break;
        long tk = h->keys[m]; h->keys[m] = h->keys[i]; h->keys[i] = tk;
        long tv = h->vals[m]; h->vals[m] = h->vals[i]; h->vals[i] = tv;
        i = m;
    }
    return top;
}

static long *dijkstra(Edges *adj, long n, long src) {
    long *dist = malloc(n * sizeof(long));
    for (long i = 0; i < n; i++) dist[i] = 1000000000000L;
    dist[src] = 0;
    Heap h = {0};
    heap_push(&h, 0, src);
    while (h.n > 0) {
        long d = h.keys[0];
        long u = heap_pop(&h);
        // Entries are never updated in place. A node pushed at 9 and then at 5 is settled by the
        // 5; the 9 comes out later and is skipped here.
        if (d > dist[u]) continue;
        for (long k = 0; k < adj[u].n; k++) {
            Edge e = adj[u].e[k];
            long nd = d + e.w;
            if (nd < dist[e.to]) {
                dist[e.to] = nd;
                heap_push(&h, nd, e.to);
            }
        }
    }
    free(h.keys);
    free(h.vals);
    return dist;
}

int main(void) {
    long n = 200000, seed = 12345, s = 0;
    Edges *adj = calloc(n, sizeof(Edges));
    for (long i = 0; i < n; i++) {
        for (int k = 0; k < 5; k++) {
            seed = (seed * 1103515245 + 12345) % 2147483648L;
            edges_push(&adj[i], (Edge){seed % n, seed % 1000 + 1});
        }
        // This ring edge makes every node reachable, so the 1000000000000 start value never gets
        // into the sum.
        edges_push(&adj[i], (Edge){(i + 1) % n, 1000});
    }
    for (long round = 0; round < 3; round++) {
        long *dist = dijkstra(adj, n, round);
        for (long i = 0; i < n; i++) s += dist[i];
        free(dist);
    }
    printf("%ld\n", s);
    return 0;
}
