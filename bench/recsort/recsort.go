// The twin of recsort.zyl: the same records, sorted stably into copies.
package main

import (
	"fmt"
	"sort"
)

type Rec struct {
	id    int
	name  string
	score float64
}

func main() {
	n := 300000
	rs := []Rec{}
	seed := 7
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		rs = append(rs, Rec{i, fmt.Sprintf("n%d", seed%100000), float64(seed%1000) / 10.0})
	}
	a := append([]Rec(nil), rs...)
	sort.SliceStable(a, func(i, j int) bool { return a[i].name < a[j].name })
	b := append([]Rec(nil), rs...)
	sort.SliceStable(b, func(i, j int) bool { return b[i].score < b[j].score })
	sum := 0
	for i := 0; i < n; i++ {
		sum += (a[i].id % 97) * (b[i].id % 89) * (i % 7)
	}
	fmt.Printf("%s %s %d %d %d\n", a[0].name, a[n-1].name, b[0].id, b[n-1].id, sum)
}
