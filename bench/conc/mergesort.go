package main

import (
	"fmt"
	"sync"
)

func merge(a, b []int) []int {
	out := make([]int, 0)
	i, j := 0, 0
	for i < len(a) && j < len(b) {
		if a[i] <= b[j] {
			out = append(out, a[i])
			i++
		} else {
			out = append(out, b[j])
			j++
		}
	}
	for i < len(a) {
		out = append(out, a[i])
		i++
	}
	for j < len(b) {
		out = append(out, b[j])
		j++
	}
	return out
}

func sortSeq(xs []int) []int {
	if len(xs) <= 1 {
		return xs
	}
	mid := len(xs) / 2
	return merge(sortSeq(xs[:mid]), sortSeq(xs[mid:]))
}

func sortPar(xs []int, depth int) []int {
	if depth == 0 || len(xs) < 20000 {
		return sortSeq(xs)
	}
	mid := len(xs) / 2
	var halves [2][]int
	var wg sync.WaitGroup
	wg.Add(2)
	go func() { defer wg.Done(); halves[0] = sortPar(xs[:mid], depth-1) }()
	go func() { defer wg.Done(); halves[1] = sortPar(xs[mid:], depth-1) }()
	wg.Wait()
	return merge(halves[0], halves[1])
}

func main() {
	n := 3000000
	seed := 2024
	xs := make([]int, 0)
	for k := 0; k < n; k++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		xs = append(xs, seed%1000000000)
	}
	sorted := sortPar(xs, 4)
	ordered := true
	mix := 0
	for i, v := range sorted {
		if i > 0 && sorted[i-1] > v {
			ordered = false
		}
		mix = (mix*31 + v) % 1000000007
	}
	fmt.Printf("%d numbers, ordered %v, mix %d\n", len(sorted), ordered, mix)
	fmt.Printf("least %d, median %d, greatest %d\n", sorted[0], sorted[n/2], sorted[n-1])
}
