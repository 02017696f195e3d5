package main

import (
	"fmt"
	"strings"
)

func main() {
	n := 200000
	lines := []string{}
	for i := 0; i < n; i++ {
		lines = append(lines, fmt.Sprintf("id%d,Name Of %d,city-%d,%d,note about item %d", i, i%977, i%31, i*7%1000, i))
	}
	text := strings.Join(lines, "\n")
	fields, hits, total := 0, 0, 0
	out := []string{}
	for _, line := range strings.Split(text, "\n") {
		parts := strings.Split(line, ",")
		fields += len(parts)
		joined := strings.Join(parts, ";")
		r := strings.ReplaceAll(joined, "item", "thing")
		if strings.Contains(r, "thing 1") {
			hits++
		}
		if p := strings.Index(r, "city-3"); p >= 0 {
			total += p
		}
		u := strings.ToUpper(r)
		l := strings.ToLower(u)
		total += len(l) + len(u)
		out = append(out, l)
	}
	all := strings.Join(out, "\n")
	fmt.Printf("%d fields, %d hits, total %d, %d bytes, %d things\n", fields, hits, total, len(all), strings.Count(all, "thing"))
}
