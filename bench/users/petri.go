package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type arc struct{ p, w int }

type Transition struct {
	name      string
	pre, post []arc
}

type Net struct {
	title       string
	places      []string
	transitions []Transition
	start       []int
}

type Builder struct {
	net   Net
	index map[string]int
}

func builder(title string) *Builder { return &Builder{Net{title: title}, map[string]int{}} }

func (b *Builder) place(name string, tokens int) int {
	if id, ok := b.index[name]; ok {
		b.net.start[id] += tokens
		return id
	}
	id := len(b.net.places)
	b.index[name] = id
	b.net.places = append(b.net.places, name)
	b.net.start = append(b.net.start, tokens)
	return id
}

func (b *Builder) arcs(names []string) []arc {
	out := []arc{}
	for _, n := range names {
		parts := strings.Split(n, "*")
		w := 1
		if len(parts) > 1 {
			if v, err := strconv.Atoi(parts[1]); err == nil {
				w = v
			}
		}
		out = append(out, arc{b.place(parts[0], 0), w})
	}
	return out
}

func (b *Builder) trans(name string, pre, post []string) {
	t := Transition{name: name}
	t.pre = b.arcs(pre)
	t.post = b.arcs(post)
	b.net.transitions = append(b.net.transitions, t)
}

func (t *Transition) enabled(m []int) bool {
	for _, a := range t.pre {
		if m[a.p] < a.w {
			return false
		}
	}
	return true
}

func (t *Transition) fire(m []int) []int {
	next := append([]int(nil), m...)
	for _, a := range t.pre {
		next[a.p] -= a.w
	}
	for _, a := range t.post {
		next[a.p] += a.w
	}
	return next
}

type Report struct {
	markings, arcs, deadlocks int
	firstDead                 []int
	bounds                    []int
	fired                     map[int]bool
	depth                     int
}

func key(m []int) string {
	parts := make([]string, len(m))
	for i, n := range m {
		parts[i] = strconv.Itoa(n)
	}
	return strings.Join(parts, ".")
}

func explore(net *Net, limit int) (*Report, error) {
	seen := map[string]int{}
	queue := [][]int{net.start}
	depthOf := []int{0}
	seen[key(net.start)] = 0
	head := 0
	r := &Report{bounds: make([]int, len(net.places)), fired: map[int]bool{}}
	for head < len(queue) {
		m := queue[head]
		d := depthOf[head]
		head++
		for p, n := range m {
			if n > r.bounds[p] {
				r.bounds[p] = n
			}
		}
		anyEnabled := false
		for ti := range net.transitions {
			t := &net.transitions[ti]
			if !t.enabled(m) {
				continue
			}
			anyEnabled = true
			r.fired[ti] = true
			r.arcs++
			next := t.fire(m)
			k := key(next)
			if _, ok := seen[k]; !ok {
				if len(queue) >= limit {
					return nil, fmt.Errorf("%s: more than %d markings", net.title, limit)
				}
				seen[k] = len(queue)
				queue = append(queue, next)
				depthOf = append(depthOf, d+1)
				if d+1 > r.depth {
					r.depth = d + 1
				}
			}
		}
		if !anyEnabled {
			r.deadlocks++
			if r.firstDead == nil {
				r.firstDead = m
			}
		}
	}
	r.markings = len(queue)
	return r, nil
}

func philosophers(n int) Net {
	b := builder(fmt.Sprintf("philosophers %d", n))
	for i := 0; i < n; i++ {
		b.place(fmt.Sprintf("think%d", i), 1)
		b.place(fmt.Sprintf("fork%d", i), 1)
	}
	for i := 0; i < n; i++ {
		right := fmt.Sprintf("fork%d", (i+1)%n)
		s := strconv.Itoa(i)
		b.trans("left"+s, []string{"think" + s, "fork" + s}, []string{"wait" + s})
		b.trans("right"+s, []string{"wait" + s, right}, []string{"eat" + s})
		b.trans("done"+s, []string{"eat" + s}, []string{"think" + s, "fork" + s, right})
	}
	return b.net
}

