package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type Rng struct{ state int64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int(((r.state >> 33) & 0x7fffffff) % int64(n))
}

type Matcher interface {
	within(word string) bool
	name() string
}

func allOf(m Matcher, words []string) []string {
	out := []string{}
	for _, w := range words {
		if m.within(w) {
			out = append(out, w)
		}
	}
	return out
}

const DEAD = -1
const UNKNOWN = -2

type Lev struct {
	pattern []int
	d       int
	states  [][]int
	ids     map[string]int
	next    []int
	made    int
}

func lev(pattern string, d int) *Lev {
	p := []int{}
	for _, c := range pattern {
		p = append(p, int(c)-97)
	}
	a := &Lev{pattern: p, d: d, ids: map[string]int{}}
	start := make([]int, len(p)+1)
	for i := range start {
		start[i] = d + 1
	}
	start[0] = 0
	a.intern(a.close(start))
	return a
}

func (a *Lev) close(row []int) []int {
	for i := 0; i < len(a.pattern); i++ {
		if row[i]+1 < row[i+1] {
			row[i+1] = row[i] + 1
		}
	}
	return row
}

func (a *Lev) intern(row []int) int {
	all := true
	for _, e := range row {
		if e <= a.d {
			all = false
		}
	}
	if all {
		return DEAD
	}
	parts := make([]string, len(row))
	for i, e := range row {
		parts[i] = strconv.Itoa(e)
	}
	key := strings.Join(parts, ",")
	if id, ok := a.ids[key]; ok {
		return id
	}
	id := len(a.states)
	a.ids[key] = id
	a.states = append(a.states, row)
	for i := 0; i < 26; i++ {
		a.next = append(a.next, UNKNOWN)
	}
	a.made++
	return id
}

func (a *Lev) step(s, c int) int {
	got := a.next[s*26+c]
	if got != UNKNOWN {
		return got
	}
	row := a.states[s]
	m := len(a.pattern)
	out := make([]int, m+1)
	for i := range out {
		out[i] = a.d + 1
	}
	for i := 0; i <= m; i++ {
		e := row[i]
		if e > a.d {
			continue
		}
		if e+1 < out[i] {
			out[i] = e + 1
		}
		if i < m {
			cost := 1
			if a.pattern[i] == c {
				cost = 0
			}
			if e+cost < out[i+1] {
				out[i+1] = e + cost
			}
		}
	}
	t := a.intern(a.close(out))
	a.next[s*26+c] = t
	return t
}

func (a *Lev) accepts(s int) bool {
	return s != DEAD && a.states[s][len(a.pattern)] <= a.d
}

func (a *Lev) within(word string) bool {
	s := 0
	for _, ch := range word {
		s = a.step(s, int(ch)-97)
		if s == DEAD {
			return false
		}
	}
	return a.accepts(s)
}
func (a *Lev) name() string { return "automaton" }

type Plain struct {
	pattern string
	d       int
}

func min3(a, b, c int) int {
	m := a
	if b < m {
		m = b
	}
	if c < m {
		m = c
	}
	return m
}

func distance(a, b []rune) int {
	prev := make([]int, len(b)+1)
	for j := range prev {
		prev[j] = j
	}
	for i := 1; i <= len(a); i++ {
		cur := []int{i}
		for j := 1; j <= len(b); j++ {
			sub := prev[j-1]
			if a[i-1] != b[j-1] {
				sub++
			}
			cur = append(cur, min3(sub, prev[j]+1, cur[j-1]+1))
		}
		prev = cur
	}
	return prev[len(b)]
}

func (p *Plain) within(word string) bool {
	return distance([]rune(p.pattern), []rune(word)) <= p.d
}
func (p *Plain) name() string { return "plain" }

type Trie struct {
	kids []int
	word []string
	has  []bool
}

func (t *Trie) add(w string) {
	n := 0
	for _, ch := range w {
		k := n*26 + int(ch) - 97
		if t.kids[k] == 0 {
			t.kids[k] = len(t.word)
			t.word = append(t.word, "")
			t.has = append(t.has, false)
			for i := 0; i < 26; i++ {
				t.kids = append(t.kids, 0)
			}
		}
		n = t.kids[k]
	}
	t.word[n] = w
	t.has[n] = true
}

func (t *Trie) search(a *Lev) []string {
	found := []string{}
	stack := [][2]int{{0, 0}}
	for len(stack) > 0 {
		top := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		n, s := top[0], top[1]
		if t.has[n] && a.accepts(s) {
			found = append(found, t.word[n])
		}
		for c := 0; c < 26; c++ {
			k := t.kids[n*26+c]
			if k == 0 {
				continue
			}
			tt := a.step(s, c)
			if tt != DEAD {
				stack = append(stack, [2]int{k, tt})
			}
		}
	}
	sort.Strings(found)
	return found
}

func mutate(r *Rng, w string) string {
	cs := []rune(w)
	i := r.below(len(cs))
	letter := string(rune(97 + r.below(26)))
	switch r.below(4) {
	case 0:
		return string(cs[:i]) + string(cs[i+1:])
	case 1:
		return string(cs[:i]) + letter + string(cs[i:])
	case 2:
		return string(cs[:i]) + letter + string(cs[i+1:])
	default:
		if i+1 < len(cs) {
			return string(cs[:i]) + string(cs[i+1]) + string(cs[i]) + string(cs[i+2:])
		}
		return w
	}
}

func eq(a, b []string) bool {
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

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	syllables := []string{"ka", "lo", "mi", "ren", "sa", "tor", "vu", "el", "an", "dri", "qu", "est", "om", "pha", "ix", "ne", "bo", "gra", "ul", "zy"}
	r := &Rng{state: 7}
	seen := map[string]bool{}
	words := []string{}
	for len(words) < 40000 {
		n := 2 + r.below(3)
		var sb strings.Builder
		for i := 0; i < n; i++ {
			sb.WriteString(syllables[r.below(len(syllables))])
		}
		w := sb.String()
		if !seen[w] {
			seen[w] = true
			words = append(words, w)
		}
	}
	t := &Trie{kids: make([]int, 26), word: []string{""}, has: []bool{false}}
	for _, w := range words {
		t.add(w)
	}
	fmt.Fprintf(out, "dictionary %d words, trie %d nodes\n", len(words), len(t.word))
	total, states, sum, checked, shown := 0, 0, 0, 0, 0
	for q := 0; q < 600; q++ {
		base := words[r.below(len(words))]
		var pattern string
		if q%3 == 0 {
			pattern = mutate(r, mutate(r, base))
		} else {
			pattern = mutate(r, base)
		}
		d := 2
		if q%2 == 0 {
			d = 1
		}
		a := lev(pattern, d)
		found := t.search(a)
		total += len(found)
		states += a.made
		for _, w := range found {
			sum = (sum*31 + len([]rune(w)) + int([]rune(w)[0])) % 1000000007
		}
		if q < 12 {
			plain := &Plain{pattern, d}
			want := allOf(plain, words)
			sort.Strings(want)
			again := allOf(a, found)
			if !eq(want, found) || !eq(again, found) {
				fmt.Fprintf(out, "query %s d=%d: %s %d vs %s %d\n", pattern, d, a.name(), len(found), plain.name(), len(want))
			} else {
				checked++
			}
		}
		if shown < 6 && len(found) > 1 && len(found) < 6 {
			fmt.Fprintf(out, "%s ~%d: %s\n", pattern, d, strings.Join(found, " "))
			shown++
		}
	}
	fmt.Fprintf(out, "600 queries: %d matches, %d automaton states, checksum %d, %d checked against plain distance\n", total, states, sum, checked)
}
