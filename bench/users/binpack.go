package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

type Packing struct {
	bins [][]int
	room []int
}

func (p *Packing) open(cap, item int) {
	p.bins = append(p.bins, []int{item})
	p.room = append(p.room, cap-item)
}

func (p *Packing) put(b, item int) {
	p.bins[b] = append(p.bins[b], item)
	p.room[b] -= item
}

func nextFit(items []int, cap int) *Packing {
	p := &Packing{}
	for _, it := range items {
		last := len(p.room) - 1
		if last >= 0 && p.room[last] >= it {
			p.put(last, it)
		} else {
			p.open(cap, it)
		}
	}
	return p
}

func firstFit(items []int, cap int) *Packing {
	p := &Packing{}
	for _, it := range items {
		placed := false
		for b := 0; b < len(p.room); b++ {
			if p.room[b] >= it {
				p.put(b, it)
				placed = true
				break
			}
		}
		if !placed {
			p.open(cap, it)
		}
	}
	return p
}

func bestFit(items []int, cap int) *Packing {
	p := &Packing{}
	for _, it := range items {
		best := -1
		for b := 0; b < len(p.room); b++ {
			r := p.room[b]
			if r >= it && (best < 0 || r < p.room[best]) {
				best = b
				if r == it {
					break
				}
			}
		}
		if best < 0 {
			p.open(cap, it)
		} else {
			p.put(best, it)
		}
	}
	return p
}

func sum(xs []int) int {
	s := 0
	for _, x := range xs {
		s += x
	}
	return s
}

func sorted(xs []int) []int {
	c := append([]int{}, xs...)
	sort.Ints(c)
	return c
}

func valid(p *Packing, items []int, cap int) bool {
	seen := []int{}
	for b, bin := range p.bins {
		if sum(bin) > cap || sum(bin) != cap-p.room[b] || len(bin) == 0 {
			return false
		}
		seen = append(seen, bin...)
	}
	sort.Ints(seen)
	want := sorted(items)
	if len(seen) != len(want) {
		return false
	}
	for i := range seen {
		if seen[i] != want[i] {
			return false
		}
	}
	return true
}

func list(xs []int) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = strconv.Itoa(x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

type Tally struct{ bins, overBound, optimal int }

func main() {
	count := 240
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			count = v
		}
	}
	r := &Rng{99}
	kinds := []string{"uniform", "large", "small", "triplets"}
	names := []string{"next fit", "first fit decreasing", "best fit decreasing"}
	tallies := map[string]*Tally{}
	for _, n := range names {
		tallies[n] = &Tally{}
	}
	byKind := map[string]int{}
	for inst := 0; inst < count; inst++ {
		kind := kinds[inst%len(kinds)]
		cap := 1000
		n := 1000 + r.next(3000)
		items := []int{}
		for j := 0; j < n; j++ {
			var it int
			switch kind {
			case "uniform":
				it = 1 + r.next(cap)
			case "large":
				it = cap/3 + r.next(cap/2)
			case "small":
				it = 1 + r.next(cap/8)
			default:
				it = 250 + r.next(100)
			}
			items = append(items, it)
		}
		bound := (sum(items) + cap - 1) / cap
		desc := append([]int{}, items...)
		sort.SliceStable(desc, func(a, b int) bool { return desc[a] > desc[b] })
		packs := []*Packing{nextFit(items, cap), firstFit(desc, cap), bestFit(desc, cap)}
		for k, p := range packs {
			if !valid(p, items, cap) {
				panic("invalid packing")
			}
			t := tallies[names[k]]
			t.bins += len(p.bins)
			t.overBound += len(p.bins) - bound
			if len(p.bins) == bound {
				t.optimal++
			}
		}
		byKind[kind] += len(packs[2].bins) - bound
		if inst < 4 {
			fmt.Printf("instance %d (%s, %d items, bound %d): next fit %d (waste %d), ffd %d (waste %d), bfd %d (waste %d)\n", inst, kind, n, bound,
				len(packs[0].bins), sum(packs[0].room), len(packs[1].bins), sum(packs[1].room), len(packs[2].bins), sum(packs[2].room))
			fmt.Printf("  bfd first bin %s, last bin %s\n", list(packs[2].bins[0]), list(packs[2].bins[len(packs[2].bins)-1]))
		}
	}
	for _, name := range names {
		t := tallies[name]
		fmt.Printf("%s: %d bins, %d over the bound, optimal on %d of %d\n", name, t.bins, t.overBound, t.optimal, count)
	}
	for _, kind := range kinds {
		fmt.Printf("bfd over the bound on %s: %d\n", kind, byKind[kind])
	}
}
