package main

import (
	"bufio"
	"fmt"
	"math"
	"os"
	"sort"
	"strings"
)

var seed = 3

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func trigrams(line string) map[string]struct{} {
	out := map[string]struct{}{}
	cs := []rune("  " + line + " ")
	for i := 0; i < len(cs)-2; i++ {
		out[string(cs[i:i+3])] = struct{}{}
	}
	return out
}

type pr struct {
	score float64
	i, j  int
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	letters := []rune("etaoinshrdlucmfwypvbgkqjxz")
	vocab := []string{}
	for v := 0; v < 400; v++ {
		s := ""
		n := rnd()%5 + 3
		for k := 0; k < n; k++ {
			a := rnd() % 26
			k2 := a * (rnd() % 26) / 25
			s += string(letters[k2])
		}
		vocab = append(vocab, s)
	}
	lines := []string{}
	for i := 0; i < 5000; i++ {
		if i > 10 && rnd()%4 == 0 {
			ws := strings.Split(lines[rnd()%i], " ")
			at := rnd() % len(ws)
			ws[at] = vocab[rnd()%len(vocab)]
			if len(ws) > 3 {
				k := rnd() % len(ws)
				ws = append(ws[:k], ws[k+1:]...)
			}
			lines = append(lines, strings.Join(ws, " "))
		} else {
			ws := []string{}
			n := rnd()%7 + 6
			for k := 0; k < n; k++ {
				ws = append(ws, vocab[rnd()%len(vocab)])
			}
			lines = append(lines, strings.Join(ws, " "))
		}
	}
	sets := []map[string]struct{}{}
	for _, l := range lines {
		sets = append(sets, trigrams(l))
	}
	index := map[string][]int{}
	hist := make([]int, 11)
	pairs := []pr{}
	for i, s := range sets {
		shared := map[int]int{}
		for g := range s {
			for _, j := range index[g] {
				shared[j]++
			}
		}
		best, bestJ := 0.0, -1
		for j, n := range shared {
			score := float64(n) / float64(len(s)+len(sets[j])-n)
			if score > best || (score == best && j < bestJ) {
				best, bestJ = score, j
			}
		}
		if bestJ >= 0 {
			hist[int(math.Floor(best*10))]++
			pairs = append(pairs, pr{best, i, bestJ})
		}
		for g := range s {
			index[g] = append(index[g], i)
		}
	}
	fmt.Fprintf(w, "lines %d trigrams %d\n", len(lines), len(index))
	for b, n := range hist {
		fmt.Fprintf(w, "%.1f %d\n", float64(b)/10, n)
	}
	top := append([]pr(nil), pairs...)
	sort.Slice(top, func(a, b int) bool {
		if top[a].score != top[b].score {
			return top[a].score > top[b].score
		}
		return top[a].i < top[b].i
	})
	for _, p := range top[:5] {
		l := []rune(lines[p.i])
		if len(l) > 40 {
			l = l[:40]
		}
		fmt.Fprintf(w, "%.4f %d ~ %d: %s\n", p.score, p.i, p.j, string(l))
	}
	near := 0
	for _, p := range pairs {
		if p.score >= 0.6 {
			near++
		}
	}
	fmt.Fprintf(w, "near copies %d\n", near)
}
