/*
 * Drains a first-in, first-out job queue whose jobs can add more jobs, then a last-in, first-out
 * stack, summing values from both.
 */
#include <stdio.h>
#include <stdlib.h>

typedef struct { long id, cost; } Job;

int main(int argc, char **argv) {
    long n = argc > 1 ? atol(argv[1]) : 2000000;
    /* next goes from n to at most 3 * n, so no more than 3 * n jobs are queued and the slots need
       no reuse. */
    long cap = 4 * n, head = 0, tail = 0, t = 0, next = n;
    Job *q = malloc(sizeof(Job) * cap);
    for (long i = 0; i < n; i++) q[tail++] = (Job){i, i % 7};
    while (head < tail) {
        Job j = q[head++];
        t += j.cost * (j.id % 3);
        if (j.cost == 3 && next < 3 * n) {
            q[tail++] = (Job){next, next % 5};
            next++;
        }
    }
    long *st = malloc(sizeof(long) * n), len = n;
    for (long i = 0; i < n; i++) st[i] = i % 1000;
    while (len > 0) t += st[--len];
    printf("%ld %ld\n", t, next);
    free(q);
    free(st);
    return 0;
}
