package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type Node struct {
	zero, one int
	hop       int
	has       bool
}

type Route struct{ net, len, hop int }

type RouteError struct {
	line, why string
	rng       bool
	part      int
}

func parseAddr(text, line string) (int, *RouteError) {
	parts := strings.Split(text, ".")
	if len(parts) != 4 {
		return 0, &RouteError{line: line, why: "an address has four parts"}
	}
	a := 0
	for _, p := range parts {
		v, err := strconv.Atoi(p)
		if err != nil {
			return 0, &RouteError{line: line, why: "`" + p + "` is not a number"}
		}
		if v < 0 || v > 255 {
			return 0, &RouteError{line: line, rng: true, part: v}
		}
		a = a<<8 | v
	}
	return a, nil
}

func maskOf(l int) int {
	if l == 0 {
		return 0
	}
	return (0xffffffff << (32 - l)) & 0xffffffff
}

func parseRoute(line string) (Route, *RouteError) {
	w := strings.Fields(line)
	if len(w) != 3 || w[1] != "via" {
		return Route{}, &RouteError{line: line, why: "expected `NET/LEN via HOP`"}
	}
	np := strings.Split(w[0], "/")
	if len(np) != 2 {
		return Route{}, &RouteError{line: line, why: "no prefix length"}
	}
	net, e := parseAddr(np[0], line)
	if e != nil {
		return Route{}, e
	}
	l, err := strconv.Atoi(np[1])
	if err != nil {
		return Route{}, &RouteError{line: line, why: "bad length"}
	}
	if l < 0 || l > 32 {
		return Route{}, &RouteError{line: line, rng: true, part: l}
	}
	hop, err := strconv.Atoi(w[2])
	if err != nil {
		return Route{}, &RouteError{line: line, why: "bad hop"}
	}
	return Route{net & maskOf(l), l, hop}, nil
}

func dotted(a int) string {
	return fmt.Sprintf("%d.%d.%d.%d", a>>24&255, a>>16&255, a>>8&255, a&255)
}

type Trie struct{ nodes []Node }

func (t *Trie) insert(r Route) {
	at := 0
	for i := 0; i < r.len; i++ {
		bit := r.net >> (31 - i) & 1
		next := t.nodes[at].zero
		if bit == 1 {
			next = t.nodes[at].one
		}
		if next >= 0 {
			at = next
		} else {
			t.nodes = append(t.nodes, Node{zero: -1, one: -1})
			n := len(t.nodes) - 1
			if bit == 0 {
				t.nodes[at].zero = n
			} else {
				t.nodes[at].one = n
			}
			at = n
		}
	}
	t.nodes[at].hop, t.nodes[at].has = r.hop, true
}

func (t *Trie) withdraw(net, l int) bool {
	at := 0
	for i := 0; i < l; i++ {
		if net>>(31-i)&1 == 0 {
			at = t.nodes[at].zero
		} else {
			at = t.nodes[at].one
		}
		if at < 0 {
			return false
		}
	}
	had := t.nodes[at].has
	t.nodes[at].has = false
	return had
}

type Match struct {
	hop, len int
	ok       bool
}

func (t *Trie) lookup(addr int) Match {
	at, depth := 0, 0
	var best Match
	for at >= 0 {
		if t.nodes[at].has {
			best = Match{t.nodes[at].hop, depth, true}
		}
		if depth == 32 {
			break
		}
		if addr>>(31-depth)&1 == 0 {
			at = t.nodes[at].zero
		} else {
			at = t.nodes[at].one
		}
		depth++
	}
	return best
}

type key struct{ net, len int }

func scan(routes []Route, gone map[key]bool, addr int) Match {
	hop, l := -1, -1
	for _, r := range routes {
		if gone[key{r.net, r.len}] {
			continue
		}
		if addr&maskOf(r.len) == r.net && r.len >= l {
			hop, l = r.hop, r.len
		}
	}
	if l < 0 {
		return Match{}
	}
	return Match{hop, l, true}
}

type Rng struct{ s int }

func (r *Rng) next() int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return r.s
}

func (r *Rng) addr() int {
	hi := (r.next() >> 8) & 0xffff
	lo := (r.next() >> 8) & 0xffff
	return hi<<16 | lo
}

func main() {
	rng := &Rng{99}
	var lines []string
	for i := 0; i < 40000; i++ {
		l := 8 + (rng.next()>>12)%25
		a := rng.addr()
		lines = append(lines, fmt.Sprintf("%s/%d via %d", dotted(a), l, (rng.next()>>12)%64))
	}
	lines = append(lines, "0.0.0.0/0 via 0")
	lines = append(lines, "10.0.0/8 via 1", "10.0.0.300/8 via 2", "10.0.0.0/40 via 3", "10.0.0.0/8 to 4", "10.x.0.0/8 via 5")
	var routes []Route
	trie := &Trie{nodes: []Node{{zero: -1, one: -1}}}
	for _, line := range lines {
		r, e := parseRoute(line)
		if e != nil {
			if e.rng {
				fmt.Printf("skipped `%s`: %d is out of range\n", e.line, e.part)
			} else {
				fmt.Printf("skipped `%s`: %s\n", e.line, e.why)
			}
			continue
		}
		routes = append(routes, r)
		trie.insert(r)
	}
	fmt.Printf("%d routes, %d trie nodes\n", len(routes), len(trie.nodes))
	byHop := make([]int, 64)
	byLen := map[int]int{}
	sum := 0
	for i := 0; i < 1000000; i++ {
		a := rng.addr()
		if m := trie.lookup(a); m.ok {
			byHop[m.hop]++
			byLen[m.len]++
			sum = (sum*31 + m.hop + m.len) % 1000000007
		}
	}
	hs := make([]string, 8)
	for i := range hs {
		hs[i] = fmt.Sprint(byHop[i])
	}
	fmt.Printf("hops 0..7: [%s], digest %d\n", strings.Join(hs, ", "), sum)
	var ls []int
	for l := range byLen {
		ls = append(ls, l)
	}
	sort.Ints(ls)
	var parts []string
	for _, l := range ls {
		if l < 12 || l > 28 {
			parts = append(parts, fmt.Sprintf("(%d, %d)", l, byLen[l]))
		}
	}
	fmt.Printf("matched lengths: [%s]\n", strings.Join(parts, ", "))
	wrong := 0
	gone := map[key]bool{}
	for i := 0; i < 300; i++ {
		a := rng.addr()
		if trie.lookup(a) != scan(routes, gone, a) {
			wrong++
		}
	}
	withdrawn := 0
	for i, r := range routes {
		if i%3 == 0 && r.len > 0 {
			if trie.withdraw(r.net, r.len) {
				withdrawn++
			}
			gone[key{r.net, r.len}] = true
		}
	}
	for i := 0; i < 300; i++ {
		a := rng.addr()
		if trie.lookup(a) != scan(routes, gone, a) {
			wrong++
		}
	}
	fmt.Printf("withdrew %d; answers differing from a scan: %d\n", withdrawn, wrong)
	for _, a := range []int{0x0a000001, 0xc0a80101, 0x7f000001, 0xffffffff} {
		if m := trie.lookup(a); m.ok {
			fmt.Printf("%s via %d (/%d)\n", dotted(a), m.hop, m.len)
		} else {
			fmt.Printf("%s unreachable\n", dotted(a))
		}
	}
}
