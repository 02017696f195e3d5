package main

import (
	"bufio"
	"fmt"
	"os"
	"strings"
)

var seed = 99

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

var WORDS = []string{"alpha", "beta", "gamma", "delta", "return", "if", "else", "x", "y", "count", "total", "end"}

func genLine() string {
	var parts []string
	n := 1 + next()%4
	for i := 0; i < n; i++ {
		parts = append(parts, WORDS[next()%len(WORDS)])
	}
	return strings.Join(parts, " ")
}

func genText(n int) []string {
	out := make([]string, 0)
	for i := 0; i < n; i++ {
		out = append(out, genLine())
	}
	return out
}

func mutate(a []string, rate int) []string {
	var out []string
	for _, line := range a {
		r := next() % rate
		if r == 0 {
			continue
		} else if r == 1 {
			out = append(out, genLine())
		} else if r == 2 {
			out = append(out, line)
			out = append(out, genLine())
		} else {
			out = append(out, line)
		}
	}
	return out
}

const (
	Keep = iota
	Del
	Add
)

type Edit struct{ op, a, b int }

func diff(a, b []string) []Edit {
	n, m := len(a), len(b)
	most := n + m
	off := most + 1
	v := make([]int, 2*most+3)
	var trace [][]int
	rounds := 0
	for d := 0; d <= most; d++ {
		snap := make([]int, 2*d+1)
		copy(snap, v[off-d:off+d+1])
		trace = append(trace, snap)
		done := false
		for k := -d; k <= d; k += 2 {
			x := 0
			if k == -d || (k != d && v[off+k-1] < v[off+k+1]) {
				x = v[off+k+1]
			} else {
				x = v[off+k-1] + 1
			}
			y := x - k
			for x < n && y < m && a[x] == b[y] {
				x++
				y++
			}
			v[off+k] = x
			if x >= n && y >= m {
				done = true
				break
			}
		}
		if done {
			rounds = d
			break
		}
	}
	var edits []Edit
	x, y := n, m
	for d := rounds; d > 0; d-- {
		vv := trace[d]
		k := x - y
		pk := k - 1
		if k == -d || (k != d && vv[k-1+d] < vv[k+1+d]) {
			pk = k + 1
		}
		px := vv[pk+d]
		py := px - pk
		for x > px && y > py {
			x--
			y--
			edits = append(edits, Edit{Keep, x, y})
		}
		if x == px {
			y--
			edits = append(edits, Edit{Add, x, y})
		} else {
			x--
			edits = append(edits, Edit{Del, x, y})
		}
	}
	for x > 0 && y > 0 {
		x--
		y--
		edits = append(edits, Edit{Keep, x, y})
	}
	for i, j := 0, len(edits)-1; i < j; i, j = i+1, j-1 {
		edits[i], edits[j] = edits[j], edits[i]
	}
	return edits
}

type Hunk struct{ first, last int }

func hunks(edits []Edit, context int) []Hunk {
	var out []Hunk
	i := 0
	for i < len(edits) {
		if edits[i].op == Keep {
			i++
			continue
		}
		start := 0
		if i > context {
			start = i - context
		}
		end := i
		quiet := 0
		for end < len(edits) && quiet <= 2*context {
			if edits[end].op == Keep {
				quiet++
			} else {
				quiet = 0
			}
			end++
		}
		end -= quiet - context
		if end > len(edits) {
			end = len(edits)
		}
		if len(out) > 0 && out[len(out)-1].last >= start {
			out[len(out)-1].last = end
		} else {
			out = append(out, Hunk{start, end})
		}
		i = end
	}
	return out
}

func render(h Hunk, edits []Edit, a, b []string) string {
	var lines []string
	na, nb := 0, 0
	for _, e := range edits[h.first:h.last] {
		switch e.op {
		case Keep:
			lines = append(lines, " "+a[e.a])
			na++
			nb++
		case Del:
			lines = append(lines, "-"+a[e.a])
			na++
		case Add:
			lines = append(lines, "+"+b[e.b])
			nb++
		}
	}
	e0 := edits[h.first]
	return fmt.Sprintf("@@ -%d,%d +%d,%d @@\n%s", e0.a+1, na, e0.b+1, nb, strings.Join(lines, "\n"))
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	for round := 0; round < 8; round++ {
		a := genText(30000)
		b := mutate(a, 24+round*6)
		edits := diff(a, b)
		hs := hunks(edits, 3)
		adds, dels, sum := 0, 0, 0
		for _, e := range edits {
			switch e.op {
			case Add:
				adds++
			case Del:
				dels++
			case Keep:
				sum = (sum*7 + e.a*3 + e.b) % 1000000007
			}
		}
		fmt.Fprintf(w, "pair %d: %d and %d lines, +%d -%d, %d hunks, keep sum %d\n", round, len(a), len(b), adds, dels, len(hs), sum)
		for _, h := range hs[0:2] {
			fmt.Fprintln(w, render(h, edits, a, b))
		}
		fmt.Fprintln(w, render(hs[len(hs)-1], edits, a, b))
	}
}
