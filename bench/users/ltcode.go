package main

import (
	"fmt"
	"math"
	"sort"
)

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func (r *Rng) word() int {
	return (r.below(1<<30) << 34) ^ (r.below(1<<30) << 17) ^ r.below(1<<30)
}

func robustSoliton(k int, c, delta float64) []int {
	kf := float64(k)
	s := c * math.Log(kf/delta) * math.Sqrt(kf)
	spike := int(math.Floor(kf / s))
	p := make([]float64, k+1)
	for d := 1; d <= k; d++ {
		var rho, tau float64
		if d == 1 {
			rho = 1 / kf
		} else {
			rho = 1 / float64(d*(d-1))
		}
		if d < spike {
			tau = s / (kf * float64(d))
		} else if d == spike {
			tau = s * math.Log(s/delta) / kf
		}
		p[d] = rho + tau
	}
	total := 0.0
	for _, x := range p {
		total += x
	}
	cdf := make([]int, k+1)
	acc := 0.0
	for d := 1; d <= k; d++ {
		acc += p[d] / total
		cdf[d] = int(math.Floor(acc * 16777216.0))
	}
	cdf[k] = 16777216
	return cdf
}

func degree(cdf []int, r *Rng) int {
	u := r.below(16777216)
	lo, hi := 1, len(cdf)-1
	for lo < hi {
		mid := (lo + hi) / 2
		if cdf[mid] > u {
			hi = mid
		} else {
			lo = mid + 1
		}
	}
	return lo
}

const WORDS = 8

type Symbol struct {
	blocks []int
	data   []int
}

func neighbours(seed, k int, cdf []int) []int {
	r := &Rng{state: uint64(seed)}
	d := degree(cdf, r)
	picked := map[int]bool{}
	var out []int
	for len(out) < d {
		b := r.below(k)
		if !picked[b] {
			picked[b] = true
			out = append(out, b)
		}
	}
	return out
}

func encode(msg [][]int, seed int, cdf []int) *Symbol {
	blocks := neighbours(seed, len(msg), cdf)
	data := make([]int, WORDS)
	for _, b := range blocks {
		for w := 0; w < WORDS; w++ {
			data[w] ^= msg[b][w]
		}
	}
	return &Symbol{blocks: blocks, data: data}
}

type Decoder struct {
	k       int
	known   [][]int
	found   int
	pending []*Symbol
	waiting [][]int
	ripple  []int
}

func newDecoder(k int) *Decoder {
	return &Decoder{k: k, known: make([][]int, k), waiting: make([][]int, k)}
}

func (d *Decoder) reduce(i int) int {
	s := d.pending[i]
	var left []int
	for _, b := range s.blocks {
		if v := d.known[b]; v != nil {
			for w := 0; w < WORDS; w++ {
				s.data[w] ^= v[w]
			}
		} else {
			left = append(left, b)
		}
	}
	s.blocks = left
	return len(left)
}

func (d *Decoder) receive(s *Symbol) bool {
	i := len(d.pending)
	d.pending = append(d.pending, s)
	switch d.reduce(i) {
	case 0:
	case 1:
		d.ripple = append(d.ripple, i)
	default:
		for _, b := range d.pending[i].blocks {
			d.waiting[b] = append(d.waiting[b], i)
		}
	}
	for len(d.ripple) > 0 {
		j := d.ripple[len(d.ripple)-1]
		d.ripple = d.ripple[:len(d.ripple)-1]
		if d.reduce(j) != 1 {
			continue
		}
		sym := d.pending[j]
		b := sym.blocks[0]
		d.known[b] = append([]int(nil), sym.data...)
		d.found++
		for _, other := range d.waiting[b] {
			if len(d.pending[other].blocks) > 1 && d.reduce(other) == 1 {
				d.ripple = append(d.ripple, other)
			}
		}
		d.waiting[b] = nil
	}
	return d.found == d.k
}

type Trial struct {
	k, sent, used int
	ok            bool
}

func trial(k, seed int, cdf []int) Trial {
	r := &Rng{state: uint64(seed)}
	msg := make([][]int, k)
	for i := range msg {
		msg[i] = make([]int, WORDS)
		for w := range msg[i] {
			msg[i][w] = r.word()
		}
	}
	dec := newDecoder(k)
	sent, used := 0, 0
	for {
		sent++
		sym := encode(msg, seed*1000003+sent, cdf)
		if r.below(5) == 0 {
			continue
		}
		used++
		if dec.receive(sym) {
			break
		}
	}
	ok := true
	for b := 0; b < k; b++ {
		for w := 0; w < WORDS; w++ {
			if dec.known[b] == nil || dec.known[b][w] != msg[b][w] {
				ok = false
			}
		}
	}
	return Trial{k, sent, used, ok}
}

func main() {
	var lines []string
	for _, k := range []int{100, 400, 1000, 2500} {
		cdf := robustSoliton(k, 0.05, 0.5)
		var trials []Trial
		for t := 0; t < 20000/k; t++ {
			trials = append(trials, trial(k, 17*k+t, cdf))
		}
		used, sent, bad := 0, 0, 0
		var us []int
		for _, t := range trials {
			used += t.used
			sent += t.sent
			us = append(us, t.used)
			if !t.ok {
				bad++
			}
		}
		sort.Ints(us)
		worst := us[len(us)-1]
		meanDeg := 0
		for d := 1; d <= k; d++ {
			meanDeg += d * (cdf[d] - cdf[d-1])
		}
		meanDeg /= 16777
		lines = append(lines, fmt.Sprintf("K=%d: %d trials, mean degree %d.%03d, symbols used %d (overhead %d per mille), worst %d, sent %d, wrong %d",
			k, len(trials), meanDeg/1000, meanDeg%1000, used, used*1000/(k*len(trials))-1000, worst, sent, bad))
	}
	for _, l := range lines {
		fmt.Println(l)
	}
}
