package main

import "fmt"

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func step(cur, next []uint8, n int) {
	w := n + 2
	for y := 1; y <= n; y++ {
		row := y * w
		for x := 1; x <= n; x++ {
			i := row + x
			live := cur[i-w-1] + cur[i-w] + cur[i-w+1] + cur[i-1] + cur[i+1] + cur[i+w-1] + cur[i+w] + cur[i+w+1]
			if live == 3 || (live == 2 && cur[i] == 1) {
				next[i] = 1
			} else {
				next[i] = 0
			}
		}
	}
}

func main() {
	n := 1000
	w := n + 2
	seed := 7
	a := make([]uint8, w*w)
	b := make([]uint8, w*w)
	for y := 1; y <= n; y++ {
		for x := 1; x <= n; x++ {
			if rnd(&seed)%3 == 0 {
				a[y*w+x] = 1
			}
		}
	}
	for gen := 1; gen <= 100; gen++ {
		step(a, b, n)
		a, b = b, a
		if gen%10 == 0 {
			pop := 0
			for _, c := range a {
				pop += int(c)
			}
			fmt.Printf("generation %d: %d alive\n", gen, pop)
		}
	}
	digest := 0
	for y := 1; y <= n; y++ {
		row := 0
		for x := 1; x <= n; x++ {
			row = (row*2 + int(a[y*w+x])) % 1000003
		}
		digest = (digest*31 + row) % 1000000007
	}
	fmt.Printf("digest %d\n", digest)
}
