package main

import (
	"fmt"
	"os"
	"strings"
)

func main() {
	data, err := os.ReadFile(os.Args[1])
	if err != nil {
		return
	}
	counts := map[string]int{}
	total := 0
	for _, w := range strings.Fields(string(data)) {
		counts[w]++
		total++
	}
	top := []string{}
	tops := []int{}
	for w, n := range counts {
		k := len(tops)
		for k > 0 && (tops[k-1] < n || (tops[k-1] == n && top[k-1] > w)) {
			k--
		}
		if k < 10 {
			top = append(top[:k], append([]string{w}, top[k:]...)...)
			tops = append(tops[:k], append([]int{n}, tops[k:]...)...)
			if len(top) > 10 {
				top, tops = top[:10], tops[:10]
			}
		}
	}
	fmt.Printf("%d words, %d distinct\n", total, len(counts))
	for i := range top {
		fmt.Printf("%s %d\n", top[i], tops[i])
	}
}
