/*
 * Allocates, counts and frees many full binary trees of growing depth while one large tree stays
 * alive throughout.
 */
#include <stdio.h>
#include <stdlib.h>

typedef struct Node { struct Node *l, *r; } Node;

static Node *make(int d) {
    Node *n = malloc(sizeof *n);
    if (d == 0) { n->l = n->r = NULL; return n; }
    n->l = make(d - 1);
    n->r = make(d - 1);
    return n;
}

/* Nodes have two children or none, so testing l is enough. A tree of depth 4 gives 31. */
static long check(const Node *t) { return 1 + (t->l ? check(t->l) + check(t->r) : 0); }

static void drop(Node *t) {
    /* The children go first, because t can't be read once it is freed. */
    if (t->l) { drop(t->l); drop(t->r); }
    free(t);
}

int main(int argc, char **argv) {
    int min_depth = 4, max_depth = argc > 1 ? atoi(argv[1]) : 16;
    int stretch = max_depth + 1;
    Node *s = make(stretch);
    printf("stretch tree of depth %d\t check: %ld\n", stretch, check(s));
    drop(s);
    Node *long_lived = make(max_depth);
    for (int d = min_depth; d <= max_depth; d += 2) {
        /* Two levels deeper means a quarter of the trees, which keeps the node total per depth
           nearly level. */
        long iters = 1L << (max_depth - d + min_depth), total = 0;
        for (long i = 0; i < iters; i++) {
            Node *t = make(d);
            total += check(t);
            drop(t);
        }
        printf("%ld\t trees of depth %d\t check: %ld\n", iters, d, total);
    }
    printf("long lived tree of depth %d\t check: %ld\n", max_depth, check(long_lived));
    return 0;
}
