package main

import (
	"fmt"
	"sort"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) next() int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return r.s >> 4
}

type Imp struct{ value, mask int }

func (p Imp) covers(m int) bool { return m&^p.mask == p.value }

func (p Imp) text(n int) string {
	var b strings.Builder
	for i := 0; i < n; i++ {
		bit := 1 << (n - 1 - i)
		if p.mask&bit != 0 {
			b.WriteByte('-')
		} else if p.value&bit != 0 {
			b.WriteByte('1')
		} else {
			b.WriteByte('0')
		}
	}
	return b.String()
}

func ones(x int) int {
	c := 0
	for x != 0 {
		x &= x - 1
		c++
	}
	return c
}

func primes(terms []int, n int) []Imp {
	column := make([]Imp, len(terms))
	for i, t := range terms {
		column[i] = Imp{t, 0}
	}
	var found []Imp
	for len(column) > 0 {
		groups := make([][]int, n+1)
		for i, imp := range column {
			groups[ones(imp.value)] = append(groups[ones(imp.value)], i)
		}
		used := make([]bool, len(column))
		seen := map[int]bool{}
		var next []Imp
		for g := 0; g < n; g++ {
			for _, i := range groups[g] {
				a := column[i]
				for _, j := range groups[g+1] {
					b := column[j]
					if a.mask != b.mask {
						continue
					}
					d := a.value ^ b.value
					if d&(d-1) != 0 {
						continue
					}
					used[i] = true
					used[j] = true
					key := ((a.mask | d) << 20) | a.value
					if !seen[key] {
						seen[key] = true
						next = append(next, Imp{a.value, a.mask | d})
					}
				}
			}
		}
		for i, imp := range column {
			if !used[i] {
				found = append(found, imp)
			}
		}
		column = next
	}
	return found
}

func contains(xs []int, v int) bool {
	for _, x := range xs {
		if x == v {
			return true
		}
	}
	return false
}

func cover(ps []Imp, minterms []int) []int {
	left := map[int]bool{}
	for _, m := range minterms {
		left[m] = true
	}
	var chosen []int
	for _, m := range minterms {
		only, count := -1, 0
		for i, p := range ps {
			if p.covers(m) {
				count++
				only = i
			}
		}
		if count == 1 && !contains(chosen, only) {
			chosen = append(chosen, only)
		}
	}
	for _, i := range chosen {
		for _, m := range minterms {
			if ps[i].covers(m) {
				delete(left, m)
			}
		}
	}
	for len(left) > 0 {
		best, bestN := -1, 0
		for i, p := range ps {
			c := 0
			for m := range left {
				if p.covers(m) {
					c++
				}
			}
			if c > bestN {
				best, bestN = i, c
			}
		}
		chosen = append(chosen, best)
		for _, m := range minterms {
			if ps[best].covers(m) {
				delete(left, m)
			}
		}
	}
	sort.Ints(chosen)
	return chosen
}

func main() {
	n := 10
	rng := &Rng{2027}
	totalPrimes, totalCover, literals := 0, 0, 0
	for f := 0; f < 16; f++ {
		var minterms, dcs []int
		density := 20 + f*2
		for t := 0; t < 1<<n; t++ {
			r := rng.next() % 100
			if r < density {
				minterms = append(minterms, t)
			} else if r < density+8 {
				dcs = append(dcs, t)
			}
		}
		all := append(append([]int{}, minterms...), dcs...)
		sort.Ints(all)
		ps := primes(all, n)
		ch := cover(ps, minterms)
		for _, t := range minterms {
			ok := false
			for _, i := range ch {
				if ps[i].covers(t) {
					ok = true
				}
			}
			if !ok {
				panic("cover misses a minterm")
			}
		}
		lits := 0
		for _, i := range ch {
			lits += n - ones(ps[i].mask)
		}
		totalPrimes += len(ps)
		totalCover += len(ch)
		literals += lits
		fmt.Printf("f%2d: %4d minterms, %3d don't-cares, %4d primes, cover %3d terms, %4d literals\n", f, len(minterms), len(dcs), len(ps), len(ch), lits)
		if f < 2 {
			var ts []string
			for k, i := range ch {
				if k < 6 {
					ts = append(ts, ps[i].text(n))
				}
			}
			fmt.Printf("  %s ...\n", strings.Join(ts, " + "))
		}
	}
	fmt.Printf("primes %d, cover terms %d, literals %d\n", totalPrimes, totalCover, literals)
}
