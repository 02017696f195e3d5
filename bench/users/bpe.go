package main

import (
	"fmt"
	"sort"
	"strings"
)

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state >> 4) % n
}

func corpus(rng *Rng, words int) []string {
	syllables := []string{"ka", "to", "ri", "en", "an", "der", "ing", "sh", "qu", "el", "on", "st", "ar", "mi", "ou", "th", "ly", "ze", "ph", "io"}
	stems := make([]string, 1200)
	for i := range stems {
		k := 1 + rng.next(3)
		parts := make([]string, k)
		for j := range parts {
			parts[j] = syllables[rng.next(len(syllables))]
		}
		stems[i] = strings.Join(parts, "")
	}
	endings := []string{"", "", "s", "ed", "ing", "er", "ly", "ness"}
	out := make([]string, 0, words)
	for i := 0; i < words; i++ {
		r := rng.next(1000)
		stem := stems[(r*r)/834]
		out = append(out, stem+endings[rng.next(len(endings))])
	}
	return out
}

type Merge struct {
	left, right string
	count       int
}

type Learner struct {
	words [][]string
	freq  []int
}

func symbols(w string) []string {
	var out []string
	for _, c := range w {
		out = append(out, string(c))
	}
	return append(out, "_")
}

func newLearner(text []string) *Learner {
	counts := map[string]int{}
	var order []string
	for _, w := range text {
		if _, ok := counts[w]; !ok {
			order = append(order, w)
		}
		counts[w]++
	}
	l := &Learner{}
	for _, w := range order {
		l.words = append(l.words, symbols(w))
		l.freq = append(l.freq, counts[w])
	}
	return l
}

type pair struct{ a, b string }

func (l *Learner) best() (Merge, bool) {
	pairs := map[pair]int{}
	var order []pair
	for i, syms := range l.words {
		for j := 1; j < len(syms); j++ {
			k := pair{syms[j-1], syms[j]}
			if _, ok := pairs[k]; !ok {
				order = append(order, k)
			}
			pairs[k] += l.freq[i]
		}
	}
	best := Merge{}
	for _, k := range order {
		n := pairs[k]
		if n > best.count || (n == best.count && (k.a < best.left || (k.a == best.left && k.b < best.right))) {
			best = Merge{k.a, k.b, n}
		}
	}
	return best, best.count != 0
}

func mergePair(syms []string, left, right string) []string {
	var out []string
	for i := 0; i < len(syms); {
		if i+1 < len(syms) && syms[i] == left && syms[i+1] == right {
			out = append(out, left+right)
			i += 2
		} else {
			out = append(out, syms[i])
			i++
		}
	}
	return out
}

func (l *Learner) learn(n int) []Merge {
	var merges []Merge
	for t := 0; t < n; t++ {
		m, ok := l.best()
		if !ok || m.count < 2 {
			break
		}
		for i := range l.words {
			l.words[i] = mergePair(l.words[i], m.left, m.right)
		}
		merges = append(merges, m)
	}
	return merges
}

func encodeWord(word string, ranks map[string]int) []string {
	syms := symbols(word)
	for {
		best, at := -1, -1
		for j := 1; j < len(syms); j++ {
			if r, ok := ranks[syms[j-1]+" "+syms[j]]; ok {
				if best < 0 || r < best {
					best = r
					at = j - 1
				}
			}
		}
		if at < 0 {
			break
		}
		syms = mergePair(syms, syms[at], syms[at+1])
	}
	return syms
}

func main() {
	rng := &Rng{2027}
	train := corpus(rng, 60000)
	learner := newLearner(train)
	fmt.Printf("training words %d, distinct %d\n", len(train), len(learner.words))
	merges := learner.learn(1000)
	fmt.Printf("merges %d\n", len(merges))
	for i, m := range merges {
		if i < 5 || i%100 == 0 {
			fmt.Printf("  %d: '%s' + '%s' (%d)\n", i, m.left, m.right, m.count)
		}
	}
	ranks := map[string]int{}
	for i, m := range merges {
		ranks[m.left+" "+m.right] = i
	}
	held := corpus(rng, 30000)
	cache := map[string][]string{}
	tokens, chars, wrong := 0, 0, 0
	uses := map[string]int{}
	var vocab []string
	for _, w := range held {
		toks, ok := cache[w]
		if !ok {
			toks = encodeWord(w, ranks)
			cache[w] = toks
		}
		tokens += len(toks)
		chars += len([]rune(w)) + 1
		for _, t := range toks {
			if _, ok := uses[t]; !ok {
				vocab = append(vocab, t)
			}
			uses[t]++
		}
		if strings.Join(toks, "") != w+"_" {
			wrong++
		}
	}
	fmt.Printf("held-out words %d: %d symbols as %d tokens, %d symbols per 100 tokens, wrong round trips %d\n", len(held), chars, tokens, chars*100/tokens, wrong)
	longest := append([]string(nil), vocab...)
	sort.SliceStable(longest, func(i, j int) bool {
		a, b := longest[i], longest[j]
		if len(a) != len(b) {
			return len(a) > len(b)
		}
		return a < b
	})
	fmt.Printf("longest tokens: %s\n", strings.Join(longest[:8], " "))
	common := append([]string(nil), vocab...)
	sort.SliceStable(common, func(i, j int) bool {
		a, b := common[i], common[j]
		if uses[a] != uses[b] {
			return uses[a] > uses[b]
		}
		return a < b
	})
	var parts []string
	for _, t := range common[:8] {
		parts = append(parts, fmt.Sprintf("%s=%d", t, uses[t]))
	}
	fmt.Printf("most used: %s\n", strings.Join(parts, " "))
}