func buffer(producers, consumers, size int) Net {
	b := builder(fmt.Sprintf("buffer %dx%d of %d", producers, consumers, size))
	b.place("free", size)
	for i := 0; i < producers; i++ {
		s := strconv.Itoa(i)
		b.place("idle_p"+s, 1)
		b.trans("make"+s, []string{"idle_p" + s}, []string{"ready_p" + s})
		b.trans("put"+s, []string{"ready_p" + s, "free"}, []string{"idle_p" + s, "full"})
	}
	for j := 0; j < consumers; j++ {
		s := strconv.Itoa(j)
		b.place("idle_c"+s, 1)
		b.trans("get"+s, []string{"idle_c" + s, "full"}, []string{"busy_c" + s, "free"})
		b.trans("use"+s, []string{"busy_c" + s}, []string{"idle_c" + s})
	}
	b.trans("batch", []string{"ready_p0", "free*2"}, []string{"idle_p0", "full*2"})
	return b.net
}

func ring(stages, tokens int) Net {
	b := builder(fmt.Sprintf("ring %d with %d tokens", stages, tokens))
	b.place("lock", 1)
	b.place("s0", tokens)
	for i := 0; i < stages; i++ {
		next := fmt.Sprintf("s%d", (i+1)%stages)
		s := strconv.Itoa(i)
		if i%3 == 0 {
			b.trans("enter"+s, []string{"s" + s, "lock"}, []string{"c" + s})
			b.trans("leave"+s, []string{"c" + s}, []string{next, "lock"})
		} else {
			b.trans("move"+s, []string{"s" + s}, []string{next})
		}
	}
	b.trans("never", []string{"lock*2"}, []string{"s0"})
	return b.net
}

func show(net *Net, m []int) string {
	parts := []string{}
	for p, n := range m {
		if n == 1 {
			parts = append(parts, net.places[p])
		} else if n > 0 {
			parts = append(parts, fmt.Sprintf("%s*%d", net.places[p], n))
		}
	}
	return strings.Join(parts, " ")
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	nets := []Net{philosophers(4), philosophers(11), buffer(3, 2, 4), ring(9, 6), ring(4, 40)}
	for i := range nets {
		net := &nets[i]
		r, err := explore(net, 200000)
		if err != nil {
			fmt.Fprintf(w, "stopped: %s\n", err)
			continue
		}
		fmt.Fprintf(w, "%s: %d places, %d transitions\n", net.title, len(net.places), len(net.transitions))
		fmt.Fprintf(w, "  %d markings, %d arcs, depth %d, %d deadlocks\n", r.markings, r.arcs, r.depth, r.deadlocks)
		if r.firstDead != nil {
			fmt.Fprintf(w, "  dead: %s\n", show(net, r.firstDead))
		}
		bounds := map[int][]string{}
		for p, k := range r.bounds {
			bounds[k] = append(bounds[k], net.places[p])
		}
		ks := []int{}
		for k := range bounds {
			ks = append(ks, k)
		}
		sort.Ints(ks)
		for _, k := range ks {
			fmt.Fprintf(w, "  bound %d: %d places, first %s\n", k, len(bounds[k]), bounds[k][0])
		}
		never := []string{}
		for ti, t := range net.transitions {
			if !r.fired[ti] {
				never = append(never, t.name)
			}
		}
		if len(never) > 0 {
			fmt.Fprintf(w, "  never fire: %s\n", strings.Join(never, " "))
		}
	}
	r, err := explore(func() *Net { n := philosophers(14); return &n }(), 50000)
	if err != nil {
		fmt.Fprintln(w, err)
		return
	}
	fmt.Fprintf(w, "philosophers 14: %d\n", r.markings)
}
