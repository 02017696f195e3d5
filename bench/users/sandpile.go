// The abelian sandpile on a square grid: a cell of four or more grains
// topples, giving one to each neighbour, and grains that fall off the edge
// are lost. First a heap of grains dropped on the centre settles through a
// work list of cells to topple; then grains are added one at a time at
// generated cells and each avalanche is measured (topples and cells
// touched), giving the spread of avalanche sizes. Prints the cells by
// height, the pile's reach, a coarse picture and the avalanche histogram.
package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

type pile struct {
	n     int
	cells []int
	lost  int
	stamp []int
	round int
}

func (p *pile) settle(start int) (int, int) {
	work := []int{start}
	topples, touched := 0, 0
	n := p.n
	for len(work) > 0 {
		at := work[len(work)-1]
		work = work[:len(work)-1]
		h := p.cells[at]
		if h < 4 {
			continue
		}
		q := h / 4
		p.cells[at] = h - 4*q
		topples += q
		if p.stamp[at] != p.round {
			p.stamp[at] = p.round
			touched++
		}
		r, c := at/n, at%n
		for _, d := range [4][2]int{{-1, 0}, {1, 0}, {0, -1}, {0, 1}} {
			rr, cc := r+d[0], c+d[1]
			if rr < 0 || rr >= n || cc < 0 || cc >= n {
				p.lost += q
				continue
			}
			k := rr*n + cc
			p.cells[k] += q
			if p.cells[k] >= 4 && p.cells[k]-q < 4 {
				work = append(work, k)
			}
		}
	}
	return topples, touched
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func main() {
	scale := sizeArg(26)
	n := scale*8 + 1
	grains := scale * scale * 48
	p := &pile{n: n, cells: make([]int, n*n), stamp: make([]int, n*n)}
	mid := (n/2)*n + n/2
	p.cells[mid] = grains
	p.round = 1
	topples, touched := p.settle(mid)
	heights := []int{0, 0, 0, 0}
	reach := 0
	for i, h := range p.cells {
		heights[h]++
		if h > 0 && abs(i/n-n/2) > reach {
			reach = abs(i/n - n/2)
		}
	}
	fmt.Printf("%d grains on a %dx%d grid: %d topples over %d cells, %d lost\n", grains, n, n, topples, touched, p.lost)
	fmt.Printf("cells by height [%d, %d, %d, %d], reach %d\n", heights[0], heights[1], heights[2], heights[3], reach)
	step := n/16 + 1
	marks := []string{".", ":", "+", "#"}
	for r := 0; r < n; r++ {
		if r%step == 0 {
			var b strings.Builder
			for c := 0; c < n; c++ {
				if c%step == 0 {
					b.WriteString(marks[p.cells[r*n+c]])
				}
			}
			fmt.Println(b.String())
		}
	}
	g := &rng{s: 4242}
	sizes := map[int]int{}
	biggest, total := 0, 0
	for i := 0; i < grains/4; i++ {
		at := g.next(n * n)
		p.cells[at]++
		p.round++
		t, _ := p.settle(at)
		total += t
		if t > biggest {
			biggest = t
		}
		bucket := 0
		for (1 << bucket) <= t {
			bucket++
		}
		sizes[bucket]++
	}
	fmt.Printf("%d single grains: %d topples, biggest avalanche %d, %d lost in all\n", grains/4, total, biggest, p.lost)
	keys := []int{}
	for k := range sizes {
		keys = append(keys, k)
	}
	sort.Ints(keys)
	for _, b := range keys {
		lo := 0
		if b > 0 {
			lo = 1 << (b - 1)
		}
		fmt.Printf("  avalanches of %d+ topples: %d\n", lo, sizes[b])
	}
}
