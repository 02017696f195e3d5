package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

const N = 15
const LETTERS = "abcdefghijklmnopqrstuvwxyz"

var VALUES = []int{1, 3, 3, 2, 1, 4, 2, 4, 1, 8, 5, 1, 3, 1, 1, 3, 10, 1, 1, 1, 1, 4, 4, 8, 4, 10}
var COUNTS = []int{9, 2, 2, 4, 12, 2, 3, 2, 9, 1, 1, 4, 2, 6, 8, 2, 1, 6, 4, 6, 4, 2, 2, 1, 2, 1}

const ALL = (1 << 26) - 1

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

func letter(i int) string { return LETTERS[i : i+1] }

func dictionary(count, seed int) []string {
	onsets := []string{"b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s", "t", "v", "br", "st", "tr", "pl", "ch", "sh", "qu", "z", "j", "k", "w", "y", "x"}
	vowels := []string{"a", "e", "i", "o", "u", "ea", "ou", "ai"}
	codas := []string{"", "", "", "n", "r", "s", "t", "l", "d", "ng", "st", "x"}
	rng := &Rng{seed}
	words := map[string]bool{}
	for len(words) < count {
		w := ""
		syl := 1 + rng.next(3)
		for i := 0; i < syl; i++ {
			o := onsets[rng.next(len(onsets))]
			v := vowels[rng.next(len(vowels))]
			w += o + v
		}
		w += codas[rng.next(len(codas))]
		if len(w) >= 2 && len(w) <= 9 {
			words[w] = true
		}
	}
	for _, w := range []string{"a", "ab", "ad", "at", "it", "on", "no", "to", "so", "us", "is", "an", "ax", "ex", "xi", "za", "qi", "jo", "ka", "ya"} {
		words[w] = true
	}
	out := []string{}
	for w := range words {
		out = append(out, w)
	}
	sort.Strings(out)
	return out
}

type Edge struct{ l, to int }
type Node struct {
	terminal bool
	kids     []Edge
}

type Graph struct{ all []Node }

func (g *Graph) child(n, c int) int {
	for _, e := range g.all[n].kids {
		if e.l == c {
			return e.to
		}
	}
	return -1
}
func (g *Graph) accepts(w string) bool {
	n := 0
	for i := 0; i < len(w); i++ {
		n = g.child(n, int(w[i]-'a'))
		if n < 0 {
			return false
		}
	}
	return g.all[n].terminal
}
func (g *Graph) countWords(n int) int {
	t := 0
	if g.all[n].terminal {
		t = 1
	}
	for _, e := range g.all[n].kids {
		t += g.countWords(e.to)
	}
	return t
}

func buildTrie(words []string) *Graph {
	t := &Graph{[]Node{{}}}
	for _, w := range words {
		n := 0
		for i := 0; i < len(w); i++ {
			c := int(w[i] - 'a')
			last := len(t.all[n].kids) - 1
			if last >= 0 && t.all[n].kids[last].l == c {
				n = t.all[n].kids[last].to
			} else {
				t.all = append(t.all, Node{})
				id := len(t.all) - 1
				t.all[n].kids = append(t.all[n].kids, Edge{c, id})
				n = id
			}
		}
		t.all[n].terminal = true
	}
	return t
}

