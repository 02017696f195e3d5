// An anagram grouper: 400k generated words keyed by their sorted letters,
// grouped in a map; prints the largest groups and a few tallies.
package main

import (
	"fmt"
	"sort"
	"strings"
)

var seed = 777

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func main() {
	letters := "aeinrstlodc"
	words := make([]string, 0, 400000)
	for i := 0; i < 400000; i++ {
		n := rnd()%6 + 3
		var b strings.Builder
		for j := 0; j < n; j++ {
			b.WriteByte(letters[rnd()%len(letters)])
		}
		words = append(words, b.String())
	}
	seen := map[string]bool{}
	groups := map[string][]string{}
	var order []string
	for _, w := range words {
		if seen[w] {
			continue
		}
		seen[w] = true
		bs := []byte(w)
		sort.Slice(bs, func(i, j int) bool { return bs[i] < bs[j] })
		key := string(bs)
		if _, ok := groups[key]; !ok {
			order = append(order, key)
		}
		groups[key] = append(groups[key], w)
	}
	multi := 0
	inMulti := 0
	for _, k := range order {
		if len(groups[k]) > 1 {
			multi++
			inMulti += len(groups[k])
		}
	}
	sort.SliceStable(order, func(i, j int) bool {
		a, b := groups[order[i]], groups[order[j]]
		if len(a) != len(b) {
			return len(a) > len(b)
		}
		return order[i] < order[j]
	})
	for _, k := range order[:12] {
		g := append([]string(nil), groups[k]...)
		sort.Strings(g)
		fmt.Printf("%-9s %4d  %s\n", k, len(groups[k]), strings.Join(g[:5], " "))
	}
	byLen := map[int]int{}
	for _, k := range order {
		byLen[len(k)] += len(groups[k])
	}
	for n := 3; n <= 8; n++ {
		fmt.Printf("length %d: %d words\n", n, byLen[n])
	}
	fmt.Printf("%d words, %d distinct, %d groups, %d groups of two or more holding %d words\n", len(words), len(seen), len(groups), multi, inMulti)
}
