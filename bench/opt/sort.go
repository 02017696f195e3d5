package main

import (
	"fmt"
	"sort"
	"strconv"
)

type Rec struct {
	key  int
	name string
}

func next(seed int) int { return (seed*1103515245 + 12345) % 2147483648 }

func main() {
	seed := 42
	xs := []int{}
	for i := 0; i < 3000000; i++ {
		seed = next(seed)
		xs = append(xs, seed)
	}
	sort.Ints(xs)
	sum := 0
	for i := range xs {
		sum += xs[i] % 1000 * (i % 256)
	}
	fmt.Printf("ints: %d %d %d checksum %d\n", xs[0], xs[len(xs)/2], xs[len(xs)-1], sum)
	rs := []Rec{}
	for i := 0; i < 300000; i++ {
		seed = next(seed)
		key := seed % 1000000
		rs = append(rs, Rec{key, "rec" + strconv.Itoa(key)})
	}
	sort.SliceStable(rs, func(a, b int) bool { return rs[a].key < rs[b].key })
	sum = 0
	for i := range rs {
		sum += (rs[i].key%1000 + len(rs[i].name)) * (i % 256)
	}
	fmt.Printf("records: %s %s checksum %d\n", rs[0].name, rs[len(rs)-1].name, sum)
	ss := []string{}
	for i := 0; i < 300000; i++ {
		seed = next(seed)
		ss = append(ss, strconv.Itoa(seed%10000000))
	}
	sort.Strings(ss)
	sum = 0
	for i := range ss {
		sum += len(ss[i]) * (i % 256)
	}
	fmt.Printf("texts: %s %s checksum %d\n", ss[0], ss[len(ss)-1], sum)
}
