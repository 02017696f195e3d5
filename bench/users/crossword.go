package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

const letters = "aeinorstlc"
const nodeLimit = 60000

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

type Slot struct{ cells []int }

type key struct{ l, p, c int }

type Lexicon struct {
	words [][]int
	byLen map[int][]int
	index map[key][]int
}

func lexicon(r *Rng, perLen int) *Lexicon {
	lex := &Lexicon{byLen: map[int][]int{}, index: map[key][]int{}}
	seen := map[string]bool{}
	for l := 3; l <= 9; l++ {
		ids := []int{}
		tries := 0
		for len(ids) < perLen && tries < perLen*4 {
			tries++
			w := make([]int, l)
			for i := range w {
				w[i] = r.next(len(letters))
			}
			var sb strings.Builder
			for _, c := range w {
				sb.WriteByte(letters[c])
			}
			k := sb.String()
			if seen[k] {
				continue
			}
			seen[k] = true
			id := len(lex.words)
			lex.words = append(lex.words, w)
			ids = append(ids, id)
			for p, c := range w {
				kk := key{l, p, c}
				lex.index[kk] = append(lex.index[kk], id)
			}
		}
		lex.byLen[l] = ids
	}
	return lex
}

func slotsOf(rows []string) ([]Slot, int) {
	h, w := len(rows), len(rows[0])
	open := func(r, c int) bool { return r >= 0 && r < h && c >= 0 && c < w && rows[r][c] != '#' }
	out := []Slot{}
	for r := 0; r < h; r++ {
		for c := 0; c < w; c++ {
			if open(r, c) && !open(r, c-1) {
				cells := []int{}
				for k := c; open(r, k); k++ {
					cells = append(cells, r*w+k)
				}
				if len(cells) >= 3 {
					out = append(out, Slot{cells})
				}
			}
			if open(r, c) && !open(r-1, c) {
				cells := []int{}
				for k := r; open(k, c); k++ {
					cells = append(cells, k*w+c)
				}
				if len(cells) >= 3 {
					out = append(out, Slot{cells})
				}
			}
		}
	}
	return out, w
}

type Filler struct {
	lex               *Lexicon
	slots             []Slot
	grid              []int
	filled            []bool
	used              map[int]bool
	nodes, backtracks int
}

func (f *Filler) fits(s Slot, id int) bool {
	w := f.lex.words[id]
	for p, cell := range s.cells {
		g := f.grid[cell]
		if g >= 0 && g != w[p] {
			return false
		}
	}
	return !f.used[id]
}

func (f *Filler) candidates(s Slot) []int {
	n := len(s.cells)
	base := f.lex.byLen[n]
	for p, cell := range s.cells {
		g := f.grid[cell]
		if g >= 0 {
			list, ok := f.lex.index[key{n, p, g}]
			if !ok {
				return nil
			}
			if len(list) < len(base) {
				base = list
			}
		}
	}
	out := []int{}
	for _, id := range base {
		if f.fits(s, id) {
			out = append(out, id)
		}
	}
	return out
}

func (f *Filler) solve() bool {
	f.nodes++
	if f.nodes > nodeLimit {
		return false
	}
	best := -1
	var bestCands []int
	for i, s := range f.slots {
		if f.filled[i] {
			continue
		}
		cands := f.candidates(s)
		if best < 0 || len(cands) < len(bestCands) {
			best, bestCands = i, cands
			if len(cands) == 0 {
				break
			}
		}
	}
	if best < 0 {
		return true
	}
	s := f.slots[best]
	f.filled[best] = true
	for _, id := range bestCands {
		before := make([]int, len(s.cells))
		for p, c := range s.cells {
			before[p] = f.grid[c]
		}
		for p, cell := range s.cells {
			f.grid[cell] = f.lex.words[id][p]
		}
		f.used[id] = true
		if f.solve() {
			return true
		}
		delete(f.used, id)
		for p, cell := range s.cells {
			f.grid[cell] = before[p]
		}
		f.backtracks++
		if f.nodes > nodeLimit {
			break
		}
	}
	f.filled[best] = false
	return false
}

func main() {
	perLen := 4000
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			perLen = v
		}
	}
	r := &Rng{424242}
	lex := lexicon(r, perLen)
	fmt.Printf("lexicon: %d words, %d index lists\n", len(lex.words), len(lex.index))
	templates := [][]string{
		{"...", "...", "..."},
		{"....#", ".....", ".....", ".....", "#...."},
		{"...#....", "...#....", "........", "##...###", "###...##", "........", "....#...", "....#..."},
		{".....#...", ".....#...", ".........", "...#.....", "###...###", ".....#...", ".........", "...#.....", "...#....."},
		{"......", "......", "......", "......", "......", "......"},
	}
	total := 0
	for t, rows := range templates {
		slots, w := slotsOf(rows)
		cells := len(rows) * w
		f := &Filler{lex: lex, slots: slots, grid: make([]int, cells), filled: make([]bool, len(slots)), used: map[int]bool{}}
		for i := range f.grid {
			f.grid[i] = -1
		}
		ok := f.solve()
		total += f.nodes
		verdict := "gave up"
		if ok {
			verdict = "filled"
		}
		fmt.Printf("grid %d (%dx%d, %d slots): %s after %d nodes, %d backtracks\n", t, len(rows), w, len(slots), verdict, f.nodes, f.backtracks)
		if ok {
			for y := range rows {
				var sb strings.Builder
				for x := 0; x < w; x++ {
					if rows[y][x] == '#' {
						sb.WriteByte('#')
					} else {
						sb.WriteByte(letters[f.grid[y*w+x]])
					}
				}
				fmt.Printf("  %s\n", sb.String())
			}
			all := true
			for _, s := range slots {
				found := false
				for _, id := range lex.byLen[len(s.cells)] {
					w := lex.words[id]
					same := true
					for p, c := range s.cells {
						if w[p] != f.grid[c] {
							same = false
							break
						}
					}
					if same {
						found = true
						break
					}
				}
				if !found {
					all = false
				}
			}
			fmt.Printf("  every slot a word: %v\n", all)
		}
	}
	fmt.Printf("nodes: %d\n", total)
}
