package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"sync"
)

const (
	ROAD  = 3000
	VMAX  = 5
	STEPS = 600
	WARM  = 200
)

type Rng struct{ s int }

func (r *Rng) next() int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return r.s >> 8
}
func (r *Rng) chance(pm int) bool { return r.next()%1000 < pm }

type Car struct{ pos, v int }

type Driver interface {
	startChance(v int) int
	label() string
}

type Plain struct{ p int }
type Sleepy struct{ p, p0 int }

func (d Plain) startChance(v int) int { return d.p }
func (d Plain) label() string         { return fmt.Sprintf("nasch p=%d", d.p) }
func (d Sleepy) startChance(v int) int {
	if v == 0 {
		return d.p0
	}
	return d.p
}
func (d Sleepy) label() string { return fmt.Sprintf("slow-to-start p=%d p0=%d", d.p, d.p0) }

type Stats struct {
	density, flow, meanV, jams, stopped int
	ordered                             bool
}

func place(n int, rng *Rng) []Car {
	taken := make([]bool, ROAD)
	left := n
	for left > 0 {
		at := rng.next() % ROAD
		if !taken[at] {
			taken[at] = true
			left--
		}
	}
	cars := []Car{}
	for i, t := range taken {
		if t {
			cars = append(cars, Car{i, 0})
		}
	}
	return cars
}

func countJams(cars []Car) (int, int) {
	jams, stopped := 0, 0
	n := len(cars)
	for i, c := range cars {
		if c.v == 0 {
			stopped++
			behind := cars[(i+n-1)%n]
			if behind.v != 0 || (c.pos-behind.pos+ROAD)%ROAD != 1 {
				jams++
			}
		}
	}
	return jams, stopped
}

func run(d Driver, pm int, seed int) Stats {
	rng := &Rng{seed}
	n := ROAD * pm / 1000
	cars := place(n, rng)
	passed, speedSum, jamSum, stopSum := 0, 0, 0, 0
	ordered := true
	for t := 0; t < STEPS; t++ {
		crossings := 0
		for i := 0; i < n; i++ {
			ahead := cars[(i+1)%n]
			gap := (ahead.pos - cars[i].pos + ROAD - 1) % ROAD
			v := cars[i].v
			p := d.startChance(v)
			if v < VMAX {
				v++
			}
			if v > gap {
				v = gap
			}
			if v > 0 && rng.chance(p) {
				v--
			}
			cars[i].v = v
		}
		for i := 0; i < n; i++ {
			np := cars[i].pos + cars[i].v
			if np >= ROAD {
				crossings++
			}
			cars[i].pos = np % ROAD
		}
		for cars[n-1].pos < cars[0].pos && crossings > 0 {
			last := cars[n-1]
			copy(cars[1:], cars[:n-1])
			cars[0] = last
			crossings--
		}
		for i := 0; i < n-1; i++ {
			if cars[i].pos >= cars[i+1].pos {
				ordered = false
			}
		}
		if t >= WARM {
			for _, c := range cars {
				passed += c.v
				speedSum += c.v
			}
			j, s := countJams(cars)
			jamSum += j
			stopSum += s
		}
	}
	steps := STEPS - WARM
	mv := 0
	if n > 0 {
		mv = speedSum * 1000 / (n * steps)
	}
	return Stats{pm, passed * 1000 / (ROAD * steps), mv, jamSum / steps, stopSum / steps, ordered}
}

func show(w *bufio.Writer, label string, rows []Stats) {
	fmt.Fprintln(w, label)
	fmt.Fprintln(w, "density  flow  speed  jams  stopped  ordered")
	for _, r := range rows {
		fmt.Fprintf(w, "%7d %5d %6d %5d %8d  %v\n", r.density, r.flow, r.meanV, r.jams, r.stopped, r.ordered)
	}
	s := append([]Stats{}, rows...)
	sort.SliceStable(s, func(a, b int) bool { return s[a].flow > s[b].flow })
	fmt.Fprintf(w, "capacity %d at density %d\n", s[0].flow, s[0].density)
}

func par(d Driver, ds []int, off int) []Stats {
	out := make([]Stats, len(ds))
	var wg sync.WaitGroup
	for i, x := range ds {
		wg.Add(1)
		go func(i, x int) { defer wg.Done(); out[i] = run(d, x, off+x) }(i, x)
	}
	wg.Wait()
	return out
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	ds := []int{}
	for d := 1; d <= 24; d++ {
		ds = append(ds, d*25)
	}
	plain := Plain{250}
	sleepy := Sleepy{100, 500}
	show(w, plain.label(), par(plain, ds, 7))
	show(w, sleepy.label(), par(sleepy, ds, 11))
}
