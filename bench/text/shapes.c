/* Trait dispatch over a mixed list: the twin of shapes.zyl, each shape a
   heap object whose first word points to its kind's table of functions. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct Shape Shape;
typedef struct {
    int64_t (*area)(const Shape *);
    int64_t (*edges)(const Shape *);
    const char *(*name)(const Shape *);
} Table;
/* What a and b mean depends on the table: a square reads only a, a rectangle both sides, a
   triangle its base and one other length. */
struct Shape { const Table *t; int64_t a, b; };

static int64_t sq_area(const Shape *s) { return s->a * s->a; }
static int64_t sq_edges(const Shape *s) { return 4 * s->a; }
static const char *sq_name(const Shape *s) { (void)s; return "square"; }
static int64_t rect_area(const Shape *s) { return s->a * s->b; }
static int64_t rect_edges(const Shape *s) { return 2 * (s->a + s->b); }
static const char *rect_name(const Shape *s) { (void)s; return "rect"; }
/* Integer division drops the half: a = 3, b = 5 gives 7. */
static int64_t tri_area(const Shape *s) { return s->a * s->b / 2; }
/* One side of a and two of b: a = 3, b = 5 gives 13. */
static int64_t tri_edges(const Shape *s) { return s->a + 2 * s->b; }
static const char *tri_name(const Shape *s) { (void)s; return "triangle"; }
static const Table SQ = {sq_area, sq_edges, sq_name};
static const Table RECT = {rect_area, rect_edges, rect_name};
static const Table TRI = {tri_area, tri_edges, tri_name};

int main(void) {
    int64_t n = 1000000, seed = 12345;
    Shape **shapes = malloc(n * sizeof *shapes);
    for (int64_t i = 0; i < n; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        /* The added 1 keeps lengths above zero: a is 1 to 100 and b 1 to 50, while k picks one of
           three tables. */
        int64_t k = seed / 65536 % 3, a = seed / 8 % 100 + 1, b = seed / 1024 % 50 + 1;
        Shape *s = malloc(sizeof *s);
        s->t = k == 0 ? &SQ : k == 1 ? &RECT : &TRI;
        s->a = a;
        s->b = k == 0 ? 0 : b;
        shapes[i] = s;
    }
    int64_t total = 0;
    /* Area counts once a round and edges r times, so over 20 rounds a shape adds 20 * area + 190 *
       edges. A square of side 3 adds 180 + 2280 = 2460. */
    for (int64_t r = 0; r < 20; r++)
        for (int64_t i = 0; i < n; i++)
            total += shapes[i]->t->area(shapes[i]) + r * shapes[i]->t->edges(shapes[i]);
    int64_t squares = 0, rects = 0;
    for (int64_t i = 0; i < n; i++) {
        /* Kinds are told apart by the text the table returns; triangles are what remains of n in
           the printed line. */
        const char *nm = shapes[i]->t->name(shapes[i]);
        if (strcmp(nm, "square") == 0) squares++;
        else if (strcmp(nm, "rect") == 0) rects++;
    }
    printf("%lld %lld %lld %lld\n", (long long)total, (long long)squares, (long long)rects, (long long)(n - squares - rects));
    return 0;
}
