package main

import (
	"fmt"
	"sort"
	"strings"
	"sync"
)

type point struct{ ts, v int }

type series struct {
	name   string
	points []point
	late   int
}

func (s *series) insert(p point) {
	n := len(s.points)
	if n == 0 || s.points[n-1].ts <= p.ts {
		s.points = append(s.points, p)
		return
	}
	s.late++
	i := n - 1
	for i > 0 && s.points[i-1].ts > p.ts {
		i--
	}
	s.points = append(s.points, point{})
	copy(s.points[i+1:], s.points[i:])
	s.points[i] = p
}

type bucket struct{ start, count, lo, hi, sum int }

func (b *bucket) add(v int) {
	if b.count == 0 || v < b.lo {
		b.lo = v
	}
	if b.count == 0 || v > b.hi {
		b.hi = v
	}
	b.count++
	b.sum += v
}

func (b *bucket) merge(o bucket) {
	if o.count == 0 {
		return
	}
	if b.count == 0 || o.lo < b.lo {
		b.lo = o.lo
	}
	if b.count == 0 || o.hi > b.hi {
		b.hi = o.hi
	}
	b.count += o.count
	b.sum += o.sum
}

func rollup(points []point, width int) []bucket {
	var out []bucket
	for _, p := range points {
		start := p.ts - p.ts%width
		if len(out) == 0 || out[len(out)-1].start != start {
			out = append(out, bucket{start: start})
		}
		out[len(out)-1].add(p.v)
	}
	return out
}

func coarser(buckets []bucket, width int) []bucket {
	var out []bucket
	for _, b := range buckets {
		start := b.start - b.start%width
		if len(out) == 0 || out[len(out)-1].start != start {
			out = append(out, bucket{start: start})
		}
		out[len(out)-1].merge(b)
	}
	return out
}

type summary interface {
	count() int
	quantile(permille int) int
}

func median(s summary) int { return s.quantile(500) }

func rank(permille, n int) int { return (permille*n + 999) / 1000 }

func bitLen(v int) int {
	n := 0
	for v > 0 {
		v >>= 1
		n++
	}
	return n
}

type histogram struct {
	counts     []int
	total, top int
}

func newHistogram() *histogram { return &histogram{counts: make([]int, 64*16)} }

func slot(v int) int {
	if v < 16 {
		return v
	}
	e := bitLen(v) - 1
	return (e-3)*16 + ((v >> (e - 4)) & 15)
}

func slotTop(i int) int {
	if i < 16 {
		return i
	}
	e := i/16 + 3
	return ((16 + i%16 + 1) << (e - 4)) - 1
}

func (h *histogram) add(v int) {
	h.counts[slot(v)]++
	h.total++
	if v > h.top {
		h.top = v
	}
}

func (h *histogram) merge(o *histogram) {
	for i := range h.counts {
		h.counts[i] += o.counts[i]
	}
	h.total += o.total
	if o.top > h.top {
		h.top = o.top
	}
}

func (h *histogram) count() int { return h.total }

func (h *histogram) quantile(permille int) int {
	want := rank(permille, h.total)
	seen := 0
	for i, c := range h.counts {
		seen += c
		if seen >= want && c > 0 {
			t := slotTop(i)
			if h.top < t {
				t = h.top
			}
			return t
		}
	}
	return h.top
}

type exact struct{ sorted []int }

func (e exact) count() int { return len(e.sorted) }
func (e exact) quantile(permille int) int {
	i := rank(permille, len(e.sorted)) - 1
	if i < 0 {
		i = 0
	}
	return e.sorted[i]
}

type rng struct{ state uint64 }