func minimise(t *Graph) *Graph {
	d := &Graph{}
	register := map[string]int{}
	canon := make([]int, len(t.all))
	type item struct {
		n    int
		done bool
	}
	order := []int{}
	stack := []item{{0, false}}
	for len(stack) > 0 {
		p := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		if p.done {
			order = append(order, p.n)
			continue
		}
		stack = append(stack, item{p.n, true})
		for _, e := range t.all[p.n].kids {
			stack = append(stack, item{e.to, false})
		}
	}
	for _, n := range order {
		node := t.all[n]
		kids := make([]Edge, len(node.kids))
		parts := make([]string, len(node.kids))
		for i, e := range node.kids {
			kids[i] = Edge{e.l, canon[e.to]}
			parts[i] = fmt.Sprintf("%d:%d", e.l, canon[e.to])
		}
		sig := fmt.Sprintf("%v|%s", node.terminal, strings.Join(parts, ","))
		if id, ok := register[sig]; ok {
			canon[n] = id
		} else {
			d.all = append(d.all, Node{node.terminal, kids})
			canon[n] = len(d.all) - 1
			register[sig] = canon[n]
		}
	}
	root := canon[0]
	swap := func(i int) int {
		if i == root {
			return 0
		} else if i == 0 {
			return root
		}
		return i
	}
	d.all[0], d.all[root] = d.all[root], d.all[0]
	for i := range d.all {
		for k := range d.all[i].kids {
			d.all[i].kids[k].to = swap(d.all[i].kids[k].to)
		}
	}
	return d
}

type Board struct{ cell []int }

