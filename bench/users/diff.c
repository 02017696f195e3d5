// C twin of diff.zyl: the same lines, table and hunks.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static long seed = 1234;
// Dropping the low 16 bits leaves 0 to 32767.
static long rnd(void) {
	seed = (seed * 1103515245 + 12345) % 2147483648L;
	return seed / 65536;
}

static const char *words[] = {"alpha", "beta", "gamma", "delta", "return", "if", "else", "x", "y", "count", "total", "end"};

static char *make_line(int n) {
	const char *a = words[rnd() % 12], *b = words[rnd() % 12], *c = words[rnd() % 12];
	char buf[64];
	snprintf(buf, sizeof buf, "%s %s %s %d", a, b, c, n % 10);
	return strdup(buf);
}

typedef struct { int kind, i, j; } Op;

int main(void) {
	// A line of xs gives at most two in ys, hence twice the room.
	static char *xs[5000], *ys[10000];
	int n = 5000, m = 0;
	for (int k = 0; k < n; k++) xs[k] = make_line(k);
	for (int k = 0; k < n; k++) {
		// Out of 40 values, 0 drops the line, 1 replaces it and 2 inserts one before it; the rest
		// share the pointer.
		long r = rnd() % 40;
		if (r == 0) continue;
		if (r == 1) ys[m++] = make_line(k);
		else if (r == 2) { ys[m++] = make_line(k + 1); ys[m++] = xs[k]; }
		else ys[m++] = xs[k];
	}
	long w = m + 1;
	// dp[i * w + j] is the longest common subsequence of xs from i and ys from j. The extra row
	// and column stay zero for an exhausted side, and filling backwards has the needed cells
	// ready.
	int32_t *dp = calloc((size_t)(n + 1) * w, sizeof *dp);
	for (int i = n - 1; i >= 0; i--)
		for (int j = m - 1; j >= 0; j--) {
			if (strcmp(xs[i], ys[j]) == 0) dp[i * w + j] = dp[(i + 1) * w + j + 1] + 1;
			else {
				int32_t down = dp[(i + 1) * w + j], right = dp[i * w + j + 1];
				dp[i * w + j] = down >= right ? down : right;
			}
		}
	Op *ops = malloc(sizeof(Op) * (n + m));
	int no = 0, i = 0, j = 0;
	while (i < n || j < m) {
		// Kind 0 is common, 1 removed, 2 added. On a tie the next branch removes first, so "-"
		// lines precede "+" lines.
		if (i < n && j < m && strcmp(xs[i], ys[j]) == 0) { ops[no++] = (Op){0, i, j}; i++; j++; }
		else if (j >= m || (i < n && dp[(i + 1) * w + j] >= dp[i * w + j + 1])) { ops[no++] = (Op){1, i, j}; i++; }
		else { ops[no++] = (Op){2, i, j}; j++; }
	}
	puts("--- a");
	puts("+++ b");
	int hunks = 0, removed = 0, added = 0, at = 0;
	while (at < no) {
		if (ops[at].kind == 0) { at++; continue; }
		int last = at;
		for (int k = at + 1; k < no; k++)
			if (ops[k].kind != 0) {
				// Up to six common lines between changes stay in one hunk, as three lines of
				// context from each side would meet. After a change at 10, one at 17 joins and one
				// at 18 does not.
				if (k - last - 1 > 6) break;
				last = k;
			}
		// stop is exclusive, so last + 4 keeps three lines of context.
		int start = at > 3 ? at - 3 : 0, stop = last + 4 < no ? last + 4 : no, ca = 0, cb = 0;
		for (int q = start; q < stop; q++) { ca += ops[q].kind != 2; cb += ops[q].kind != 1; }
		printf("@@ -%d,%d +%d,%d @@\n", ops[start].i + 1, ca, ops[start].j + 1, cb);
		for (int q = start; q < stop; q++) {
			Op o = ops[q];
			if (o.kind == 0) printf(" %s\n", xs[o.i]);
			else if (o.kind == 1) { printf("-%s\n", xs[o.i]); removed++; }
			else { printf("+%s\n", ys[o.j]); added++; }
		}
		hunks++;
		at = stop;
	}
	printf("%d and %d lines, common %d, %d hunks, -%d +%d\n", n, m, dp[0], hunks, removed, added);
	return 0;
}
