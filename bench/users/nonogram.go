package main

import (
	"errors"
	"fmt"
	"strings"
)

type cell int

const (
	unknown cell = iota
	filled
	empty
)

func (c cell) mark() string {
	switch c {
	case filled:
		return "#"
	case empty:
		return "."
	}
	return "?"
}

type rng struct{ seed int }

func (r *rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 4) % n
}

func clues(cells []bool) []int {
	var out []int
	run := 0
	for _, c := range cells {
		if c {
			run++
		} else if run > 0 {
			out = append(out, run)
			run = 0
		}
	}
	if run > 0 {
		out = append(out, run)
	}
	return out
}

func solveLine(line []cell, clue []int) []cell {
	n, m := len(line), len(clue)
	empties := make([]int, n+1)
	for i, c := range line {
		e := 0
		if c == empty {
			e = 1
		}
		empties[i+1] = empties[i] + e
	}
	fits := func(i, k int) bool {
		return i+k <= n && empties[i+k] == empties[i] && (i+k == n || line[i+k] != filled)
	}
	w := m + 1
	rest := make([]bool, (n+2)*w)
	rest[n*w+m] = true
	rest[(n+1)*w+m] = true
	for i := n - 1; i >= 0; i-- {
		for j := 0; j <= m; j++ {
			ok := line[i] != filled && rest[(i+1)*w+j]
			if !ok && j < m && fits(i, clue[j]) {
				ok = rest[(i+clue[j]+1)*w+j+1]
			}
			rest[i*w+j] = ok
		}
	}
	if !rest[0] {
		return nil
	}
	reach := make([]bool, (n+2)*w)
	reach[0] = true
	canEmpty := make([]bool, n+1)
	fill := make([]int, n+1)
	for p := 0; p < n; p++ {
		for j := 0; j <= m; j++ {
			if !reach[p*w+j] {
				continue
			}
			if line[p] != filled && rest[(p+1)*w+j] {
				reach[(p+1)*w+j] = true
				canEmpty[p] = true
			}
			if j < m && fits(p, clue[j]) {
				after := p + clue[j] + 1
				if rest[after*w+j+1] {
					reach[after*w+j+1] = true
					fill[p]++
					fill[p+clue[j]]--
					canEmpty[p+clue[j]] = true
				}
			}
		}
	}
	out := append([]cell(nil), line...)
	covered := 0
	for p := 0; p < n; p++ {
		covered += fill[p]
		switch {
		case covered > 0 && !canEmpty[p]:
			out[p] = filled
		case covered <= 0 && canEmpty[p]:
			out[p] = empty
		case covered <= 0 && !canEmpty[p]:
			return nil
		}
	}
	return out
}

type puzzle struct{ rows, cols [][]int }

type board struct {
	cells []cell
	width int
}

func (b *board) row(r int) []cell { return append([]cell(nil), b.cells[r*b.width:(r+1)*b.width]...) }

func (b *board) col(c int) []cell {
	h := len(b.cells) / b.width
	out := make([]cell, h)
	for r := 0; r < h; r++ {
		out[r] = b.cells[r*b.width+c]
	}
	return out
}

func (b *board) unknown() int {
	n := 0
	for _, c := range b.cells {
		if c == unknown {
			n++
		}
	}
	return n
}

var errContradiction = errors.New("contradiction")

func propagate(p *puzzle, b *board, dirty []int) (int, error) {
	h := len(p.rows)
	queue := append([]int(nil), dirty...)
	queued := map[int]bool{}
	for _, d := range dirty {
		queued[d] = true
	}
	solved := 0
	for at := 0; at < len(queue); at++ {
		line := queue[at]
		delete(queued, line)
		solved++
		if line < h {
			now := b.row(line)
			next := solveLine(now, p.rows[line])
			if next == nil {
				return 0, errContradiction
			}
			for c := 0; c < len(p.cols); c++ {
				if next[c] != now[c] {
					b.cells[line*b.width+c] = next[c]
					if !queued[h+c] {
						queued[h+c] = true
						queue = append(queue, h+c)
					}
				}
			}
		} else {
			c := line - h
			now := b.col(c)
			next := solveLine(now, p.cols[c])
			if next == nil {
				return 0, errContradiction
			}
			for r := 0; r < h; r++ {
				if next[r] != now[r] {
					b.cells[r*b.width+c] = next[r]
					if !queued[r] {
						queued[r] = true
						queue = append(queue, r)
					}
				}
			}
		}
	}
	return solved, nil
}

func probe(p *puzzle, b *board) (int, int, error) {
	fixed, lines := 0, 0
	progress := true
	for progress && b.unknown() > 0 {
		progress = false
		for at := range b.cells {
			if b.cells[at] != unknown {
				continue
			}
			touched := []int{at / b.width, len(p.rows) + at%b.width}
			for _, pair := range [][2]cell{{filled, empty}, {empty, filled}} {
				guess := &board{append([]cell(nil), b.cells...), b.width}
				guess.cells[at] = pair[0]
				if _, err := propagate(p, guess, touched); err != nil {
					b.cells[at] = pair[1]
					n, err := propagate(p, b, touched)
					if err != nil {
						return 0, 0, err
					}
					lines += n
					fixed++
					progress = true
					break
				}
			}
		}
	}
	return fixed, lines, nil
}

func main() {
	r := &rng{31}
	tally := map[string]int{}
	var order []string
	allProbes, left := 0, 0
	for k := 0; k < 150; k++ {
		side := []int{10, 15, 20, 25}[k%4]
		density := 45 + r.next(30)
		picture := make([]bool, side*side)
		for i := range picture {
			picture[i] = r.next(100) < density
		}
		p := &puzzle{}
		for row := 0; row < side; row++ {
			p.rows = append(p.rows, clues(picture[row*side:(row+1)*side]))
		}
		for c := 0; c < side; c++ {
			col := make([]bool, side)
			for row := 0; row < side; row++ {
				col[row] = picture[row*side+c]
			}
			p.cols = append(p.cols, clues(col))
		}
		b := &board{make([]cell, side*side), side}
		all := make([]int, 2*side)
		for i := range all {
			all[i] = i
		}
		lines, err := propagate(p, b, all)
		if err != nil {
			lines = 0
		}
		state := "lines"
		probes := 0
		if b.unknown() > 0 {
			fixed, _, err := probe(p, b)
			if err != nil {
				fixed = 0
			}
			probes = fixed
			if b.unknown() == 0 {
				state = "probing"
			} else {
				state = "stuck"
			}
		}
		wrong := 0
		for i := range picture {
			if b.cells[i] != unknown && (b.cells[i] == filled) != picture[i] {
				wrong++
			}
		}
		if _, ok := tally[state]; !ok {
			order = append(order, state)
		}
		tally[state]++
		allProbes += probes
		left += b.unknown()
		if k%15 == 0 {
			fmt.Printf("puzzle %d: %dx%d at %d%%: %s, %d line solves, %d probes, %d unknown, %d wrong\n", k, side, side, density, state, lines, probes, b.unknown(), wrong)
		}
		if k == 4 {
			fmt.Println("puzzle 4 as solved:")
			for row := 0; row < side; row++ {
				var sb strings.Builder
				for _, c := range b.row(row) {
					sb.WriteString(c.mark())
				}
				fmt.Printf("  %s\n", sb.String())
			}
		}
	}
	for _, s := range order {
		fmt.Printf("%s: %d\n", s, tally[s])
	}
	fmt.Printf("cells fixed by probing %d, left unknown %d\n", allProbes, left)
}
