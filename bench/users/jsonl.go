// JSON-lines log aggregation: 150k generated request records, one JSON object
// a line, parsed one by one, grouped by service (requests, errors, bytes,
// latency sum and worst) and by route, with the top users by bytes.
package main

import (
	"encoding/json"
	"fmt"
	"sort"
	"strings"
)

type Rec struct {
	Ts      int      `json:"ts"`
	Service string   `json:"service"`
	Route   string   `json:"route"`
	Status  int      `json:"status"`
	Ms      float64  `json:"ms"`
	Bytes   int      `json:"bytes"`
	User    string   `json:"user"`
	Tags    []string `json:"tags"`
}

type Svc struct {
	reqs, errors, bytes int
	ms, worst           float64
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func main() {
	services := []string{"auth", "billing", "catalog", "search", "cart", "profile"}
	routes := []string{"/v1/items", "/v1/items/{id}", "/v1/login", "/v1/pay", "/v2/search", "/health", "/v1/cart"}
	statuses := []int{200, 200, 200, 200, 201, 204, 301, 404, 500, 503}
	tags := []string{"mobile", "web", "beta", "eu", "us"}
	seed := 99
	lines := []string{}
	for i := 0; i < 150000; i++ {
		svc := services[rnd(&seed)%len(services)]
		route := routes[rnd(&seed)%len(routes)]
		st := statuses[rnd(&seed)%len(statuses)]
		ms := float64(rnd(&seed)%50000) / 100.0
		by := rnd(&seed) % 20000
		user := rnd(&seed) % 5000
		t1 := tags[rnd(&seed)%len(tags)]
		t2 := tags[rnd(&seed)%len(tags)]
		lines = append(lines, fmt.Sprintf("{\"ts\": %d, \"service\": \"%s\", \"route\": \"%s\", \"status\": %d, \"ms\": %.2f, \"bytes\": %d, \"user\": \"u%04d\", \"tags\": [\"%s\", \"%s\"]}",
			1700000000+i*3, svc, route, st, ms, by, user, t1, t2))
	}
	text := strings.Join(lines, "\n") + "\n"

	bySvc := map[string]*Svc{}
	byRoute := map[string]int{}
	byUser := map[string]int{}
	byTag := map[string]int{}
	bad := 0
	first, last := 0, 0
	for _, line := range strings.Split(text, "\n") {
		if line == "" {
			continue
		}
		var r Rec
		if err := json.Unmarshal([]byte(line), &r); err != nil {
			bad++
			continue
		}
		s := bySvc[r.Service]
		if s == nil {
			s = &Svc{}
			bySvc[r.Service] = s
		}
		s.reqs++
		if r.Status >= 500 {
			s.errors++
		}
		s.bytes += r.Bytes
		s.ms += r.Ms
		if r.Ms > s.worst {
			s.worst = r.Ms
		}
		byRoute[fmt.Sprintf("%d %s", r.Status/100*100, r.Route)]++
		byUser[r.User] += r.Bytes
		for _, t := range r.Tags {
			byTag[t]++
		}
		if first == 0 {
			first = r.Ts
		}
		last = r.Ts
	}

	names := []string{}
	for k := range bySvc {
		names = append(names, k)
	}
	sort.Strings(names)
	fmt.Printf("%-10s %8s %7s %12s %9s %8s\n", "service", "requests", "errors", "bytes", "avg_ms", "worst")
	for _, k := range names {
		s := bySvc[k]
		fmt.Printf("%-10s %8d %7d %12d %9.3f %8.2f\n", k, s.reqs, s.errors, s.bytes, s.ms/float64(s.reqs), s.worst)
	}
	keys := []string{}
	for k := range byRoute {
		keys = append(keys, k)
	}
	sort.Slice(keys, func(i, j int) bool {
		a, b := byRoute[keys[i]], byRoute[keys[j]]
		if a != b {
			return a > b
		}
		return keys[i] < keys[j]
	})
	for _, k := range keys[:8] {
		fmt.Printf("%-22s %6d\n", k, byRoute[k])
	}
	users := []string{}
	for k := range byUser {
		users = append(users, k)
	}
	sort.Slice(users, func(i, j int) bool {
		a, b := byUser[users[i]], byUser[users[j]]
		if a != b {
			return a > b
		}
		return users[i] < users[j]
	})
	for i, u := range users[:5] {
		fmt.Printf("top %d: %s %d bytes\n", i+1, u, byUser[u])
	}
	tk := []string{}
	for k := range byTag {
		tk = append(tk, k)
	}
	sort.Strings(tk)
	parts := []string{}
	for _, k := range tk {
		parts = append(parts, fmt.Sprintf("%s=%d", k, byTag[k]))
	}
	fmt.Println("tags " + strings.Join(parts, " "))
	fmt.Printf("%d users, %d bad lines, span %d s\n", len(byUser), bad, last-first)
}
