package main

import "fmt"

var seed = 2024

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func distance(a, b string, limit int) int {
	x := []rune(a)
	y := []rune(b)
	prev := make([]int, len(y)+1)
	cur := make([]int, len(y)+1)
	for j := range prev {
		prev[j] = j
	}
	for i := 1; i < len(x)+1; i++ {
		cur[0] = i
		rowMin := i
		for j := 1; j < len(y)+1; j++ {
			cost := 1
			if x[i-1] == y[j-1] {
				cost = 0
			}
			d := prev[j-1] + cost
			if prev[j]+1 < d {
				d = prev[j] + 1
			}
			if cur[j-1]+1 < d {
				d = cur[j-1] + 1
			}
			cur[j] = d
			if d < rowMin {
				rowMin = d
			}
		}
		if rowMin > limit {
			return limit + 1
		}
		prev, cur = cur, prev
	}
	return prev[len(y)]
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func main() {
	letters := []rune("etaoinshrdlucmfwypvbgkjqxz")
	dict := []string{}
	known := map[string]bool{}
	for len(dict) < 20000 {
		n := 4 + rnd()%7
		cs := []rune{}
		for k := 0; k < n; k++ {
			a := rnd() % 16
			b := rnd() % 16
			cs = append(cs, letters[a*b/10])
		}
		w := string(cs)
		if !known[w] {
			known[w] = true
			dict = append(dict, w)
		}
	}
	fixed, exact, total := 0, 0, 0
	for q := 0; q < 400; q++ {
		orig := dict[rnd()%len(dict)]
		cs := []rune(orig)
		edits := 1 + rnd()%2
		for e := 0; e < edits; e++ {
			at := rnd() % len(cs)
			kind := rnd() % 3
			c := letters[rnd()%26]
			if kind == 0 {
				cs[at] = c
			} else if kind == 1 {
				cs = append(cs[:at], append([]rune{c}, cs[at:]...)...)
			} else if len(cs) > 2 {
				cs = append(cs[:at], cs[at+1:]...)
			}
		}
		typo := string(cs)
		best := ""
		bestD := 1000
		for _, w := range dict {
			if abs(len(w)-len(typo)) >= bestD {
				continue
			}
			d := distance(typo, w, bestD-1)
			if d < bestD {
				bestD = d
				best = w
			}
		}
		total += bestD
		if best == orig {
			fixed++
		}
		if bestD == 0 {
			exact++
		}
		if q < 8 {
			fmt.Printf("%s -> %s (%d)\n", typo, best, bestD)
		}
	}
	fmt.Printf("%d of 400 restored, %d already words, distance sum %d\n", fixed, exact, total)
}
