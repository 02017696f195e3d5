package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

const (
	K         = 20.0
	whiteEdge = 35
)

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

type Player struct {
	id, strength          int
	rating                float64
	score, whites, blacks int
	bye                   bool
	met                   map[int]bool
}

func powerTable() []float64 {
	step := 1.0057730630017
	up := []float64{1.0}
	for i := 0; i < 800; i++ {
		up = append(up, up[len(up)-1]*step)
	}
	t := []float64{}
	for d := -800; d <= 800; d++ {
		if d < 0 {
			t = append(t, 1.0/up[-d])
		} else {
			t = append(t, up[d])
		}
	}
	return t
}

func expected(t []float64, diff int) float64 {
	if diff < -800 {
		diff = -800
	}
	if diff > 800 {
		diff = 800
	}
	return 1.0 / (1.0 + t[diff+800])
}

func pairFrom(ps []Player, order []int, taken []bool, out *[][2]int) bool {
	first := -1
	for _, i := range order {
		if !taken[i] {
			first = i
			break
		}
	}
	if first < 0 {
		return true
	}
	taken[first] = true
	for _, j := range order {
		if !taken[j] && !ps[first].met[j] {
			taken[j] = true
			*out = append(*out, [2]int{first, j})
			if pairFrom(ps, order, taken, out) {
				return true
			}
			*out = (*out)[:len(*out)-1]
			taken[j] = false
		}
	}
	taken[first] = false
	return false
}

func standings(ps []Player) []int {
	order := make([]int, len(ps))
	for i := range order {
		order[i] = i
	}
	sort.Slice(order, func(a, b int) bool {
		x, y := &ps[order[a]], &ps[order[b]]
		if x.score != y.score {
			return x.score > y.score
		}
		if x.rating != y.rating {
			return x.rating > y.rating
		}
		return order[a] < order[b]
	})
	return order
}

func round(ps []Player, t []float64, r *Rng) int {
	order := standings(ps)
	taken := make([]bool, len(ps))
	if len(order)%2 == 1 {
		k := len(order) - 1
		for ps[order[k]].bye {
			k--
		}
		b := order[k]
		taken[b] = true
		ps[b].bye = true
		ps[b].score += 2
	}
	pairs := [][2]int{}
	if !pairFrom(ps, order, taken, &pairs) {
		return -1
	}
	draws := 0
	for _, pr := range pairs {
		a, b := pr[0], pr[1]
		w, bl := b, a
		if ps[a].whites-ps[a].blacks <= ps[b].whites-ps[b].blacks {
			w, bl = a, b
		}
		e := expected(t, ps[bl].strength-ps[w].strength-whiteEdge)
		lo := e - 0.15
		if lo < 0 {
			lo = 0
		}
		hi := e + 0.15
		if hi > 1 {
			hi = 1
		}
		win := int(lo * 30000.0)
		draw := int(hi * 30000.0)
		u := r.next(30000)
		sw := 0
		if u < win {
			sw = 2
		} else if u < draw {
			sw = 1
		}
		if sw == 1 {
			draws++
		}
		ew := expected(t, int(ps[bl].rating-ps[w].rating))
		dw := K * (float64(sw)/2.0 - ew)
		ps[w].rating += dw
		ps[bl].rating -= dw
		ps[w].score += sw
		ps[bl].score += 2 - sw
		ps[w].whites++
		ps[bl].blacks++
		ps[w].met[bl] = true
		ps[bl].met[w] = true
	}
	return draws
}

func spearman(ps []Player) float64 {
	n := len(ps)
	byRating := make([]int, n)
	byStrength := make([]int, n)
	for i := range ps {
		byRating[i], byStrength[i] = i, i
	}
	sort.Slice(byRating, func(a, b int) bool {
		x, y := byRating[a], byRating[b]
		if ps[x].rating != ps[y].rating {
			return ps[x].rating > ps[y].rating
		}
		return x < y
	})
	sort.Slice(byStrength, func(a, b int) bool {
		x, y := byStrength[a], byStrength[b]
		if ps[x].strength != ps[y].strength {
			return ps[x].strength > ps[y].strength
		}
		return x < y
	})
	rank := make([]int, n)
	for k, i := range byRating {
		rank[i] = k
	}
	d2 := 0
	for k, i := range byStrength {
		d2 += (rank[i] - k) * (rank[i] - k)
	}
	return 1.0 - 6.0*float64(d2)/float64(n*(n*n-1))
}

func main() {
	events := 600
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			events = v
		}
	}
	t := powerTable()
	r := &Rng{1851}
	n, rounds := 301, 11
	ps := []Player{}
	for i := 0; i < n; i++ {
		ps = append(ps, Player{id: i, strength: 1000 + r.next(1600), rating: 1500.0, met: map[int]bool{}})
	}
	draws, stuck := 0, 0
	for ev := 0; ev < events; ev++ {
		for i := range ps {
			ps[i].score, ps[i].whites, ps[i].blacks, ps[i].bye = 0, 0, 0, false
			ps[i].met = map[int]bool{}
		}
		for k := 0; k < rounds; k++ {
			d := round(ps, t, r)
			if d < 0 {
				stuck++
			} else {
				draws += d
			}
		}
		if ev == 0 || (ev+1)%100 == 0 {
			top := standings(ps)[:3]
			parts := []string{}
			for _, i := range top {
				p := &ps[i]
				parts = append(parts, fmt.Sprintf("#%d %d.%d (%d, %.1f)", i, p.score/2, (p.score%2)*5, p.strength, p.rating))
			}
			fmt.Printf("event %d: spearman %.4f, top %s\n", ev+1, spearman(ps), strings.Join(parts, ", "))
		}
	}
	lo, hi, sum := ps[0].rating, ps[0].rating, 0.0
	for _, p := range ps {
		if p.rating < lo {
			lo = p.rating
		}
		if p.rating > hi {
			hi = p.rating
		}
		sum += p.rating
	}
	fmt.Printf("%d rounds, %d draws, %d rounds unpaired, ratings %.1f to %.1f, mean %.3f\n", events*rounds, draws, stuck, lo, hi, sum/float64(n))
}
