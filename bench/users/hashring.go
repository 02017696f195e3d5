package main

import (
	"bufio"
	"fmt"
	"hash/crc32"
	"math"
	"os"
	"sort"
	"strings"
)

type Placement interface {
	name() string
	owner(key string) string
}

type Point struct {
	at   int
	node string
}

type Ring struct {
	points []Point
	vnodes int
}

type Rendezvous struct{ nodes []string }

type nw struct {
	node   string
	weight int
}

func crc(s string) int { return int(crc32.ChecksumIEEE([]byte(s))) }

func newRing(nodes []nw, vnodes int) *Ring {
	var points []Point
	for _, p := range nodes {
		for v := 0; v < vnodes*p.weight; v++ {
			points = append(points, Point{crc(fmt.Sprintf("%s#%d", p.node, v)), p.node})
		}
	}
	sort.SliceStable(points, func(i, j int) bool {
		if points[i].at != points[j].at {
			return points[i].at < points[j].at
		}
		return points[i].node < points[j].node
	})
	return &Ring{points, vnodes}
}

func (r *Ring) index(h int) int {
	lo, hi := 0, len(r.points)
	for lo < hi {
		mid := (lo + hi) / 2
		if r.points[mid].at < h {
			lo = mid + 1
		} else {
			hi = mid
		}
	}
	if lo == len(r.points) {
		return 0
	}
	return lo
}

func contains(xs []string, s string) bool {
	for _, x := range xs {
		if x == s {
			return true
		}
	}
	return false
}

func (r *Ring) replicas(key string, n int, down map[string]bool) []string {
	var out []string
	i := r.index(crc(key))
	for steps := 0; len(out) < n && steps < len(r.points); steps++ {
		node := r.points[i].node
		if !down[node] && !contains(out, node) {
			out = append(out, node)
		}
		i = (i + 1) % len(r.points)
	}
	return out
}

func (r *Ring) name() string           { return fmt.Sprintf("ring x%d", r.vnodes) }
func (r *Ring) owner(key string) string { return r.points[r.index(crc(key))].node }

func (r *Rendezvous) name() string { return "rendezvous" }
func (r *Rendezvous) owner(key string) string {
	best, bestScore := "", -1
	for _, n := range r.nodes {
		s := crc(n + "|" + key)
		if s > bestScore || (s == bestScore && n < best) {
			best, bestScore = n, s
		}
	}
	return best
}

func loads(p Placement, keys []string) map[string]int {
	m := map[string]int{}
	for _, k := range keys {
		m[p.owner(k)]++
	}
	return m
}

func spread(m map[string]int, nodes, total int) string {
	mean := float64(total) / float64(nodes)
	lo, hi := total, 0
	// sum the squares in the order the owners first appeared, as the zyl
	// map keeps them, so the float sum is the same
	v := 0.0
	for _, k := range orderOf(m) {
		c := m[k]
		if c < lo {
			lo = c
		}
		if c > hi {
			hi = c
		}
		d := float64(c) - mean
		v += d * d
	}
	for i := len(m); i < nodes; i++ {
		lo = 0
		v += mean * mean
	}
	sd := math.Sqrt(v/float64(nodes)) / mean
	return fmt.Sprintf("min %.3f max %.3f sd %.3f", float64(lo)/mean, float64(hi)/mean, sd)
}

var firstSeen []string

func orderOf(m map[string]int) []string { return firstSeen }

func loadsOrdered(p Placement, keys []string) map[string]int {
	m := map[string]int{}
	firstSeen = nil
	for _, k := range keys {
		o := p.owner(k)
		if _, ok := m[o]; !ok {
			firstSeen = append(firstSeen, o)
		}
		m[o]++
	}
	return m
}

func moved(a, b Placement, keys []string) int {
	n := 0
	for _, k := range keys {
		if a.owner(k) != b.owner(k) {
			n++
		}
	}
	return n
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	keys := make([]string, 200000)
	for i := range keys {
		keys[i] = fmt.Sprintf("user:%d", i*7919%1000003)
	}
	var names []string
	for _, c := range []string{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"} {
		names = append(names, "node-"+c)
	}
	var even []nw
	for _, n := range names {
		even = append(even, nw{n, 1})
	}
	fmt.Fprintf(w, "balance over %d nodes:\n", len(names))
	for _, v := range []int{1, 8, 64, 256} {
		r := newRing(even, v)
		fmt.Fprintf(w, "  %-12s %s\n", r.name(), spread(loadsOrdered(r, keys), len(names), len(keys)))
	}
	rv := &Rendezvous{names}
	fmt.Fprintf(w, "  %-12s %s\n", rv.name(), spread(loadsOrdered(rv, keys), len(names), len(keys)))
	before := newRing(even, 128)
	grown := newRing(append(append([]nw(nil), even...), nw{"node-k", 1}), 128)
	var rest []nw
	for _, p := range even {
		if p.node != "node-d" {
			rest = append(rest, p)
		}
	}
	shrunk := newRing(rest, 128)
	idealIn := len(keys) / (len(names) + 1)
	fmt.Fprintf(w, "join node-k: %d keys move (ideal %d)\n", moved(before, grown, keys), idealIn)
	beforeLoad := loads(before, keys)
	fmt.Fprintf(w, "leave node-d: %d keys move (node-d held %d)\n", moved(before, shrunk, keys), beforeLoad["node-d"])
	toNew := 0
	for _, k := range keys {
		if before.owner(k) != grown.owner(k) && grown.owner(k) != "node-k" {
			toNew++
		}
	}
	fmt.Fprintf(w, "  keys that moved to an old node on the join: %d\n", toNew)
	rv2 := &Rendezvous{append(append([]string(nil), names...), "node-k")}
	fmt.Fprintf(w, "rendezvous join: %d keys move\n", moved(rv, rv2, keys))
	var weighted []nw
	for _, n := range names {
		wt := 1
		if n < "node-c" {
			wt = 3
		}
		weighted = append(weighted, nw{n, wt})
	}
	wr := newRing(weighted, 64)
	wl := loads(wr, keys)
	fmt.Fprintln(w, "weighted 3:1 ring:")
	for _, n := range names[:4] {
		fmt.Fprintf(w, "  %s %6d (%.1f%%)\n", n, wl[n], float64(wl[n]*1000/len(keys))/10.0)
	}
	down := map[string]bool{"node-b": true}
	lists := map[string]int{}
	firsts := map[string]int{}
	for _, k := range keys[:50000] {
		reps := before.replicas(k, 3, down)
		lists[strings.Join(reps, ">")]++
		firsts[reps[0]]++
	}
	fmt.Fprintf(w, "replicas of 50000 keys with node-b down: %d distinct lists\n", len(lists))
	type pc struct {
		n string
		c int
	}
	var ps []pc
	for n, c := range lists {
		ps = append(ps, pc{n, c})
	}
	sort.Slice(ps, func(i, j int) bool {
		if ps[i].c != ps[j].c {
			return ps[i].c > ps[j].c
		}
		return ps[i].n < ps[j].n
	})
	for _, p := range ps[:5] {
		fmt.Fprintf(w, "  %-24s %d\n", p.n, p.c)
	}
	var fs []string
	for n, c := range firsts {
		fs = append(fs, fmt.Sprintf("%s=%d", n, c))
	}
	sort.Strings(fs)
	fmt.Fprintf(w, "  first replicas: %s\n", strings.Join(fs, " "))
	bad := 0
	for _, k := range keys[:50000] {
		if contains(before.replicas(k, 3, down), "node-b") {
			bad++
		}
	}
	fmt.Fprintf(w, "  lists holding node-b: %d\n", bad)
}
