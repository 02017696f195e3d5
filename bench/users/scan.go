package main

import (
	"bufio"
	"fmt"
	"os"
	"regexp"
	"sort"
	"strconv"
)

var seed = 4242

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

type Tally struct{ count, totalMs, failed int }

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	levels := []string{"INFO", "INFO", "INFO", "WARN", "ERROR", "DEBUG"}
	services := []string{"auth", "billing", "search", "cart", "mail"}
	words := []string{"started", "finished", "retrying", "cache miss", "timeout"}
	var lines []string
	for i := 0; i < 200000; i++ {
		level := levels[rnd()%len(levels)]
		svc := services[rnd()%len(services)]
		user := rnd() % 3000
		ms := rnd() % 2500
		status := 200
		if rnd()%9 == 0 {
			status = 500
		}
		wd := words[rnd()%len(words)]
		if i%50 == 7 {
			lines = append(lines, fmt.Sprintf("%07d garbage line without the usual shape", i))
			continue
		}
		lines = append(lines, fmt.Sprintf("2026-12-%02d 12:%02d:%02d [%s] svc=%s user=u%d req=r%x-%d took=%dms status=%d msg=\"%s\"", i%28+1, i%60, i*7%60, level, svc, user, i, i%97, ms, status, wd))
	}
	lineRe := regexp.MustCompile(`\[(\w+)\] svc=(\w+) user=(u\d+) req=\S+ took=(\d+)ms status=(\d{3})`)
	idRe := regexp.MustCompile(`r[0-9a-f]+-\d+`)
	byKey := map[string]*Tally{}
	byUser := map[string]int{}
	skipped, ids := 0, 0
	for _, line := range lines {
		c := lineRe.FindStringSubmatch(line)
		if c == nil {
			skipped++
			continue
		}
		ms, _ := strconv.Atoi(c[4])
		key := c[1] + " " + c[2]
		t, ok := byKey[key]
		if !ok {
			t = &Tally{}
			byKey[key] = t
		}
		t.count++
		t.totalMs += ms
		if c[5] == "500" {
			t.failed++
		}
		byUser[c[3]] += ms
		ids += len(idRe.FindAllStringIndex(line, -1))
	}
	var keys []string
	for k := range byKey {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		t := byKey[k]
		fmt.Fprintf(w, "%-14s %7d %6d ms avg %6d failed\n", k, t.count, t.totalMs/t.count, t.failed)
	}
	var users []string
	for u := range byUser {
		users = append(users, u)
	}
	sort.Slice(users, func(i, j int) bool {
		a, b := byUser[users[i]], byUser[users[j]]
		if a != b {
			return a > b
		}
		return users[i] < users[j]
	})
	for _, u := range users[:5] {
		fmt.Fprintf(w, "%-6s %9d ms\n", u, byUser[u])
	}
	fmt.Fprintf(w, "%d lines, %d skipped, %d users, %d ids\n", len(lines), skipped, len(byUser), ids)
}
