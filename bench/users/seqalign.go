package main

import (
	"bufio"
	"fmt"
	"os"
	"strings"
)

type dna struct{ hit, transition, miss, open, extend int }

func (d dna) sub(a, b int) int {
	if a == b {
		return d.hit
	}
	if a^b == 2 {
		return d.transition
	}
	return d.miss
}

func (d dna) gap(n int) int { return d.open + d.extend*n }

const neg = -1000000000000

type tables struct {
	rows, cols int
	m, x, y    []int
}

func best3(a, b, c int) int {
	if a >= b && a >= c {
		return a
	}
	if b >= c {
		return b
	}
	return c
}

func fill(sc dna, a, b []int, local bool) tables {
	rows, cols := len(a)+1, len(b)+1
	m := make([]int, rows*cols)
	x := make([]int, rows*cols)
	y := make([]int, rows*cols)
	for k := range m {
		m[k], x[k], y[k] = neg, neg, neg
	}
	if !local {
		m[0] = 0
	}
	oe := sc.open + sc.extend
	e := sc.extend
	for i := 0; i < rows; i++ {
		for j := 0; j < cols; j++ {
			k := i*cols + j
			if i > 0 && j > 0 {
				d := k - cols - 1
				pred := best3(m[d], x[d], y[d])
				if local && pred < 0 {
					pred = 0
				}
				m[k] = pred + sc.sub(a[i-1], b[j-1])
			}
			if i > 0 {
				u := k - cols
				x[k] = best3(m[u]-oe, x[u]-e, y[u]-oe)
			}
			if j > 0 {
				l := k - 1
				y[k] = best3(m[l]-oe, y[l]-e, x[l]-oe)
			}
		}
	}
	return tables{rows, cols, m, x, y}
}

const (
	diag = iota
	up
	left
)

func pick(t tables, k int) int {
	if t.m[k] >= t.x[k] && t.m[k] >= t.y[k] {
		return diag
	}
	if t.x[k] >= t.y[k] {
		return up
	}
	return left
}

type summary struct {
	score, columns, matches, mismatches, opened, gapCols, startA, startB, hash int
}

func letter(c int) string { return "ACGT"[c : c+1] }

func align(sc dna, a, b []int, local bool) summary {
	t := fill(sc, a, b, local)
	cols := t.cols
	i, j := len(a), len(b)
	state := diag
	score := 0
	if !local {
		state = pick(t, i*cols+j)
		score = best3(t.m[i*cols+j], t.x[i*cols+j], t.y[i*cols+j])
	} else {
		best := 0
		for k := range t.m {
			if t.m[k] > best {
				best = t.m[k]
				i, j = k/cols, k%cols
			}
		}
		score = best
	}
	oe := sc.open + sc.extend
	var top, bottom []string
	s := summary{score: score}
loop:
	for i > 0 || j > 0 {
		k := i*cols + j
		s.columns++
		switch state {
		case diag:
			d := k - cols - 1
			top = append(top, letter(a[i-1]))
			bottom = append(bottom, letter(b[j-1]))
			if a[i-1] == b[j-1] {
				s.matches++
			} else {
				s.mismatches++
			}
			pred := best3(t.m[d], t.x[d], t.y[d])
			i--
			j--
			if local && pred <= 0 {
				break loop
			}
			state = pick(t, d)
		case up:
			u := k - cols
			top = append(top, letter(a[i-1]))
			bottom = append(bottom, "-")
			s.gapCols++
			if t.x[k] == t.m[u]-oe {
				state = diag
			} else if t.x[k] == t.x[u]-sc.extend {
				state = up
			} else {
				state = left
			}
			if state != up {
				s.opened++
			}
			i--
		case left:
			l := k - 1
			top = append(top, letter(b[j-1]))
			bottom = append(bottom, "-")
			s.gapCols++
			if t.y[k] == t.m[l]-oe {
				state = diag
			} else if t.y[k] == t.y[l]-sc.extend {
				state = left
			} else {
				state = up
			}
			if state != left {
				s.opened++
			}
			j--
		}
	}
	s.startA, s.startB = i, j
	for l, r := 0, len(top)-1; l < r; l, r = l+1, r-1 {
		top[l], top[r] = top[r], top[l]
		bottom[l], bottom[r] = bottom[r], bottom[l]
	}
	h := 1469598103
	text := strings.Join(top, "") + "|" + strings.Join(bottom, "")
	for k := 0; k < len(text); k++ {
		h = ((h ^ int(text[k])) * 16777619) % 4294967296
	}
	s.hash = h
	return s
}

type rng struct{ state int }

func (r *rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func randomDna(r *rng, n int) []int {
	out := make([]int, n)
	for k := range out {
		out[k] = r.next(4)
	}
	return out
}

func mutate(r *rng, src []int, rate int) []int {
	var out []int
	for _, c := range src {
		x := r.next(100)
		switch {
		case x < rate:
			out = append(out, r.next(4))
		case x < rate+rate/2:
		case x < 2*rate:
			out = append(out, c)
			n := r.next(6) + 1
			for k := 0; k < n; k++ {
				out = append(out, r.next(4))
			}
		default:
			out = append(out, c)
		}
	}
	return out
}

func report(w *bufio.Writer, name string, s summary) {
	fmt.Fprintf(w, "%s: score %d, %d columns from (%d, %d), %d matches, %d mismatches, %d gaps over %d columns, hash %d\n",
		name, s.score, s.columns, s.startA, s.startB, s.matches, s.mismatches, s.opened, s.gapCols, s.hash)
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	sc := dna{5, -2, -4, 10, 1}
	fmt.Fprintf(w, "gap of 5 costs %d\n", sc.gap(5))
	r := &rng{7}
	for round := 0; round < 4; round++ {
		base := randomDna(r, 700+round*150)
		other := mutate(r, base, 4+round*3)
		report(w, fmt.Sprintf("global %d (%dx%d)", round, len(base), len(other)), align(sc, base, other, false))
		piece := mutate(r, base[100:400], 5)
		host := randomDna(r, 300)
		host = append(host, piece...)
		host = append(host, randomDna(r, 400)...)
		report(w, fmt.Sprintf("local %d (%dx%d)", round, len(base), len(host)), align(sc, base, host, true))
	}
}
