package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
)

func main() {
	n := 200000
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	seed := 42
	ws := make([]string, 0, n)
	xs := make([]int, 0, n)
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		ws = append(ws, "w"+strconv.Itoa(seed%1000000))
		xs = append(xs, seed)
	}
	a := append([]string(nil), ws...)
	sort.SliceStable(a, func(i, j int) bool { return a[i] < a[j] })
	b := append([]string(nil), ws...)
	sort.SliceStable(b, func(i, j int) bool { return len(b[i]) < len(b[j]) })
	c := append([]int(nil), xs...)
	sort.SliceStable(c, func(i, j int) bool { return -c[i] < -c[j] })
	s := 0
	for i := 0; i < n; i++ {
		s += (len(a[i]) + len(b[i])*3 + c[i]%1000) * (i % 256)
	}
	fmt.Println(a[0], a[n-1], b[0], b[n-1], c[0], s)
}
