package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type Node struct {
	children map[string]int
	param    int
	route    int
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func addRoute(nodes *[]Node, pattern string, route int) {
	at := 0
	for _, seg := range strings.Split(pattern, "/") {
		if len(seg) == 0 {
			continue
		}
		if strings.HasPrefix(seg, ":") {
			if (*nodes)[at].param < 0 {
				*nodes = append(*nodes, Node{map[string]int{}, -1, -1})
				(*nodes)[at].param = len(*nodes) - 1
			}
			at = (*nodes)[at].param
		} else if i, ok := (*nodes)[at].children[seg]; ok {
			at = i
		} else {
			*nodes = append(*nodes, Node{map[string]int{}, -1, -1})
			(*nodes)[at].children[seg] = len(*nodes) - 1
			at = len(*nodes) - 1
		}
	}
	(*nodes)[at].route = route
}

func find(nodes []Node, segs []string, i, at int, params *[]string) int {
	if i == len(segs) {
		return nodes[at].route
	}
	if next, ok := nodes[at].children[segs[i]]; ok {
		if r := find(nodes, segs, i+1, next, params); r >= 0 {
			return r
		}
	}
	if p := nodes[at].param; p >= 0 {
		*params = append(*params, segs[i])
		if r := find(nodes, segs, i+1, p, params); r >= 0 {
			return r
		}
		*params = (*params)[:len(*params)-1]
	}
	return -1
}

func main() {
	areas := []string{"api", "admin", "static", "blog", "shop", "auth", "media", "docs"}
	things := []string{"users", "posts", "orders", "items", "files", "tags", "pages", "teams", "keys", "events"}
	leaves := []string{"edit", "view", "delete", "history", "share", "stats", "export"}
	seed := 777
	var patterns []string
	seen := map[string]bool{}
	for len(patterns) < 500 {
		a := areas[rnd(&seed)%len(areas)]
		segs := []string{a, fmt.Sprintf("v%d", rnd(&seed)%3+1)}
		depth := 1 + rnd(&seed)%3
		for d := 0; d < depth; d++ {
			segs = append(segs, things[rnd(&seed)%len(things)])
			if rnd(&seed)%3 != 0 {
				segs = append(segs, fmt.Sprintf(":id%d", d))
			}
		}
		if rnd(&seed)%2 == 0 {
			segs = append(segs, leaves[rnd(&seed)%len(leaves)])
		}
		p := "/" + strings.Join(segs, "/")
		if !seen[p] {
			seen[p] = true
			patterns = append(patterns, p)
		}
	}
	nodes := []Node{{map[string]int{}, -1, -1}}
	for r, p := range patterns {
		addRoute(&nodes, p, r)
	}
	hits := make([]int, len(patterns))
	misses, digest := 0, 0
	for k := 0; k < 1000000; k++ {
		pat := patterns[rnd(&seed)%len(patterns)]
		var parts []string
		for _, seg := range strings.Split(pat, "/") {
			if strings.HasPrefix(seg, ":") {
				parts = append(parts, strconv.Itoa(rnd(&seed)%100000))
			} else {
				parts = append(parts, seg)
			}
		}
		if rnd(&seed)%10 == 0 {
			parts = append(parts, "extra")
		}
		path := strings.Join(parts, "/")
		var segs []string
		for _, s := range strings.Split(path, "/") {
			if len(s) > 0 {
				segs = append(segs, s)
			}
		}
		var params []string
		r := find(nodes, segs, 0, 0, &params)
		if r < 0 {
			misses++
		} else {
			hits[r]++
			for _, v := range params {
				n, _ := strconv.Atoi(v)
				digest = (digest*31 + n) % 1000000007
			}
		}
	}
	order := make([]int, len(patterns))
	for i := range order {
		order[i] = i
	}
	sort.Slice(order, func(a, b int) bool {
		x, y := order[a], order[b]
		return hits[x] > hits[y] || (hits[x] == hits[y] && x < y)
	})
	fmt.Printf("%d routes, %d nodes, %d misses, digest %d\n", len(patterns), len(nodes), misses, digest)
	for _, i := range order[:10] {
		fmt.Printf("%6d %s\n", hits[i], patterns[i])
	}
}
