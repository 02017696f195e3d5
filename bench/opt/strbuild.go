package main

import (
	"fmt"
	"strings"
)

func build(n int) int {
	var parts []string
	for i := 0; i < n; i++ {
		parts = append(parts, fmt.Sprintf("item %d of %d", i, n))
	}
	s := strings.Join(parts, ",")
	return len(s)
}

func main() {
	total := 0
	for r := 0; r < 10; r++ {
		total += build(250000)
	}
	fmt.Println(total)
}
