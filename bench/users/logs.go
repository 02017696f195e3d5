// Go twin of logs.zyl: parse generated access-log lines, group, sort, report.
package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type Stats struct {
	hits, errors, bytes int
	totalMs, worstMs    float64
}

var seed = 7

func rand() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func main() {
	n := 300000
	hosts := []string{"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"}
	routes := []string{"/api/users", "/api/orders", "/static/app.js", "/login", "/api/search", "/health"}
	verbs := []string{"GET", "GET", "GET", "POST", "PUT"}
	codes := []int{200, 200, 200, 200, 201, 304, 404, 500}
	lines := make([]string, 0)
	for i := 0; i < n; i++ {
		h := hosts[rand()%len(hosts)]
		r := routes[rand()%len(routes)]
		v := verbs[rand()%len(verbs)]
		c := codes[rand()%len(codes)]
		size := rand() % 20000
		ms := rand() % 100000
		lines = append(lines, fmt.Sprintf("2026-12-%02dT%02d:%02d:00 %s %s %s/%d %d %d %d.%03dms",
			i%28+1, i%24, i%60, h, v, r, i%1000, c, size, ms/1000, ms%1000))
	}
	text := strings.Join(lines, "\n")

	groups := map[string]*Stats{}
	var order []string
	byVerb := map[string]int{}
	bad := 0
	for _, line := range strings.Split(text, "\n") {
		f := strings.Split(line, " ")
		if len(f) != 7 {
			bad++
			continue
		}
		route := f[3]
		if p := strings.LastIndex(route, "/"); p >= 0 {
			route = route[:p]
		}
		key := f[1] + " " + route
		code, _ := strconv.Atoi(f[4])
		size, _ := strconv.Atoi(f[5])
		ms, _ := strconv.ParseFloat(strings.TrimSuffix(f[6], "ms"), 64)
		s := groups[key]
		if s == nil {
			s = &Stats{}
			groups[key] = s
			order = append(order, key)
		}
		s.hits++
		if code >= 400 {
			s.errors++
		}
		s.bytes += size
		s.totalMs += ms
		if ms > s.worstMs {
			s.worstMs = ms
		}
		byVerb[f[2]]++
	}
	keys := append([]string(nil), order...)
	sort.SliceStable(keys, func(a, b int) bool {
		return -(groups[keys[a]].bytes*1000 + len(keys[a])) < -(groups[keys[b]].bytes*1000 + len(keys[b]))
	})
	all := 0
	for _, k := range order {
		all += groups[k].bytes
	}
	fmt.Printf("%-24s %7s %6s %8s %8s %8s %6s\n", "host route", "hits", "err%", "MB", "avg ms", "worst", "share")
	for _, k := range keys {
		s := groups[k]
		err := float64(s.errors) * 100.0 / float64(s.hits)
		mb := float64(s.bytes) / 1048576.0
		share := float64(s.bytes) * 100.0 / float64(all)
		fmt.Printf("%-24s %7d %6.2f %8.3f %8.3f %8.3f %5.1f%%\n", k, s.hits, err, mb, s.totalMs/float64(s.hits), s.worstMs, share)
	}
	var vs []string
	for v := range byVerb {
		vs = append(vs, v)
	}
	sort.Strings(vs)
	for _, v := range vs {
		fmt.Printf("%-5s %8d\n", v, byVerb[v])
	}
	fmt.Printf("%d groups, %d bad lines, %d bytes\n", len(groups), bad, all)
}
