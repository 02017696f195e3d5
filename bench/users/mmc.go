package main

import (
	"bufio"
	"fmt"
	"math"
	"os"
	"sync"
)

type Rng struct{ state uint64 }

func (r *Rng) next() int64 {
	x := int64(r.state)
	x ^= x >> 12
	x ^= x << 25
	x ^= x >> 27
	r.state = uint64(x)
	return (x * 2685821657736338717 >> 11) & 0x1fffffffffffff
}
func (r *Rng) uniform() float64 { return (float64(r.next()) + 0.5) / 9007199254740992.0 }
func (r *Rng) exp(rate float64) float64 { return -math.Log(r.uniform()) / rate }

const (
	Arrival = iota
	Departure
)

type Timed struct {
	at       float64
	seq      int
	kind     int
	server   int
	customer int
}

func (a Timed) earlier(o Timed) bool { return a.at < o.at || (a.at == o.at && a.seq < o.seq) }

type Heap struct{ items []Timed }

func (h *Heap) push(x Timed) {
	h.items = append(h.items, x)
	i := len(h.items) - 1
	for i > 0 {
		p := (i - 1) / 2
		if !h.items[i].earlier(h.items[p]) {
			break
		}
		h.items[i], h.items[p] = h.items[p], h.items[i]
		i = p
	}
}

func (h *Heap) pop() (Timed, bool) {
	if len(h.items) == 0 {
		return Timed{}, false
	}
	top := h.items[0]
	last := h.items[len(h.items)-1]
	h.items = h.items[:len(h.items)-1]
	n := len(h.items)
	if n > 0 {
		h.items[0] = last
		i := 0
		for {
			l := 2*i + 1
			m := i
			if l < n && h.items[l].earlier(h.items[m]) {
				m = l
			}
			if l+1 < n && h.items[l+1].earlier(h.items[m]) {
				m = l + 1
			}
			if m == i {
				break
			}
			h.items[i], h.items[m] = h.items[m], h.items[i]
			i = m
		}
	}
	return top, true
}

type Config struct {
	lambda, mu   float64
	c, customers int
	seed         int64
}

type Figures struct {
	waited                                      int
	waitSum, systemSum                          float64
	maxLine                                     int
	areaLine, areaBusy, span                    float64
	served                                      int
}

func simulate(cfg Config) Figures {
	r := &Rng{state: uint64(cfg.seed*-0x61C8864680B583EB | 1)}
	q := &Heap{}
	seq := 0
	arrived := []float64{}
	free := []int{}
	for s := cfg.c - 1; s >= 0; s-- {
		free = append(free, s)
	}
	line := []int{}
	head := 0
	warm := cfg.customers / 10
	var f Figures
	now, start := 0.0, 0.0
	q.push(Timed{at: r.exp(cfg.lambda), seq: seq, kind: Arrival, customer: 0})
	seq++
	for {
		e, ok := q.pop()
		if !ok {
			break
		}
		if len(arrived) > warm {
			f.areaLine += float64(len(line)-head) * (e.at - now)
			f.areaBusy += float64(cfg.c-len(free)) * (e.at - now)
		}
		now = e.at
		id := e.customer
		if e.kind == Arrival {
			arrived = append(arrived, now)
			if id == warm {
				start = now
			}
			if id+1 < cfg.customers {
				q.push(Timed{at: now + r.exp(cfg.lambda), seq: seq, kind: Arrival, customer: id + 1})
				seq++
			}
			if len(free) > 0 {
				s := free[len(free)-1]
				free = free[:len(free)-1]
				q.push(Timed{at: now + r.exp(cfg.mu), seq: seq, kind: Departure, server: s, customer: id})
				seq++
				if id >= warm {
					f.served++
				}
			} else {
				line = append(line, id)
				waiting := len(line) - head
				if waiting > f.maxLine && id >= warm {
					f.maxLine = waiting
				}
			}
		} else if head < len(line) {
			if id >= warm {
				f.systemSum += now - arrived[id]
			}
			next := line[head]
			head++
			if next >= warm {
				f.waited++
				f.waitSum += now - arrived[next]
				f.served++
			}
			q.push(Timed{at: now + r.exp(cfg.mu), seq: seq, kind: Departure, server: e.server, customer: next})
			seq++
		} else {
			if id >= warm {
				f.systemSum += now - arrived[id]
			}
			free = append(free, e.server)
		}
	}
	f.span = now - start
	return f
}

func erlangC(lambda, mu float64, c int) float64 {
	a := lambda / mu
	term, sum := 1.0, 1.0
	for k := 1; k < c; k++ {
		term = term * a / float64(k)
		sum += term
	}
	last := term * a / float64(c)
	rho := a / float64(c)
	top := last / (1.0 - rho)
	return top / (sum + top)
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	configs := []Config{
		{0.8, 1.0, 1, 1000000, 1},
		{3.2, 1.0, 4, 1000000, 2},
		{7.2, 1.0, 8, 1000000, 3},
		{18.0, 1.0, 20, 1000000, 4},
		{1.9, 0.5, 4, 1000000, 5},
		{45.0, 1.0, 50, 1000000, 6},
	}
	results := make([]Figures, len(configs))
	var wg sync.WaitGroup
	for i := range configs {
		wg.Add(1)
		go func(i int) {
			defer wg.Done()
			results[i] = simulate(configs[i])
		}(i)
	}
	wg.Wait()
	fmt.Fprintln(out, "  c  lambda   mu   rho | P(wait) sim  erlang |  Wq sim  formula |  Lq sim  formula | util   max line")
	total := 0
	sys := 0.0
	for i, cfg := range configs {
		f := results[i]
		n := float64(f.served)
		rho := cfg.lambda / (cfg.mu * float64(cfg.c))
		pw := erlangC(cfg.lambda, cfg.mu, cfg.c)
		wq := pw / (float64(cfg.c)*cfg.mu - cfg.lambda)
		lq := cfg.lambda * wq
		fmt.Fprintf(out, "%3d %7.2f %4.1f %5.3f | %11.4f %7.4f | %7.3f %8.3f | %7.3f %8.3f | %.3f %6d\n",
			cfg.c, cfg.lambda, cfg.mu, rho, float64(f.waited)/n, pw, f.waitSum/n, wq, f.areaLine/f.span, lq,
			f.areaBusy/f.span/float64(cfg.c), f.maxLine)
		total += f.served
		sys += f.systemSum
	}
	fmt.Fprintf(out, "customers measured %d; mean time in system %.4f\n", total, sys/float64(total))
}
