package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536 % n
}

func makeLine(rng *Rng, i int) string {
	hosts := []string{"alpha", "beta", "gamma", "delta", "omega"}
	levels := []string{"debug", "info", "info", "info", "warn", "error"}
	paths := []string{"/", "/login", "/api/items", "/api/users", "/static/app.js", "/health"}
	parts := []string{fmt.Sprintf("id=%d", i), "host=" + hosts[rng.next(5)], "level=" + levels[rng.next(6)]}
	if rng.next(10) != 0 {
		parts = append(parts, "path="+paths[rng.next(6)])
	}
	parts = append(parts, fmt.Sprintf("ms=%d", rng.next(900)+1))
	if rng.next(4) == 0 {
		parts = append(parts, fmt.Sprintf("user=u%d", rng.next(1000)))
	}
	return strings.Join(parts, " ")
}

func parseTags(line string) map[string]string {
	tags := map[string]string{}
	for _, field := range strings.Split(line, " ") {
		at := strings.Index(field, "=")
		if at < 0 {
			continue
		}
		tags[field[:at]] = field[at+1:]
	}
	return tags
}

func sortedKeys(m map[string]int) []string {
	ks := make([]string, 0, len(m))
	for k := range m {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	return ks
}

func main() {
	rng := &Rng{99}
	records := []map[string]string{}
	for i := 0; i < 300000; i++ {
		records = append(records, parseTags(makeLine(rng, i)))
	}
	byLevel := map[string]int{}
	byHost := map[string]int{}
	slow := map[string]int{}
	noPath, users, totalMs := 0, 0, 0
	for _, r := range records {
		level, ok := r["level"]
		if !ok {
			level = "?"
		}
		byLevel[level]++
		host, ok := r["host"]
		if !ok {
			host = "?"
		}
		byHost[host]++
		mss, ok := r["ms"]
		if !ok {
			mss = "0"
		}
		ms, err := strconv.Atoi(mss)
		if err != nil {
			ms = 0
		}
		totalMs += ms
		path := r["path"]
		if path == "" {
			noPath++
		} else if ms > 800 {
			slow[path]++
		}
		if _, ok := r["user"]; ok {
			users++
		}
	}
	fmt.Printf("records %d, total ms %d, without path %d, with user %d\n", len(records), totalMs, noPath, users)
	for _, k := range sortedKeys(byLevel) {
		fmt.Printf("level %s: %d\n", k, byLevel[k])
	}
	for _, k := range sortedKeys(byHost) {
		fmt.Printf("host %s: %d\n", k, byHost[k])
	}
	for _, k := range sortedKeys(slow) {
		fmt.Printf("slow %s: %d\n", k, slow[k])
	}
}
