/* C twin of lru.zyl: an open-addressing int map and an array of nodes. */
#include <stdio.h>
#include <stdlib.h>

/* prev and next are indices into nodes, with -1 for none. */
typedef struct { long key, val, prev, next; } Node;
enum { SLOTS = 1 << 17 };
static long hkey[SLOTS], hval[SLOTS];
static char hstate[SLOTS]; /* 0 empty, 1 full, 2 deleted */
static long hcount;

/* Shifting 64 bits by 47 leaves the top 17, which is exactly the range of SLOTS. */
static unsigned long hash(long k) { return ((unsigned long)k * 0x9E3779B97F4A7C15ul) >> 47; }
/* Deleted slots are stepped over and only an empty one ends the search as a miss. The result
   points into hval, so set can overwrite through it. */
static long *find(long k) {
	for (unsigned long i = hash(k);; i = (i + 1) & (SLOTS - 1)) {
		if (hstate[i] == 0) return 0;
		if (hstate[i] == 1 && hkey[i] == k) return &hval[i];
	}
}
static void set(long k, long v) {
	long *p = find(k);
	if (p) { *p = v; return; }
	/* The key is known to be absent by now, so the first slot that is not full will do, deleted
	   ones included. */
	for (unsigned long i = hash(k);; i = (i + 1) & (SLOTS - 1))
		if (hstate[i] != 1) { hstate[i] = 1; hkey[i] = k; hval[i] = v; hcount++; return; }
}
static void del(long k) {
	for (unsigned long i = hash(k);; i = (i + 1) & (SLOTS - 1)) {
		if (hstate[i] == 0) return;
		/* Marking it empty would cut the probe path of keys stored beyond it. */
		if (hstate[i] == 1 && hkey[i] == k) { hstate[i] = 2; hcount--; return; }
	}
}

static Node *nodes;
static long n_nodes, cap = 50000, head = -1, tail = -1;

/* Leaves the node's own links stale; push_front sets both again. */
static void unlink_(long i) {
	long p = nodes[i].prev, n = nodes[i].next;
	if (p >= 0) nodes[p].next = n; else head = n;
	if (n >= 0) nodes[n].prev = p; else tail = p;
}
static void push_front(long i) {
	nodes[i].prev = -1;
	nodes[i].next = head;
	if (head >= 0) nodes[head].prev = i;
	head = i;
	/* In an empty list the new front is also the tail. */
	if (tail < 0) tail = i;
}

int main(void) {
	nodes = malloc(cap * sizeof(Node));
	long seed = 99, hits = 0, misses = 0, evicted = 0, check = 0;
	for (long step = 0; step < 3000000; step++) {
		seed = (seed * 1103515245 + 12345) % 2147483648;
		long r = seed / 65536;
		seed = (seed * 1103515245 + 12345) % 2147483648;
		long r2 = seed / 65536;
		long key = r % 4 == 0 ? r2 * 7 % 400000 : r2 % 60000;
		long *p = find(key);
		if (p) {
			long i = *p;
			/* The front is the most recent use, so the tail is always the next to evict. */
			if (i != head) { unlink_(i); push_front(i); }
			hits++;
			check = (check + nodes[i].val) % 1000000007;
			continue;
		}
		misses++;
		long val = key * 3 + step % 7;
		if (n_nodes < cap) {
			long i = n_nodes++;
			nodes[i] = (Node){key, val, -1, -1};
			set(key, i);
			push_front(i);
		} else {
			long i = tail;
			unlink_(i);
			/* Must run while the node still holds its old key; the node is then reused for the new
			   one. */
			del(nodes[i].key);
			nodes[i].key = key;
			nodes[i].val = val;
			set(key, i);
			push_front(i);
			evicted++;
		}
	}
	printf("hits %ld, misses %ld, evicted %ld, size %ld, check %ld\n", hits, misses, evicted, hcount, check);
	return 0;
}
