/* C twin of flood.zyl. */
#include <stdio.h>
#include <stdlib.h>

typedef struct { long x, y, d; } Cell;

int main(void) {
	long w = 1500, h = 1200, seed = 12345;
	char *open = malloc(w * h);
	long *label = calloc(w * h, sizeof(long));
	for (long i = 0; i < w * h; i++) {
		seed = (seed * 1103515245 + 12345) % 2147483648;
		open[i] = seed / 65536 % 100 < 62;
	}
	long dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
	long regions = 0, largest = 0, farthest = 0, cap = 1024, len = 0;
	Cell *queue = malloc(cap * sizeof(Cell));
	for (long sy = 0; sy < h; sy++)
		for (long sx = 0; sx < w; sx++) {
			/* Label 0 means not yet reached, so regions are numbered from 1. */
			if (!open[sy * w + sx] || label[sy * w + sx]) continue;
			regions++;
			label[sy * w + sx] = regions;
			len = 0;
			queue[len++] = (Cell){sx, sy, 0};
			/* Cells are read by moving head and never removed, so len ends as the region's size.
			   First in, first out makes d the fewest steps from the start cell. */
			for (long head = 0; head < len; head++) {
				Cell c = queue[head];
				if (c.d > farthest) farthest = c.d;
				for (int k = 0; k < 4; k++) {
					long nx = c.x + dx[k], ny = c.y + dy[k];
					if (nx >= 0 && nx < w && ny >= 0 && ny < h) {
						long j = ny * w + nx;
						if (open[j] && !label[j]) {
							/* Marked when queued, not when read; otherwise a cell with two queued
							   neighbours could enter twice. */
							label[j] = regions;
							/* The array may move here; c is a copy and stays valid. */
							if (len == cap) queue = realloc(queue, (cap *= 2) * sizeof(Cell));
							queue[len++] = (Cell){nx, ny, c.d + 1};
						}
					}
				}
			}
			if (len > largest) largest = len;
		}
	long check = 0;
	for (long i = 0; i < w * h; i++) check = (check * 7 + label[i]) % 1000000007;
	printf("%ld regions, largest %ld, farthest %ld, check %ld\n", regions, largest, farthest, check);
	return 0;
}
