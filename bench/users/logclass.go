package main

import (
	"fmt"
	"regexp"
	"sort"
	"strconv"
	"strings"
)

type Tally struct {
	lat          map[string][]int
	status       map[string]map[string]int
	logins       map[string]int
	addrs        map[string]int
	timeouts     map[string][2]int
	panics       map[string]int
	backupMB     int
	unknown      map[string]int
	unknownOrder []string
}

func atoi(s string) int { n, _ := strconv.Atoi(s); return n }

func apply(t *Tally, kind int, g []string) {
	switch kind {
	case 0:
		route := g[0] + " " + g[1]
		t.lat[route] = append(t.lat[route], atoi(g[3]))
		s := t.status[route]
		if s == nil {
			s = map[string]int{}
			t.status[route] = s
		}
		s[g[2][:1]+"xx"]++
	case 1:
		old := t.timeouts[g[1]]
		t.timeouts[g[1]] = [2]int{old[0] + 1, old[1] + atoi(g[0])}
	case 2:
		t.logins[g[0]]++
		t.addrs[g[1]]++
	case 3:
		n := atoi(g[0])
		if g[1] == "GB" {
			n *= 1024
		}
		t.backupMB += n
	case 4:
		t.panics[g[1]+": "+g[0]]++
	}
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

func line(r *Rng, i int) string {
	stamp := fmt.Sprintf("2025-03-%02dT%02d:%02d:%02dZ", 1+i/4000, (i/200)%24, (i/4)%60, i%60)
	a := r.next(4)
	b := r.next(8)
	c := r.next(250)
	ip := fmt.Sprintf("10.%d.%d.%d", a, b, c)
	k := r.next(100)
	if k < 70 {
		methods := []string{"GET", "GET", "GET", "POST", "PUT", "DELETE"}
		routes := []string{"/api/users", "/api/orders", "/api/orders/items", "/health", "/static/app"}
		route := routes[r.next(len(routes))]
		id := ""
		if r.next(2) == 0 {
			id = fmt.Sprintf("/%d", r.next(100000))
		}
		sk := r.next(100)
		status := 500
		if sk < 85 {
			status = 200
		} else if sk < 93 {
			status = 404
		} else if sk < 97 {
			status = 302
		}
		level := "INFO "
		if status == 500 {
			level = "ERROR"
		} else if status == 404 {
			level = "WARN "
		}
		ms := 1 + r.next(40)*r.next(40)
		w := r.next(6)
		m := methods[r.next(len(methods))]
		return fmt.Sprintf("%s %s web-%d %s %s%s %d %dms from %s", stamp, level, w, m, route, id, status, ms, ip)
	}
	if k < 78 {
		tables := []string{"orders", "users", "items", "audit"}
		d := r.next(3)
		ms := 1000 * (1 + r.next(5))
		return fmt.Sprintf("%s ERROR db-%d query failed: timeout after %dms (table=%s)", stamp, d, ms, tables[r.next(len(tables))])
	}
	if k < 88 {
		users := []string{"bob", "alice", "root", "admin", "eve", "mallory"}
		x := r.next(2)
		u := users[r.next(len(users))]
		p := r.next(3)
		q := r.next(20)
		return fmt.Sprintf("%s WARN  auth-%d login failed for user=%s from 192.168.%d.%d", stamp, x, u, p, q)
	}
	if k < 91 {
		unit := "MB"
		if r.next(4) == 0 {
			unit = "GB"
		}
		return fmt.Sprintf("%s INFO  cron backup done size=%d%s", stamp, 1+r.next(900), unit)
	}
	if k < 94 {
		what := []string{"nil map", "index out of range", "closed channel"}
		w := r.next(6)
		return fmt.Sprintf("%s ERROR web-%d panic: %s in handler /api/orders", stamp, w, what[r.next(len(what))])
	}
	levels := []string{"DEBUG", "INFO ", "TRACE"}
	l := levels[r.next(len(levels))]
	return fmt.Sprintf("%s %s misc-%d heartbeat seq=%d", stamp, l, r.next(9), i)
}

func top(m map[string]int, n int) string {
	var keys []string
	for k := range m {
		keys = append(keys, k)
	}
	sort.Slice(keys, func(a, b int) bool {
		if m[keys[a]] != m[keys[b]] {
			return m[keys[a]] > m[keys[b]]
		}
		return keys[a] < keys[b]
	})
	if n > len(keys) {
		n = len(keys)
	}
	var parts []string
	for _, k := range keys[:n] {
		parts = append(parts, fmt.Sprintf("%s=%d", k, m[k]))
	}
	return strings.Join(parts, ", ")
}

func sortedKeys[V any](m map[string]V) []string {
	var ks []string
	for k := range m {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	return ks
}

func main() {
	table := []*regexp.Regexp{
		regexp.MustCompile(`^\S+ (?:INFO|WARN|ERROR) +web-\d+ (GET|POST|PUT|DELETE) (/[a-z]+(?:/[a-z]+)*)(?:/\d+)? (\d{3}) (\d+)ms from \d+\.\d+\.\d+\.\d+$`),
		regexp.MustCompile(`query failed: timeout after (\d+)ms \(table=(\w+)\)`),
		regexp.MustCompile(`login failed for user=(\w+) from (\d+(?:\.\d+){3})`),
		regexp.MustCompile(`backup done size=(\d+)(MB|GB)`),
		regexp.MustCompile(`panic: ([a-z ]+) in handler (/\S+)`),
	}
	r := &Rng{4242}
	t := &Tally{lat: map[string][]int{}, status: map[string]map[string]int{}, logins: map[string]int{}, addrs: map[string]int{},
		timeouts: map[string][2]int{}, panics: map[string]int{}, unknown: map[string]int{}}
	hits := make([]int, len(table))
	for i := 0; i < 80000; i++ {
		text := line(r, i)
		known := false
		for j, re := range table {
			g := re.FindStringSubmatch(text)
			if g == nil {
				continue
			}
			apply(t, j, g[1:])
			hits[j]++
			known = true
			break
		}
		if !known {
			lv := strings.Split(text, " ")[1]
			if _, ok := t.unknown[lv]; !ok {
				t.unknownOrder = append(t.unknownOrder, lv)
			}
			t.unknown[lv]++
		}
	}
	var o strings.Builder
	var hs, us []string
	for _, h := range hits {
		hs = append(hs, strconv.Itoa(h))
	}
	for _, k := range t.unknownOrder {
		us = append(us, fmt.Sprintf("%q: %d", k, t.unknown[k]))
	}
	fmt.Fprintf(&o, "rule hits [%s], unknown {%s}\n", strings.Join(hs, ", "), strings.Join(us, ", "))
	for _, route := range sortedKeys(t.lat) {
		l := append([]int(nil), t.lat[route]...)
		sort.Ints(l)
		p := func(q int) int { return l[(len(l)-1)*q/100] }
		s := t.status[route]
		var cl []string
		for _, c := range sortedKeys(s) {
			cl = append(cl, fmt.Sprintf("%s=%d", c, s[c]))
		}
		fmt.Fprintf(&o, "%-24s n=%5d p50=%4dms p95=%4dms max=%5dms %s\n", route, len(l), p(50), p(95), l[len(l)-1], strings.Join(cl, " "))
	}
	fmt.Fprintf(&o, "failed logins: %s\n", top(t.logins, 3))
	fmt.Fprintf(&o, "from: %s\n", top(t.addrs, 4))
	for _, tb := range sortedKeys(t.timeouts) {
		v := t.timeouts[tb]
		fmt.Fprintf(&o, "timeouts %-7s %5d avg %dms\n", tb, v[0], v[1]/v[0])
	}
	for _, k := range sortedKeys(t.panics) {
		fmt.Fprintf(&o, "panic %s: %d\n", k, t.panics[k])
	}
	fmt.Fprintf(&o, "backups %d MB\n", t.backupMB)
	fmt.Print(o.String())
}
