package main

import (
	"fmt"
	"strings"
)

type Chunk struct{ base, ours, theirs []string }

type Piece struct {
	conflict bool
	lines    []string
	c        Chunk
}

func next(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func lcsMatch(a, b []string) []int {
	n, m := len(a), len(b)
	w := m + 1
	t := make([]int, (n+1)*w)
	for i := n - 1; i >= 0; i-- {
		for j := m - 1; j >= 0; j-- {
			if a[i] == b[j] {
				t[i*w+j] = t[(i+1)*w+j+1] + 1
			} else {
				x, y := t[(i+1)*w+j], t[i*w+j+1]
				if y > x {
					x = y
				}
				t[i*w+j] = x
			}
		}
	}
	out := make([]int, n)
	for i := range out {
		out[i] = -1
	}
	i, j := 0, 0
	for i < n && j < m {
		if a[i] == b[j] {
			out[i] = j
			i++
			j++
		} else if t[(i+1)*w+j] >= t[i*w+j+1] {
			i++
		} else {
			j++
		}
	}
	return out
}

func equal(a, b []string) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func merge(base, ours, theirs []string) []Piece {
	mo := lcsMatch(base, ours)
	mt := lcsMatch(base, theirs)
	var pieces []Piece
	i, o, t := 0, 0, 0
	for i < len(base) || o < len(ours) || t < len(theirs) {
		if i < len(base) && mo[i] == o && mt[i] == t {
			pieces = append(pieces, Piece{lines: []string{base[i]}})
			i++
			o++
			t++
			continue
		}
		j := i
		for j < len(base) && (mo[j] < 0 || mt[j] < 0) {
			j++
		}
		oe, te := len(ours), len(theirs)
		if j < len(base) {
			oe, te = mo[j], mt[j]
		}
		b, x, y := base[i:j], ours[o:oe], theirs[t:te]
		if equal(x, b) {
			pieces = append(pieces, Piece{lines: y})
		} else if equal(y, b) || equal(x, y) {
			pieces = append(pieces, Piece{lines: x})
		} else {
			pieces = append(pieces, Piece{conflict: true, c: Chunk{b, x, y}})
		}
		i, o, t = j, oe, te
	}
	return pieces
}

func edit(lines []string, seed int, tag string) []string {
	var out []string
	for k, line := range lines {
		r := next(&seed) % 100
		if r < 3 {
			out = append(out, fmt.Sprintf("%s (%s %d)", line, tag, k))
		} else if r < 4 {
			continue
		} else if r < 5 {
			out = append(out, line, fmt.Sprintf("%s adds a note after %d", tag, k))
		} else {
			out = append(out, line)
		}
	}
	return out
}

func render(pieces []Piece) []string {
	var out []string
	for _, p := range pieces {
		if !p.conflict {
			out = append(out, p.lines...)
			continue
		}
		out = append(out, "<<<<<<< ours")
		out = append(out, p.c.ours...)
		out = append(out, "||||||| base")
		out = append(out, p.c.base...)
		out = append(out, "=======")
		out = append(out, p.c.theirs...)
		out = append(out, ">>>>>>> theirs")
	}
	return out
}

func main() {
	words := []string{"the", "merge", "keeps", "both", "sides", "of", "a", "line", "when", "they", "agree", "and", "marks", "it", "otherwise"}
	seed := 11
	cleanDocs, conflicts, conflictLines, totalLines, hash := 0, 0, 0, 0, 0
	var first []string
	for d := 0; d < 500; d++ {
		base := make([]string, 400)
		for l := range base {
			ws := make([]string, 6)
			for k := range ws {
				ws[k] = words[next(&seed)%len(words)]
			}
			base[l] = strings.Join(ws, " ")
		}
		ours := edit(base, seed+d, "ours")
		theirs := edit(base, (seed*7+d)%2147483648, "theirs")
		pieces := merge(base, ours, theirs)
		n := 0
		for _, p := range pieces {
			if p.conflict {
				n++
				conflictLines += len(p.c.ours) + len(p.c.theirs)
			}
		}
		conflicts += n
		if n == 0 {
			cleanDocs++
		}
		text := render(pieces)
		totalLines += len(text)
		for _, line := range text {
			for _, c := range line {
				hash = (hash*131 + int(c)) % 1000000007
			}
		}
		if d == 0 {
			first = text
		}
	}
	fmt.Printf("documents 500, clean %d, conflicts %d, conflicting lines %d\n", cleanDocs, conflicts, conflictLines)
	fmt.Printf("merged lines %d, hash %d\n", totalLines, hash)
	shown := 0
	for k, line := range first {
		if line == "<<<<<<< ours" && shown < 2 {
			shown++
			e := k
			for first[e] != ">>>>>>> theirs" {
				e++
			}
			for _, l := range first[k : e+1] {
				fmt.Printf("  %s\n", l)
			}
		}
	}
}
