// Marching squares over a field of metaballs and value noise sampled on a
// grid: each cell's
// four corners give one of 16 cases (the two saddles decided by the value at
// the mean of the corners), each case one or two segments between points
// interpolated on its edges; the segments are joined into contours through
// the edges they share, which are counted as closed loops or chains that
// end at the border, with their lengths, for three levels.
package main

import (
	"fmt"
	"math"
	"os"
	"strconv"
	"strings"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

type ball struct{ x, y, r2 float64 }

// the edges a case's segments join: 0 top, 1 right, 2 bottom, 3 left
var cases = [16][]int{
	{}, {3, 2}, {2, 1}, {3, 1}, {1, 0}, {3, 0, 1, 2}, {2, 0}, {3, 0},
	{0, 3}, {0, 2}, {0, 1, 2, 3}, {0, 1}, {1, 3}, {1, 2}, {2, 3}, {},
}

func main() {
	n := 2000
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			n = v
		}
	}
	r := &rng{s: 4242}
	var balls []ball
	for k := 0; k < 14; k++ {
		rad := float64(n) * float64(3+r.next(8)) / 100.0
		balls = append(balls, ball{float64(r.next(n)), float64(r.next(n)), rad * rad})
	}
	// value noise: a hash of each lattice point, bilinear between them
	lattice := func(i, j int) float64 {
		h := (i*73856093 ^ j*19349663) % 1000003
		if h < 0 {
			h = -h
		}
		return float64(h%1000) / 1000.0
	}
	const cell = 6
	field := func(x, y float64) float64 {
		i, j := int(x)/cell, int(y)/cell
		fx, fy := (x-float64(i*cell))/cell, (y-float64(j*cell))/cell
		top := lattice(i, j)*(1.0-fx) + lattice(i+1, j)*fx
		bottom := lattice(i, j+1)*(1.0-fx) + lattice(i+1, j+1)*fx
		s := 0.8 * (top*(1.0-fy) + bottom*fy)
		for _, b := range balls {
			dx, dy := x-b.x, y-b.y
			s += b.r2 / (dx*dx + dy*dy + 1.0)
		}
		return s
	}
	v := make([]float64, n*n)
	for y := 0; y < n; y++ {
		for x := 0; x < n; x++ {
			v[y*n+x] = field(float64(x), float64(y))
		}
	}
	// edge ids: 2*(y*n+x) the edge right of corner (x, y), +1 the one below it
	edgeID := func(x, y, e int) int {
		switch e {
		case 0:
			return 2 * (y*n + x)
		case 1:
			return 2*(y*n+x+1) + 1
		case 2:
			return 2 * ((y+1)*n + x)
		}
		return 2*(y*n+x) + 1
	}
	first := make([]int, 2*n*n)
	second := make([]int, 2*n*n)
	for _, level := range []float64{0.9, 1.3, 2.0} {
		for i := range first {
			first[i], second[i] = -1, -1
		}
		var segA, segB []int // the two edges of each segment
		var px, py []float64 // the crossing point of each edge met, by edge id in pointAt
		pointAt := map[int]int{}
		point := func(x, y, e int) int {
			id := edgeID(x, y, e)
			if k, ok := pointAt[id]; ok {
				return k
			}
			var x0, y0, x1, y1 int
			switch e {
			case 0:
				x0, y0, x1, y1 = x, y, x+1, y
			case 1:
				x0, y0, x1, y1 = x+1, y, x+1, y+1
			case 2:
				x0, y0, x1, y1 = x, y+1, x+1, y+1
			default:
				x0, y0, x1, y1 = x, y, x, y+1
			}
			a, b := v[y0*n+x0], v[y1*n+x1]
			t := (level - a) / (b - a)
			pointAt[id] = len(px)
			px = append(px, float64(x0)+t*float64(x1-x0))
			py = append(py, float64(y0)+t*float64(y1-y0))
			return len(px) - 1
		}
		counts := make([]int, 16)
		length := 0.0
		for y := 0; y+1 < n; y++ {
			for x := 0; x+1 < n; x++ {
				c := 0
				if v[y*n+x] > level {
					c |= 8
				}
				if v[y*n+x+1] > level {
					c |= 4
				}
				if v[(y+1)*n+x+1] > level {
					c |= 2
				}
				if v[(y+1)*n+x] > level {
					c |= 1
				}
				counts[c]++
				es := cases[c]
				centre := (v[y*n+x] + v[y*n+x+1] + v[(y+1)*n+x+1] + v[(y+1)*n+x]) / 4.0
				if (c == 5 || c == 10) && centre > level {
					// the centre is inside: the saddle's other pairing
					if c == 5 {
						es = []int{3, 2, 1, 0}
					} else {
						es = []int{0, 3, 2, 1}
					}
				}
				for k := 0; k < len(es); k += 2 {
					a, b := edgeID(x, y, es[k]), edgeID(x, y, es[k+1])
					pa, pb := point(x, y, es[k]), point(x, y, es[k+1])
					length += math.Hypot(px[pa]-px[pb], py[pa]-py[pb])
					s := len(segA)
					segA = append(segA, a)
					segB = append(segB, b)
					for _, e := range []int{a, b} {
						if first[e] < 0 {
							first[e] = s
						} else {
							second[e] = s
						}
					}
				}
			}
		}
		// walk the contours: from each segment not yet seen, both ways
		seen := make([]bool, len(segA))
		loops, chains, longest := 0, 0, 0
		other := func(e, s int) int {
			if first[e] == s {
				return second[e]
			}
			return first[e]
		}
		for s0 := range segA {
			if seen[s0] {
				continue
			}
			seen[s0] = true
			size, closed := 1, false
			for _, start := range []int{segB[s0], segA[s0]} {
				s, e := s0, start
				for {
					t := other(e, s)
					if t < 0 {
						break
					}
					if t == s0 {
						closed = true
						break
					}
					seen[t] = true
					size++
					if segA[t] == e {
						e = segB[t]
					} else {
						e = segA[t]
					}
					s = t
				}
				if closed {
					break
				}
			}
			if closed {
				loops++
			} else {
				chains++
			}
			if size > longest {
				longest = size
			}
		}
		fmt.Printf("level %.1f: %d segments, %d loops, %d chains to the border, longest %d, length %.3f, saddles %d\n",
			level, len(segA), loops, chains, longest, length, counts[5]+counts[10])
	}
	var b strings.Builder
	for y := 0; y < 24; y++ {
		for x := 0; x < 64; x++ {
			f := v[(y*n/24)*n+x*n/64]
			switch {
			case f > 2.0:
				b.WriteByte('#')
			case f > 1.3:
				b.WriteByte('+')
			case f > 0.9:
				b.WriteByte('.')
			default:
				b.WriteByte(' ')
			}
		}
		fmt.Println(strings.TrimRight(b.String(), " "))
		b.Reset()
	}
}
