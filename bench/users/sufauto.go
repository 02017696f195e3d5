package main

import (
	"fmt"
	"strings"
)

type State[T comparable] struct {
	len, link int
	next      map[T]int
	ends      int
}

type Automaton[T comparable] struct {
	states []State[T]
	last   int
}

func (a *Automaton[T]) extend(c T) {
	cur := len(a.states)
	a.states = append(a.states, State[T]{a.states[a.last].len + 1, -1, map[T]int{}, 1})
	p := a.last
	for p >= 0 {
		if _, ok := a.states[p].next[c]; ok {
			break
		}
		a.states[p].next[c] = cur
		p = a.states[p].link
	}
	if p < 0 {
		a.states[cur].link = 0
	} else {
		q := a.states[p].next[c]
		if a.states[p].len+1 == a.states[q].len {
			a.states[cur].link = q
		} else {
			clone := len(a.states)
			m := make(map[T]int, len(a.states[q].next))
			for k, v := range a.states[q].next {
				m[k] = v
			}
			a.states = append(a.states, State[T]{a.states[p].len + 1, a.states[q].link, m, 0})
			for p >= 0 {
				if v, ok := a.states[p].next[c]; !ok || v != q {
					break
				}
				a.states[p].next[c] = clone
				p = a.states[p].link
			}
			a.states[q].link = clone
			a.states[cur].link = clone
		}
	}
	a.last = cur
}

func build[T comparable](xs []T) *Automaton[T] {
	a := &Automaton[T]{states: []State[T]{{0, -1, map[T]int{}, 0}}}
	for _, x := range xs {
		a.extend(x)
	}
	most := 0
	for _, s := range a.states {
		if s.len > most {
			most = s.len
		}
	}
	bucket := make([]int, most+1)
	for _, s := range a.states {
		bucket[s.len]++
	}
	for i := 1; i <= most; i++ {
		bucket[i] += bucket[i-1]
	}
	order := make([]int, len(a.states))
	for i := len(a.states) - 1; i >= 0; i-- {
		l := a.states[i].len
		bucket[l]--
		order[bucket[l]] = i
	}
	for i := len(order) - 1; i >= 1; i-- {
		v := order[i]
		a.states[a.states[v].link].ends += a.states[v].ends
	}
	return a
}

func (a *Automaton[T]) distinct() int {
	total := 0
	for i := 1; i < len(a.states); i++ {
		total += a.states[i].len - a.states[a.states[i].link].len
	}
	return total
}

func (a *Automaton[T]) transitions() int {
	total := 0
	for _, s := range a.states {
		total += len(s.next)
	}
	return total
}

func (a *Automaton[T]) occurrences(pattern []T) int {
	v := 0
	for _, c := range pattern {
		n, ok := a.states[v].next[c]
		if !ok {
			return 0
		}
		v = n
	}
	return a.states[v].ends
}

func (a *Automaton[T]) common(other []T) (int, int) {
	v, l, best, at := 0, 0, 0, 0
	for i, c := range other {
		for v > 0 {
			if _, ok := a.states[v].next[c]; ok {
				break
			}
			v = a.states[v].link
			l = a.states[v].len
		}
		if n, ok := a.states[v].next[c]; ok {
			v = n
			l++
		}
		if l > best {
			best = l
			at = i
		}
	}
	return best, at
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

func text(rng *Rng, n int, letters string) []rune {
	cs := []rune(letters)
	out := []rune{}
	for len(out) < n {
		if len(out) > 100 && rng.next(4) == 0 {
			from := rng.next(len(out) - 50)
			k := rng.next(40) + 10
			for j := 0; j < k; j++ {
				out = append(out, out[from+j])
			}
		} else {
			out = append(out, cs[rng.next(len(cs))])
		}
	}
	return out
}

func main() {
	rng := &Rng{99}
	for _, letters := range []string{"ab", "acgt", "etaoinshrdlu"} {
		t := text(rng, 60000, letters)
		a := build(t)
		u := text(rng, 20000, letters)
		best, at := a.common(u)
		piece := string(u[at+1-best : at+1])
		shown := piece
		if len([]rune(piece)) > 24 {
			shown = string([]rune(piece)[:24]) + "..."
		}
		fmt.Printf("%s: %d states, %d transitions, %d distinct substrings\n", letters, len(a.states), a.transitions(), a.distinct())
		fmt.Printf("  longest common with a second text: %d (%s)\n", best, shown)
		counts := []string{}
		for _, p := range []string{"a", "ab", "ba", "aab", letters + letters} {
			counts = append(counts, fmt.Sprintf("%s=%d", p, a.occurrences([]rune(p))))
		}
		fmt.Printf("  occurrences: %s\n", strings.Join(counts, " "))
	}
	words := []int{}
	for i := 0; i < 80000; i++ {
		var w int
		if rng.next(3) == 0 {
			w = rng.next(2000)
		} else {
			w = rng.next(20)
		}
		words = append(words, w)
	}
	a := build(words)
	tail := append([]int{}, words[40000:]...)
	for i, j := 0, len(tail)-1; i < j; i, j = i+1, j-1 {
		tail[i], tail[j] = tail[j], tail[i]
	}
	best, _ := a.common(tail)
	fmt.Printf("words: %d states, %d distinct phrases, longest repeated-reversed %d, [1, 2] occurs %d\n", len(a.states), a.distinct(), best, a.occurrences([]int{1, 2}))
}