func (r *rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

var metrics = []string{"cpu", "latency_us", "bytes"}

const hour = 3600000

func sample(metric, host, t int, r *rng) int {
	phase := (t/60000 + host*37) % 1440
	swell := phase
	if phase >= 720 {
		swell = 1440 - phase
	}
	var base int
	switch metric {
	case 0:
		base = 50 + swell/24 + r.below(30)
	case 1:
		base = 800 + swell*2 + host*40 + r.below(400)
	default:
		base = 20000 + swell*50 + r.below(5000)
	}
	if r.below(100) == 0 {
		return base * (5 + r.below(20))
	}
	return base
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func windowLine(store map[string]*series, hosts, mi, w int) string {
	m := metrics[mi]
	lo := w * 6 * hour
	hi := lo + 6*hour
	hist := newHistogram()
	var values []int
	for h := 0; h < hosts; h++ {
		part := newHistogram()
		for _, p := range store[fmt.Sprintf("host%d.%s", h, m)].points {
			if p.ts >= lo && p.ts < hi {
				part.add(p.v)
				values = append(values, p.v)
			}
		}
		hist.merge(part)
	}
	sort.Ints(values)
	ex := exact{values}
	worst := 0
	var shown []string
	for _, q := range []int{500, 900, 990, 999} {
		a, e := hist.quantile(q), ex.quantile(q)
		d := e
		if d < 1 {
			d = 1
		}
		if x := abs(a-e) * 1000 / d; x > worst {
			worst = x
		}
		shown = append(shown, fmt.Sprintf("p%d.%d %d/%d", q/10, q%10, a, e))
	}
	return fmt.Sprintf("%s hours %d-%d: n %d, median %d/%d, %s, worst error %d permille", m, w*6, w*6+6, hist.count(), median(hist), median(ex), strings.Join(shown, ", "), worst)
}

func main() {
	hosts := 16
	store := map[string]*series{}
	var names []string
	for _, m := range metrics {
		for h := 0; h < hosts; h++ {
			name := fmt.Sprintf("host%d.%s", h, m)
			store[name] = &series{name: name}
			names = append(names, name)
		}
	}
	r := &rng{8080}
	day := 24 * hour
	ingested := 0
	for t := 0; t < day; t += 5000 {
		for i, name := range names {
			metric, host := i/hosts, i%hosts
			ts := t + r.below(5000)
			if r.below(100) < 3 {
				ts -= r.below(60000)
				if ts < 0 {
					ts = 0
				}
			}
			v := sample(metric, host, ts, r)
			store[name].insert(point{ts, v})
			ingested++
		}
	}
	late := 0
	for _, name := range names {
		late += store[name].late
	}
	fmt.Printf("series %d, points %d, late arrivals put in place %d\n", len(store), ingested, late)

	five := map[string][]bucket{}
	agree := true
	for _, name := range names {
		s := store[name]
		f := rollup(s.points, 300000)
		a, b := coarser(f, hour), rollup(s.points, hour)
		if len(a) != len(b) {
			agree = false
		} else {
			for i := range a {
				if a[i] != b[i] {
					agree = false
				}
			}
		}
		five[name] = f
	}
	fmt.Printf("hourly rollups from 5-minute ones agree with the raw points: %v\n", agree)
	fmt.Println("host3.latency_us, 5-minute rollups of hour 6:")
	for _, b := range five["host3.latency_us"] {
		if b.start >= 6*hour && b.start < 7*hour {
			fmt.Printf("  %5d min: count %2d, min %5d, max %6d, mean %d\n", b.start/60000, b.count, b.lo, b.hi, b.sum/b.count)
		}
	}

	lines := make([]string, len(metrics)*4)
	var wg sync.WaitGroup
	for job := range lines {
		wg.Add(1)
		go func(job int) {
			defer wg.Done()
			lines[job] = windowLine(store, hosts, job/4, job%4)
		}(job)
	}
	wg.Wait()
	for _, line := range lines {
		fmt.Println(line)
	}

	cut := 18 * hour
	dropped, kept, hourly := 0, 0, 0
	for _, name := range names {
		s := store[name]
		var old, rest []point
		for _, p := range s.points {
			if p.ts < cut {
				old = append(old, p)
			} else {
				rest = append(rest, p)
			}
		}
		hourly += len(rollup(old, hour))
		s.points = rest
		dropped += len(old)
		kept += len(rest)
	}
	fmt.Printf("retention: dropped %d raw points, kept %d, kept %d hourly rollups for them\n", dropped, kept, hourly)
}
