// Elections over generated ranked ballots, counted five ways: plurality,
// Borda, instant runoff (the last candidate out each round, its ballots
// passed on to their next choice still standing, truncated ballots
// exhausted), Copeland over the pairwise matrix and Schulze by widest paths
// through it. Voters come in blocs with a shared leaning, so the methods
// disagree; the Condorcet winner, when there is one, is checked against
// Schulze and Copeland.
package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

type ballot struct{ ranks []int }

func makeBallots(r *rng, voters, c int) []ballot {
	var blocs [][]int
	for b := 0; b < 5; b++ {
		p := make([]int, c)
		for j := range p {
			p[j] = j
		}
		for j := c - 1; j > 0; j-- {
			k := r.next(j + 1)
			p[j], p[k] = p[k], p[j]
		}
		blocs = append(blocs, p)
	}
	out := make([]ballot, 0, voters)
	for v := 0; v < voters; v++ {
		b := r.next(13)
		bloc := 4
		switch {
		case b < 5:
			bloc = 0
		case b < 8:
			bloc = 1
		case b < 10:
			bloc = 2
		case b < 12:
			bloc = 3
		}
		p := append([]int(nil), blocs[bloc]...)
		for t := 0; t < 3; t++ {
			k := r.next(c - 1)
			if r.next(2) == 0 {
				p[k], p[k+1] = p[k+1], p[k]
			}
		}
		keep := c
		if r.next(4) == 0 {
			keep = 1 + r.next(c)
		}
		out = append(out, ballot{p[:keep]})
	}
	return out
}

func name(k int) string { return "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[k : k+1] }

func best(score []int) int {
	w := 0
	for k := 1; k < len(score); k++ {
		if score[k] > score[w] {
			w = k
		}
	}
	return w
}

func plurality(bs []ballot, c int) int {
	score := make([]int, c)
	for _, b := range bs {
		score[b.ranks[0]]++
	}
	return best(score)
}

func borda(bs []ballot, c int) int {
	score := make([]int, c)
	for _, b := range bs {
		for i, k := range b.ranks {
			score[k] += c - 1 - i
		}
	}
	return best(score)
}

func runoff(bs []ballot, c int) (int, string) {
	out := make([]bool, c)
	order := ""
	left := c
	for {
		score := make([]int, c)
		live := 0
		for _, b := range bs {
			for _, k := range b.ranks {
				if !out[k] {
					score[k]++
					live++
					break
				}
			}
		}
		w := best(score)
		if score[w]*2 > live || left == 1 {
			return w, order
		}
		lo := -1
		for k := 0; k < c; k++ {
			if !out[k] && (lo < 0 || score[k] < score[lo]) {
				lo = k
			}
		}
		out[lo] = true
		order += name(lo)
		left--
	}
}

func pairwise(bs []ballot, c int) [][]int {
	d := make([][]int, c)
	for i := range d {
		d[i] = make([]int, c)
	}
	seen := make([]bool, c)
	for _, b := range bs {
		for k := range seen {
			seen[k] = false
		}
		for _, i := range b.ranks {
			seen[i] = true
			for j := 0; j < c; j++ {
				if !seen[j] {
					d[i][j]++
				}
			}
		}
	}
	return d
}

func copeland(d [][]int, c int) (int, int) {
	score := make([]int, c)
	condorcet := -1
	for i := 0; i < c; i++ {
		wins := 0
		for j := 0; j < c; j++ {
			if i != j && d[i][j] > d[j][i] {
				score[i] += 2
				wins++
			} else if i != j && d[i][j] == d[j][i] {
				score[i]++
			}
		}
		if wins == c-1 {
			condorcet = i
		}
	}
	return best(score), condorcet
}

func schulze(d [][]int, c int) (int, string) {
	p := make([][]int, c)
	for i := range p {
		p[i] = make([]int, c)
		for j := 0; j < c; j++ {
			if i != j && d[i][j] > d[j][i] {
				p[i][j] = d[i][j]
			}
		}
	}
	for k := 0; k < c; k++ {
		for i := 0; i < c; i++ {
			if i == k {
				continue
			}
			for j := 0; j < c; j++ {
				if j != i && j != k {
					via := p[k][j]
					if p[i][k] < p[k][j] {
						via = p[i][k]
					}
					if via > p[i][j] {
						p[i][j] = via
					}
				}
			}
		}
	}
	beats := make([]int, c)
	for i := 0; i < c; i++ {
		for j := 0; j < c; j++ {
			if i != j && p[i][j] > p[j][i] {
				beats[i]++
			}
		}
	}
	ranking := make([]int, c)
	for k := range ranking {
		ranking[k] = k
	}
	sort.Slice(ranking, func(a, b int) bool {
		x, y := ranking[a], ranking[b]
		if beats[x] != beats[y] {
			return beats[x] > beats[y]
		}
		return x < y
	})
	var sb strings.Builder
	for _, k := range ranking {
		sb.WriteString(name(k))
	}
	return ranking[0], sb.String()
}

func election(r *rng, voters, c int) {
	bs := makeBallots(r, voters, c)
	short := 0
	for _, b := range bs {
		if len(b.ranks) < c {
			short++
		}
	}
	rw, order := runoff(bs, c)
	d := pairwise(bs, c)
	cw, condorcet := copeland(d, c)
	sw, ranking := schulze(d, c)
	cond := "none"
	if condorcet >= 0 {
		cond = name(condorcet)
	}
	fmt.Printf("%d voters, %d candidates, %d short ballots\n", voters, c, short)
	fmt.Printf("  plurality %s, borda %s, runoff %s (out: %s), copeland %s, schulze %s (%s), condorcet %s\n",
		name(plurality(bs, c)), name(borda(bs, c)), name(rw), order, name(cw), name(sw), ranking, cond)
	if condorcet >= 0 && (condorcet != sw || condorcet != cw) {
		fmt.Println("  condorcet winner lost")
	}
}

func main() {
	n := 400000
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			n = v
		}
	}
	r := &rng{2024}
	for _, c := range []int{4, 7, 12, 20} {
		election(r, n, c)
	}
}
