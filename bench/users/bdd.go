package main

import (
	"fmt"
	"math/big"
	"strconv"
	"strings"
)

const (
	opAnd = 0
	opOr  = 1
)

type triple struct{ a, b, c int }

type Bdd struct {
	vars, lo, hi []int
	unique       map[triple]int
	memo         map[triple]int
	negs         map[int]int
	nvars        int
}

func newBdd(nvars int) *Bdd {
	return &Bdd{[]int{nvars, nvars}, []int{0, 1}, []int{0, 1}, map[triple]int{}, map[triple]int{}, map[int]int{}, nvars}
}

func (b *Bdd) node(v, lo, hi int) int {
	if lo == hi {
		return lo
	}
	key := triple{v, lo, hi}
	if f, ok := b.unique[key]; ok {
		return f
	}
	id := len(b.vars)
	b.vars = append(b.vars, v)
	b.lo = append(b.lo, lo)
	b.hi = append(b.hi, hi)
	b.unique[key] = id
	return id
}

func (b *Bdd) ithvar(v int) int { return b.node(v, 0, 1) }

func (b *Bdd) apply(op, a, c int) int {
	if op == opAnd {
		if a == 0 || c == 0 {
			return 0
		}
		if a == 1 {
			return c
		}
		if c == 1 || a == c {
			return a
		}
	} else {
		if a == 1 || c == 1 {
			return 1
		}
		if a == 0 {
			return c
		}
		if c == 0 || a == c {
			return a
		}
	}
	x, y := a, c
	if a >= c {
		x, y = c, a
	}
	key := triple{op, x, y}
	if f, ok := b.memo[key]; ok {
		return f
	}
	va, vb := b.vars[a], b.vars[c]
	v := va
	if vb < va {
		v = vb
	}
	alo, ahi, blo, bhi := a, a, c, c
	if va == v {
		alo, ahi = b.lo[a], b.hi[a]
	}
	if vb == v {
		blo, bhi = b.lo[c], b.hi[c]
	}
	lo := b.apply(op, alo, blo)
	hi := b.apply(op, ahi, bhi)
	r := b.node(v, lo, hi)
	b.memo[key] = r
	return r
}

func (b *Bdd) neg(a int) int {
	if a < 2 {
		return 1 - a
	}
	if f, ok := b.negs[a]; ok {
		return f
	}
	lo := b.neg(b.lo[a])
	hi := b.neg(b.hi[a])
	r := b.node(b.vars[a], lo, hi)
	b.negs[a] = r
	return r
}

func pow2(e int) *big.Int { return new(big.Int).Lsh(big.NewInt(1), uint(e)) }

func (b *Bdd) count(root int) *big.Int {
	memo := map[int]*big.Int{}
	below := b.countAt(root, memo)
	return new(big.Int).Mul(below, pow2(b.vars[root]))
}

func (b *Bdd) countAt(u int, memo map[int]*big.Int) *big.Int {
	if u < 2 {
		return big.NewInt(int64(u))
	}
	if f, ok := memo[u]; ok {
		return f
	}
	lo, hi := b.lo[u], b.hi[u]
	c := new(big.Int).Mul(b.countAt(lo, memo), pow2(b.vars[lo]-b.vars[u]-1))
	c.Add(c, new(big.Int).Mul(b.countAt(hi, memo), pow2(b.vars[hi]-b.vars[u]-1)))
	memo[u] = c
	return c
}

func (b *Bdd) size(root int) int {
	seen := map[int]bool{}
	stack := []int{root}
	for len(stack) > 0 {
		u := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		if u < 2 || seen[u] {
			continue
		}
		seen[u] = true
		stack = append(stack, b.lo[u], b.hi[u])
	}
	return len(seen)
}

func (b *Bdd) firstSolution(root int) []int {
	var ones []int
	u := root
	for u > 1 {
		if b.lo[u] != 0 {
			u = b.lo[u]
		} else {
			ones = append(ones, b.vars[u])
			u = b.hi[u]
		}
	}
	return ones
}

func queens(n int) (*Bdd, int, int) {
	b := newBdd(n * n)
	rows := 1
	for i := 0; i < n; i++ {
		some := 0
		for j := 0; j < n; j++ {
			some = b.apply(opOr, some, b.ithvar(i*n+j))
		}
		rows = b.apply(opAnd, rows, some)
	}
	all := rows
	for i := 0; i < n; i++ {
		for j := 0; j < n; j++ {
			free := 1
			for k := 0; k < n; k++ {
				for l := 0; l < n; l++ {
					if k == i && l == j {
						continue
					}
					if k == i || l == j || k-l == i-j || k+l == i+j {
						free = b.apply(opAnd, free, b.neg(b.ithvar(k*n+l)))
					}
				}
			}
			cell := b.apply(opOr, b.neg(b.ithvar(i*n+j)), free)
			all = b.apply(opAnd, all, cell)
		}
	}
	return b, rows, all
}

func main() {
	for n := 4; n <= 9; n++ {
		b, rows, all := queens(n)
		sol := b.firstSolution(all)
		parts := make([]string, len(sol))
		for i, v := range sol {
			parts[i] = strconv.Itoa(v % n)
		}
		fmt.Printf("%d queens: %s solutions, %d nodes of %d made, first [%s]\n", n, b.count(all).String(), b.size(all), len(b.vars), strings.Join(parts, " "))
		fmt.Printf("  a queen in every row: %s assignments, %d nodes\n", b.count(rows).String(), b.size(rows))
	}
}
