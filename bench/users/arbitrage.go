package main

import (
	"fmt"
	"math"
	"strings"
)

type quote struct {
	from, to     int
	rate, weight float64
	live         bool
}

type market struct {
	names  []string
	quotes []quote
}

type rng struct{ seed int }

func (r *rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 4) % n
}

func (r *rng) unit() float64 { return float64(r.next(1000000)) / 1000000.0 }

func newMarket(r *rng, n int, noise float64) *market {
	letters := "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
	names := make([]string, n)
	for i := 0; i < n; i++ {
		names[i] = string([]byte{letters[i%26], letters[(i/26+i*7)%26], letters[(i*3+1)%26]})
	}
	worth := make([]float64, n)
	for i := range worth {
		worth[i] = 0.2 + 4.0*r.unit()
	}
	var quotes []quote
	for i := 0; i < n; i++ {
		for j := 0; j < n; j++ {
			if i != j && r.next(100) < 45 {
				a := noise * r.unit()
				b := noise * 0.55 * r.unit()
				rate := worth[i] / worth[j] * (1.0 - 0.002 - a + b)
				quotes = append(quotes, quote{i, j, rate, -math.Log(rate), true})
			}
		}
	}
	return &market{names, quotes}
}

func (m *market) cycle() []int {
	n := len(m.names)
	dist := make([]float64, n)
	pred := make([]int, n)
	for i := range pred {
		pred[i] = -1
	}
	last := -1
	for it := 0; it < n; it++ {
		last = -1
		for _, q := range m.quotes {
			if q.live && dist[q.from]+q.weight < dist[q.to]-0.000000001 {
				dist[q.to] = dist[q.from] + q.weight
				pred[q.to] = q.from
				last = q.to
			}
		}
		if last < 0 {
			return nil
		}
	}
	x := last
	for it := 0; it < n; it++ {
		x = pred[x]
	}
	loop := []int{x}
	for y := pred[x]; y != x; y = pred[y] {
		loop = append(loop, y)
	}
	for i, j := 0, len(loop)-1; i < j; i, j = i+1, j-1 {
		loop[i], loop[j] = loop[j], loop[i]
	}
	return loop
}

func (m *market) quote(from, to int) int {
	for k, q := range m.quotes {
		if q.live && q.from == from && q.to == to {
			return k
		}
	}
	return -1
}

func main() {
	r := &rng{109}
	total := 0
	setups := []struct {
		n     int
		noise float64
	}{{40, 0.004}, {60, 0.006}, {80, 0.003}, {50, 0.012}, {70, 0.008}, {30, 0.02}, {120, 0.005}, {90, 0.01}, {150, 0.004}}
	for round, s := range setups {
		m := newMarket(r, s.n, s.noise)
		found, best, longest := 0, 1.0, 0
		for {
			loop := m.cycle()
			if loop == nil {
				break
			}
			gain := 1.0
			thin := -1
			for k := range loop {
				at := m.quote(loop[k], loop[(k+1)%len(loop)])
				gain *= m.quotes[at].rate
				if thin < 0 || m.quotes[at].rate < m.quotes[thin].rate {
					thin = at
				}
			}
			if found < 3 {
				parts := make([]string, len(loop))
				for i, c := range loop {
					parts[i] = m.names[c]
				}
				fmt.Printf("  market %d: %s > %s gains %.4f%%\n", round, strings.Join(parts, " > "), m.names[loop[0]], (gain-1.0)*100.0)
			}
			found++
			if gain > best {
				best = gain
			}
			if len(loop) > longest {
				longest = len(loop)
			}
			m.quotes[thin].live = false
		}
		withdrawn := 0
		for _, q := range m.quotes {
			if !q.live {
				withdrawn++
			}
		}
		fmt.Printf("market %d: %d currencies, %d quotes, %d loops, %d withdrawn, best %.4f%%, longest %d\n", round, s.n, len(m.quotes), found, withdrawn, (best-1.0)*100.0, longest)
		total += found
	}
	fmt.Printf("loops in all %d\n", total)
}
