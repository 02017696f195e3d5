package main

import (
	"bufio"
	"fmt"
	"os"
)

func queens(n, cols, d1, d2, full int) int {
	if cols == full {
		return 1
	}
	free := full &^ (cols | d1 | d2)
	count := 0
	for free != 0 {
		bit := free & -free
		free ^= bit
		count += queens(n, cols|bit, (d1|bit)<<1, (d2|bit)>>1, full)
	}
	return count
}

func popcount(x int) int {
	n := 0
	for v := x; v != 0; v &= v - 1 {
		n++
	}
	return n
}

var seed = 17

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	for n := 4; n <= 14; n++ {
		fmt.Fprintf(w, "queens %d: %d\n", n, queens(n, 0, 0, 0, (1<<n)-1))
	}
	weights := []int{}
	total := 0
	for i := 0; i < 300; i++ {
		weights = append(weights, rnd()%1000+1)
		total += weights[i]
	}
	words := total/32 + 1
	set := make([]int, words)
	set[0] = 1
	mask := (1 << 32) - 1
	for _, wt := range weights {
		ws, bs := wt/32, wt%32
		for i := words - 1; i >= ws; i-- {
			lo := set[i-ws]
			hi := 0
			if i-ws-1 >= 0 {
				hi = set[i-ws-1]
			}
			moved := lo
			if bs != 0 {
				moved = ((lo << bs) | (hi >> (32 - bs))) & mask
			}
			set[i] |= moved
		}
	}
	reachable := 0
	for _, x := range set {
		reachable += popcount(x)
	}
	half := total / 2
	closest := half
	for set[closest/32]&(1<<(closest%32)) == 0 {
		closest--
	}
	fmt.Fprintf(w, "weights %d total %d reachable %d best half %d of %d\n", len(weights), total, reachable, closest, half)
	bitsum, grayx, runs := 0, 0, 0
	for x := 0; x < 20000000; x++ {
		bitsum += popcount(x)
		g := x ^ (x >> 1)
		grayx ^= g * 2654435761 % 4294967296
		if x&(x>>1) == 0 {
			runs++
		}
	}
	fmt.Fprintf(w, "popcounts %d gray %d no-adjacent %d\n", bitsum, grayx, runs)
}
