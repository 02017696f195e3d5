package main

import (
	"fmt"
	"strconv"
)

func main() {
	n := 1000000
	m := map[string]int{}
	for i := 0; i < n; i++ {
		m["key:"+strconv.Itoa(i*7919%1000003)] += i % 7
	}
	hits, sum := 0, 0
	for i := 0; i < n; i++ {
		if v, ok := m["key:"+strconv.Itoa(i)]; ok {
			hits++
			sum += v
		}
	}
	fmt.Printf("%d keys, %d hits, sum %d\n", len(m), hits, sum)
}
