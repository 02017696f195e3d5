// PageRank over a generated web (twin of pagerank.zyl).
package main

import (
	"fmt"
	"math"
	"sort"
	"strings"
)

type Page struct {
	name  string
	site  string
	links []int
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func main() {
	n := 150000
	sites := []string{"news", "shop", "wiki", "blog", "mail", "maps", "docs", "play"}
	seed := 11
	names := []string{}
	for i := 0; i < n; i++ {
		names = append(names, fmt.Sprintf("%s.example/p%d", sites[i%len(sites)], i/len(sites)))
	}
	text := []string{}
	for i := 0; i < n; i++ {
		k := rnd(&seed) % 12
		for j := 0; j < k; j++ {
			r := rnd(&seed) % n
			to := r
			if rnd(&seed)%3 == 0 {
				to = r % 200
			}
			text = append(text, names[i]+" -> "+names[to])
		}
	}
	ids := map[string]int{}
	pages := []Page{}
	for _, line := range text {
		parts := strings.Split(line, " -> ")
		ends := [2]int{}
		for j := 0; j < 2; j++ {
			name := parts[j]
			if id, ok := ids[name]; ok {
				ends[j] = id
			} else {
				ends[j] = len(pages)
				ids[name] = len(pages)
				pages = append(pages, Page{name, strings.Split(name, ".")[0], nil})
			}
		}
		pages[ends[0]].links = append(pages[ends[0]].links, ends[1])
	}
	count := len(pages)
	rank := make([]float64, count)
	for i := range rank {
		rank[i] = 1.0 / float64(count)
	}
	d := 0.85
	moved := 1.0
	rounds := 0
	for moved > 0.000000001 {
		rounds++
		next := make([]float64, count)
		dangling := 0.0
		for i, p := range pages {
			if len(p.links) == 0 {
				dangling += rank[i]
			} else {
				share := rank[i] / float64(len(p.links))
				for _, to := range p.links {
					next[to] += share
				}
			}
		}
		base := (1.0-d)/float64(count) + d*dangling/float64(count)
		moved = 0.0
		for i := 0; i < count; i++ {
			v := base + d*next[i]
			moved += math.Abs(v - rank[i])
			next[i] = v
		}
		rank = next
	}
	fmt.Printf("%d links among %d pages\n", len(text), count)
	order := make([]int, count)
	for i := range order {
		order[i] = i
	}
	sort.SliceStable(order, func(a, b int) bool {
		x, y := order[a], order[b]
		if rank[x] != rank[y] {
			return rank[x] > rank[y]
		}
		return pages[x].name < pages[y].name
	})
	for _, i := range order[:10] {
		fmt.Printf("%-22s %.4f links out %d\n", pages[i].name, rank[i]*1000.0, len(pages[i].links))
	}
	bySite := map[string]float64{}
	for i, p := range pages {
		bySite[p.site] += rank[i]
	}
	keys := []string{}
	for k := range bySite {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("%s: %.6f\n", k, bySite[k])
	}
	total := 0.0
	for _, r := range rank {
		total += r
	}
	fmt.Printf("total %.6f after %d rounds\n", total, rounds)
}
