package main

import (
	"fmt"
	"math"
	"sort"
)

type Hll struct {
	regs []int
	p    uint
}

type CountMin struct {
	rows  [][]int
	width uint64
}

func mix(key uint64) uint64 {
	z := key + 0x9e3779b97f4a7c15
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9
	z = (z ^ (z >> 27)) * 0x94d049bb133111eb
	return z ^ (z >> 31)
}

func newHll(p uint) *Hll { return &Hll{make([]int, 1<<p), p} }

func (s *Hll) add(h uint64) {
	idx := h & (1<<s.p - 1)
	w := h >> s.p
	rank := 1
	limit := 64 - int(s.p)
	for rank <= limit && w&1 == 0 {
		rank++
		w >>= 1
	}
	if rank > s.regs[idx] {
		s.regs[idx] = rank
	}
}

func (s *Hll) merge(o *Hll) {
	for i := range s.regs {
		if o.regs[i] > s.regs[i] {
			s.regs[i] = o.regs[i]
		}
	}
}

func (s *Hll) estimate() float64 {
	m := float64(len(s.regs))
	sum := 0.0
	zeros := 0
	for _, r := range s.regs {
		sum += 1.0 / float64(int64(1)<<r)
		if r == 0 {
			zeros++
		}
	}
	raw := 0.7213 / (1.0 + 1.079/m) * m * m / sum
	if raw <= 2.5*m && zeros > 0 {
		return m * math.Log(m/float64(zeros))
	}
	return raw
}

func newCountMin(depth, width int) *CountMin {
	rows := make([][]int, depth)
	for i := range rows {
		rows[i] = make([]int, width)
	}
	return &CountMin{rows, uint64(width)}
}

func (c *CountMin) slot(h uint64, i int) uint64 {
	g := h + uint64(i)*((h>>32)|1)
	return (g >> 1) % c.width
}

func (c *CountMin) add(h uint64) {
	for i := range c.rows {
		c.rows[i][c.slot(h, i)]++
	}
}

func (c *CountMin) count(h uint64) int {
	best := c.rows[0][c.slot(h, 0)]
	for i := 1; i < len(c.rows); i++ {
		if v := c.rows[i][c.slot(h, i)]; v < best {
			best = v
		}
	}
	return best
}

type pair struct{ est, key int }

func less(a, b pair) bool { return a.est < b.est || a.est == b.est && a.key < b.key }

func siftDown(h []pair, start int) {
	i := start
	for {
		l := 2*i + 1
		r := l + 1
		m := i
		if l < len(h) && less(h[l], h[m]) {
			m = l
		}
		if r < len(h) && less(h[r], h[m]) {
			m = r
		}
		if m == i {
			break
		}
		h[i], h[m] = h[m], h[i]
		i = m
	}
}

func offer(h []pair, k int, item pair) []pair {
	if len(h) < k {
		h = append(h, item)
		i := len(h) - 1
		for i > 0 && less(h[i], h[(i-1)/2]) {
			h[i], h[(i-1)/2] = h[(i-1)/2], h[i]
			i = (i - 1) / 2
		}
	} else if less(h[0], item) {
		h[0] = item
		siftDown(h, 0)
	}
	return h
}

func main() {
	n := 15000000
	whole, first, second := newHll(14), newHll(14), newHll(14)
	cm := newCountMin(4, 4096)
	exact := map[int]int{}
	var seed uint64 = 77
	for i := 0; i < n; i++ {
		seed = seed*6364136223846793005 + 1442695040888963407
		r := int(seed >> 33)
		var key int
		if r%5 == 0 {
			key = r % 400000
		} else {
			key = (r % 3000) * ((r >> 12) % 3000) / 3000
		}
		h := mix(uint64(key))
		whole.add(h)
		if i < n/2 {
			first.add(h)
		} else {
			second.add(h)
		}
		cm.add(h)
		exact[key]++
	}
	est := whole.estimate()
	distinct := len(exact)
	fmt.Printf("distinct %d, estimate %.1f (%.2f%%)\n", distinct, est, (est-float64(distinct))/float64(distinct)*100.0)
	first.merge(second)
	same := true
	for i := range first.regs {
		if first.regs[i] != whole.regs[i] {
			same = false
		}
	}
	fmt.Printf("halves merged: %.1f, same registers: %v\n", first.estimate(), same)
	var heavy []pair
	over, worst := 0, 0
	for key, c := range exact {
		e := cm.count(mix(uint64(key)))
		over += e - c
		if e-c > worst {
			worst = e - c
		}
		heavy = offer(heavy, 10, pair{e, key})
	}
	fmt.Printf("count-min: mean overcount %.3f, worst %d\n", float64(over)/float64(distinct), worst)
	top := append([]pair(nil), heavy...)
	sort.Slice(top, func(i, j int) bool {
		return top[i].est > top[j].est || top[i].est == top[j].est && top[i].key < top[j].key
	})
	exactTop := make([]pair, 0, len(exact))
	for k, c := range exact {
		exactTop = append(exactTop, pair{c, k})
	}
	sort.Slice(exactTop, func(i, j int) bool {
		return exactTop[i].est > exactTop[j].est || exactTop[i].est == exactTop[j].est && exactTop[i].key < exactTop[j].key
	})
	for i, t := range top {
		x := exactTop[i]
		fmt.Printf("%2d. key %6d estimate %7d exact %7d | exact rank key %6d count %7d\n", i+1, t.key, t.est, exact[t.key], x.key, x.est)
	}
}
