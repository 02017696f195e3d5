package main

import (
	"fmt"
	"sort"
	"strings"
)

type Word struct {
	syms  []string
	count int
}

type Pair struct{ a, b string }

type Rng struct{ state int }

func (r *Rng) next() int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return r.state / 65536
}

var syllables = []string{"th", "e", "an", "ro", "s", "ki", "ng", "a", "or", "qu", "il", "en", "t", "u", "ma"}

func spell(n int) string {
	var b strings.Builder
	for {
		b.WriteString(syllables[n%len(syllables)])
		n /= len(syllables)
		if n == 0 {
			break
		}
	}
	return b.String()
}

func corpus(seed, n int) []string {
	r := Rng{seed}
	out := make([]string, n)
	for i := range out {
		a := r.next() % 3000
		b := r.next() % 3000
		out[i] = spell(a * b / 3000)
	}
	return out
}

func better(c int, p Pair, bestC int, best Pair) bool {
	if c != bestC {
		return c > bestC
	}
	return p.a < best.a || (p.a == best.a && p.b < best.b)
}

func chars(w string) []string {
	var out []string
	for _, c := range w {
		out = append(out, string(c))
	}
	return out
}

func mergeIn(syms []string, a, b string) []string {
	var out []string
	for i := 0; i < len(syms); {
		if i+1 < len(syms) && syms[i] == a && syms[i+1] == b {
			out = append(out, a+b)
			i += 2
		} else {
			out = append(out, syms[i])
			i++
		}
	}
	return out
}

func train(text []string, merges int) []Pair {
	counts := map[string]int{}
	var order []string
	for _, w := range text {
		if counts[w] == 0 {
			order = append(order, w)
		}
		counts[w]++
	}
	var words []Word
	for _, w := range order {
		words = append(words, Word{chars(w), counts[w]})
	}
	var learned []Pair
	for m := 0; m < merges; m++ {
		pairs := map[Pair]int{}
		for _, w := range words {
			for i := 1; i < len(w.syms); i++ {
				pairs[Pair{w.syms[i-1], w.syms[i]}] += w.count
			}
		}
		best, bestC := Pair{}, 0
		for p, c := range pairs {
			if better(c, p, bestC, best) {
				best, bestC = p, c
			}
		}
		if bestC < 2 {
			break
		}
		learned = append(learned, best)
		for i := range words {
			if len(words[i].syms) > 1 {
				words[i].syms = mergeIn(words[i].syms, best.a, best.b)
			}
		}
	}
	return learned
}

func encodeWord(w string, rank map[Pair]int) []string {
	syms := chars(w)
	for len(syms) > 1 {
		at, lowest := -1, len(rank)
		for i := 1; i < len(syms); i++ {
			if r, ok := rank[Pair{syms[i-1], syms[i]}]; ok && r < lowest {
				lowest, at = r, i
			}
		}
		if at < 0 {
			break
		}
		syms = mergeIn(syms, syms[at-1], syms[at])
	}
	return syms
}

func q(xs []string) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = fmt.Sprintf("%q", x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	text := corpus(7, 150000)
	learned := train(text, 400)
	distinct := map[string]bool{}
	for _, w := range text {
		distinct[w] = true
	}
	fmt.Printf("%d merges from %d words (%d distinct)\n", len(learned), len(text), len(distinct))
	var first, last []string
	for _, p := range learned[:8] {
		first = append(first, p.a+"+"+p.b)
	}
	for _, p := range learned[len(learned)-5:] {
		last = append(last, p.a+"+"+p.b)
	}
	fmt.Printf("first: %s\n", q(first))
	fmt.Printf("last:  %s\n", q(last))
	rank := map[Pair]int{}
	for i, p := range learned {
		rank[p] = i
	}
	other := corpus(11, 100000)
	cache := map[string][]string{}
	var tokens []string
	nchars := 0
	for _, w := range other {
		nchars += len(w)
		if _, ok := cache[w]; !ok {
			cache[w] = encodeWord(w, rank)
		}
		tokens = append(tokens, cache[w]...)
		tokens = append(tokens, " ")
	}
	usage := map[string]int{}
	for _, t := range tokens {
		usage[t]++
	}
	var top []string
	for t := range usage {
		if t != " " {
			top = append(top, t)
		}
	}
	sort.Slice(top, func(i, j int) bool {
		if usage[top[i]] != usage[top[j]] {
			return usage[top[i]] > usage[top[j]]
		}
		return top[i] < top[j]
	})
	n := len(tokens) - len(other)
	fmt.Printf("%d tokens for %d characters: %d characters a hundred tokens\n", n, nchars, nchars*100/n)
	var most []string
	for _, t := range top[:6] {
		most = append(most, fmt.Sprintf("(%q, %d)", t, usage[t]))
	}
	fmt.Printf("most used: [%s]\n", strings.Join(most, ", "))
	vocab := map[string]bool{}
	for _, p := range learned {
		vocab[p.a+p.b] = true
	}
	var longest []string
	for t := range vocab {
		longest = append(longest, t)
	}
	sort.Slice(longest, func(i, j int) bool {
		if len(longest[i]) != len(longest[j]) {
			return len(longest[i]) > len(longest[j])
		}
		return longest[i] < longest[j]
	})
	fmt.Printf("longest tokens: %s\n", q(longest[:5]))
	decoded := strings.Split(strings.TrimRight(strings.Join(tokens, ""), " "), " ")
	same := len(decoded) == len(other)
	for i := 0; same && i < len(other); i++ {
		same = decoded[i] == other[i]
	}
	fmt.Printf("decodes back: %v\n", same)
}
