package main

import (
	"fmt"
	"strconv"
	"strings"
)

func main() {
	n := 600000
	levels := []string{"INFO", "WARN", "DEBUG", "ERROR"}
	gen := []string{}
	for i := 0; i < n; i++ {
		gen = append(gen, fmt.Sprintf("t=%d %s user=u%d took=%dms path=/api/v%d/item/%d", i%86400, levels[i%4], i%5003, i*7%900, i%3, i%211))
	}
	text := strings.Join(gen, "\n")
	took, errors, deep, width := 0, 0, 0, 0
	users := map[string]int{}
	for _, line := range strings.Split(text, "\n") {
		for _, f := range strings.Split(line, " ") {
			if eq := strings.Index(f, "="); eq >= 0 {
				key := f[:eq]
				value := f[eq+1:]
				if key == "took" {
					v, err := strconv.Atoi(strings.TrimSuffix(value, "ms"))
					if err == nil {
						took += v
					}
				} else if key == "user" {
					users[value]++
				} else if key == "path" {
					p := strings.ReplaceAll(value, "/", ".")
					if strings.Contains(p, ".item.1") {
						deep++
					}
					width += len(p)
				}
			} else if strings.HasPrefix(f, "ERR") {
				errors++
			}
		}
	}
	fmt.Printf("%d took, %d errors, %d deep, %d users, width %d\n", took, errors, deep, len(users), width)
}