func (b *Board) at(r, c int) int { return b.cell[r*N+c] }
func (b *Board) transposed() *Board {
	out := make([]int, N*N)
	for i := range out {
		out[i] = b.cell[(i%N)*N+i/N]
	}
	return &Board{out}
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func premium(r, c int) (int, int) {
	if r%7 == 0 && c%7 == 0 && !(r == 7 && c == 7) {
		return 1, 3
	}
	d := abs(r - c)
	a := abs(r + c - 14)
	if (d == 0 || a == 0) && (r <= 4 || r >= 10) {
		return 1, 2
	}
	if r == 7 && c == 7 {
		return 1, 2
	}
	if r%4 == 1 && c%4 == 1 {
		return 3, 1
	}
	if (r+2*c)%11 == 3 {
		return 2, 1
	}
	return 1, 1
}

type Move struct {
	word                   string
	row, col               int
	down                   bool
	score, placed          int
}

func b2i(b bool) int {
	if b {
		return 1
	}
	return 0
}

func (m Move) better(o Move) bool {
	if m.score != o.score {
		return m.score > o.score
	}
	if m.word != o.word {
		return m.word < o.word
	}
	if m.row != o.row {
		return m.row < o.row
	}
	if m.col != o.col {
		return m.col < o.col
	}
	return b2i(m.down) < b2i(o.down)
}

type Gen struct {
	d               *Graph
	b               *Board
	row             int
	cross, crossSum []int
	rack            []int
	down            bool
	found           []Move
}

func (g *Gen) score(start int, word []int) (int, int) {
	main, mult, extra, placed := 0, 1, 0, 0
	for i, l := range word {
		c := start + i
		if g.b.at(g.row, c) >= 0 {
			main += VALUES[l]
			continue
		}
		placed++
		r0, c0 := g.row, c
		if g.down {
			r0, c0 = c, g.row
		}
		lm, wm := premium(r0, c0)
		main += VALUES[l] * lm
		mult *= wm
		if g.crossSum[c] >= 0 {
			extra += (g.crossSum[c] + VALUES[l]*lm) * wm
		}
	}
	bingo := 0
	if placed == 7 {
		bingo = 50
	}
	return main*mult + extra + bingo, placed
}

func (g *Gen) record(end int, word []int) {
	start := end - len(word)
	s, placed := g.score(start, word)
	var sb strings.Builder
	for _, l := range word {
		sb.WriteString(letter(l))
	}
	r, c := g.row, start
	if g.down {
		r, c = start, g.row
	}
	g.found = append(g.found, Move{sb.String(), r, c, g.down, s, placed})
}

func (g *Gen) extend(word []int, n, c, anchor int) {
	if c >= N || g.b.at(g.row, c) < 0 {
		if g.d.all[n].terminal && c > anchor {
			g.record(c, word)
		}
		if c >= N {
			return
		}
	}
	here := g.b.at(g.row, c)
	if here >= 0 {
		next := g.d.child(n, here)
		if next < 0 {
			return
		}
		g.extend(append(word, here), next, c+1, anchor)
		return
	}
	for _, e := range g.d.all[n].kids {
		if g.rack[e.l] > 0 && g.cross[c]&(1<<e.l) != 0 {
			g.rack[e.l]--
			g.extend(append(word, e.l), e.to, c+1, anchor)
			g.rack[e.l]++
		}
	}
}

func (g *Gen) left(word []int, n, limit, anchor int) {
	g.extend(word, n, anchor, anchor)
	if limit == 0 {
		return
	}
	for _, e := range g.d.all[n].kids {
		if g.rack[e.l] > 0 {
			g.rack[e.l]--
			g.left(append(word, e.l), e.to, limit-1, anchor)
			g.rack[e.l]++
		}
	}
}

func (g *Gen) crossChecks() {
	for c := 0; c < N; c++ {
		g.cross[c] = ALL
		g.crossSum[c] = -1
		if g.b.at(g.row, c) >= 0 {
			continue
		}
		up := g.row
		for up > 0 && g.b.at(up-1, c) >= 0 {
			up--
		}
		down := g.row
		for down < N-1 && g.b.at(down+1, c) >= 0 {
			down++
		}
		if up == g.row && down == g.row {
			continue
		}
		mask, sum := 0, 0
		for r := up; r <= down; r++ {
			if r != g.row {
				sum += VALUES[g.b.at(r, c)]
			}
		}
		for l := 0; l < 26; l++ {
			n := 0
			ok := true
			for r := up; r <= down; r++ {
				t := l
				if r != g.row {
					t = g.b.at(r, c)
				}
				n = g.d.child(n, t)
				if n < 0 {
					ok = false
					break
				}
			}
			if ok && g.d.all[n].terminal {
				mask |= 1 << l
			}
		}
		g.cross[c] = mask
		g.crossSum[c] = sum
	}
}

func (g *Gen) rowMoves(empty bool) {
	g.crossChecks()
	lastAnchor := -1
	for c := 0; c < N; c++ {
		if g.b.at(g.row, c) >= 0 {
			continue
		}
		touches := (c > 0 && g.b.at(g.row, c-1) >= 0) || (c < N-1 && g.b.at(g.row, c+1) >= 0) || g.crossSum[c] >= 0
		if !(touches || (empty && g.row == 7 && c == 7)) {
			continue
		}
		word := []int{}
		if c > 0 && g.b.at(g.row, c-1) >= 0 {
			s := c
			for s > 0 && g.b.at(g.row, s-1) >= 0 {
				s--
			}
			n := 0
			ok := true
			for k := s; k < c; k++ {
				t := g.b.at(g.row, k)
				word = append(word, t)
				n = g.d.child(n, t)
				if n < 0 {
					ok = false
					break
				}
			}
			if ok {
				g.extend(word, n, c, c)
			}
		} else {
			limit := c - lastAnchor - 1
			if limit > 7 {
				limit = 7
			}
			g.left(word, 0, limit, c)
		}
		lastAnchor = c
	}
}

func allMoves(d *Graph, b *Board, rack []int) []Move {
	empty := true
	for _, x := range b.cell {
		if x >= 0 {
			empty = false
		}
	}
	g := &Gen{d: d, b: b, cross: make([]int, N), crossSum: make([]int, N), rack: append([]int{}, rack...)}
	for r := 0; r < N; r++ {
		g.row = r
		g.rowMoves(empty)
	}
	g.b = b.transposed()
	g.down = true
	for r := 0; r < N; r++ {
		g.row = r
		g.rowMoves(empty)
	}
	return g.found
}

func (b *Board) play(m Move) {
	for i := 0; i < len(m.word); i++ {
		r, c := m.row, m.col+i
		if m.down {
			r, c = m.row+i, m.col
		}
		b.cell[r*N+c] = int(m.word[i] - 'a')
	}
}

func check(b *Board, d *Graph) int {
	bad := 0
	for _, t := range []*Board{b, b.transposed()} {
		for r := 0; r < N; r++ {
			run := ""
			for c := 0; c <= N; c++ {
				v := -1
				if c < N {
					v = t.at(r, c)
				}
				if v >= 0 {
					run += letter(v)
				} else {
					if len(run) >= 2 && !d.accepts(run) {
						bad++
					}
					run = ""
				}
			}
		}
	}
	return bad
}

func sum(xs []int) int {
	s := 0
	for _, x := range xs {
		s += x
	}
	return s
}

func rackText(rack []int) string {
	s := ""
	for l := 0; l < 26; l++ {
		s += strings.Repeat(letter(l), rack[l])
	}
	return s
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	words := dictionary(30000, 9)
	t := buildTrie(words)
	d := minimise(t)
	fmt.Fprintf(w, "%d words, trie %d nodes, dawg %d nodes\n", len(words), len(t.all), len(d.all))
	fmt.Fprintf(w, "trie counts %d, dawg counts %d\n", t.countWords(0), d.countWords(0))
	rng := &Rng{5}
	missing := 0
	for _, x := range words {
		if !d.accepts(x) {
			missing++
		}
	}
	set := map[string]bool{}
	for _, x := range words {
		set[x] = true
	}
	disagree, tried := 0, 0
	for i := 0; i < 20000; i++ {
		s := ""
		k := 2 + rng.next(6)
		for j := 0; j < k; j++ {
			s += letter(rng.next(26))
		}
		tried++
		if d.accepts(s) != set[s] {
			disagree++
		}
	}
	fmt.Fprintf(w, "all words accepted %v, %d random texts, disagreements %d\n", missing == 0, tried, disagree)
	for game := 0; game < 3; game++ {
		fmt.Fprintf(w, "game %d\n", game)
		bag := []int{}
		for l := 0; l < 26; l++ {
			for i := 0; i < COUNTS[l]; i++ {
				bag = append(bag, l)
			}
		}
		for i := range bag {
			j := i + rng.next(len(bag)-i)
			bag[i], bag[j] = bag[j], bag[i]
		}
		board := &Board{make([]int, N*N)}
		for i := range board.cell {
			board.cell[i] = -1
		}
		racks := [][]int{make([]int, 26), make([]int, 26)}
		scores := []int{0, 0}
		passes, total := 0, 0
		for turn := 0; turn < 40; turn++ {
			p := turn % 2
			rack := racks[p]
			have := sum(rack)
			for have < 7 && len(bag) > 0 {
				rack[bag[len(bag)-1]]++
				bag = bag[:len(bag)-1]
				have++
			}
			moves := allMoves(d, board, rack)
			total += len(moves)
			if len(moves) == 0 {
				fmt.Fprintf(w, "turn %d: player %d passes with %s\n", turn, p, rackText(rack))
				passes++
				if passes == 2 {
					break
				}
				continue
			}
			passes = 0
			best := moves[0]
			for _, m := range moves {
				if m.better(best) {
					best = m
				}
			}
			for i := 0; i < len(best.word); i++ {
				r, c := best.row, best.col+i
				if best.down {
					r, c = best.row+i, best.col
				}
				if board.at(r, c) < 0 {
					rack[int(best.word[i]-'a')]--
				}
			}
			board.play(best)
			scores[p] += best.score
			dir := "across"
			if best.down {
				dir = "down"
			}
			fmt.Fprintf(w, "turn %d: player %d %s at %d,%d %s for %d (%d moves), bad runs %d\n", turn, p, best.word, best.row, best.col, dir, best.score, len(moves), check(board, d))
			if len(bag) == 0 && sum(rack) == 0 {
				break
			}
		}
		fmt.Fprintf(w, "scores %d to %d, %d moves generated, %d tiles left in the bag\n", scores[0], scores[1], total, len(bag))
		for r := 0; r < N; r++ {
			row := ""
			for c := 0; c < N; c++ {
				if board.at(r, c) >= 0 {
					row += letter(board.at(r, c))
				} else {
					row += "."
				}
			}
			fmt.Fprintln(w, row)
		}
	}
}
