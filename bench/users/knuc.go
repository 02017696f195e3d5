package main

import (
	"fmt"
	"sort"
	"strings"
)

func dna(n int) string {
	seed := 42
	acgt := "acgt"
	var b strings.Builder
	for i := 0; i < n; i++ {
		seed = (seed*3877 + 29573) % 139968
		r := seed * 100 / 139968
		c := 3
		if r < 30 {
			c = 0
		} else if r < 50 {
			c = 1
		} else if r < 70 {
			c = 2
		}
		b.WriteString(acgt[c : c+1])
	}
	return b.String()
}

func counts(s string, k int) map[string]int {
	m := map[string]int{}
	for i := 0; i < len(s)-k+1; i++ {
		m[s[i:i+k]]++
	}
	return m
}

type row struct {
	k string
	n int
}

func main() {
	s := strings.ToUpper(dna(1000000))
	total := len(s)
	for _, k := range []int{1, 2} {
		m := counts(s, k)
		var rows []row
		for key, n := range m {
			rows = append(rows, row{key, n})
		}
		sort.Slice(rows, func(i, j int) bool {
			if rows[i].n != rows[j].n {
				return rows[i].n > rows[j].n
			}
			return rows[i].k < rows[j].k
		})
		for _, r := range rows {
			pct := float64(r.n) * 100.0 / float64(total-k+1)
			fmt.Printf("%s %.3f\n", r.k, pct)
		}
		fmt.Println()
	}
	for _, frag := range []string{"GGT", "GGTA", "GGTATT", "GGTATTTTAATT", "GGTATTTTAATTTATAGT"} {
		m := counts(s, len(frag))
		fmt.Printf("%d\t%s\n", m[frag], frag)
	}
}
