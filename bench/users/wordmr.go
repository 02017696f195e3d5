package main

import (
	"fmt"
	"sort"
	"strings"
	"sync"
)

type Partial struct {
	chunk int
	words map[string]int
	pairs map[string]int
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func makeVocab(r *Rng, n int) []string {
	syll := []string{"ka", "lo", "mi", "re", "tu", "sa", "ne", "vo", "qui", "dra", "el", "om"}
	var out []string
	seen := map[string]bool{}
	for len(out) < n {
		var b strings.Builder
		k := 1 + r.next(4)
		for i := 0; i < k; i++ {
			b.WriteString(syll[r.next(len(syll))])
		}
		w := b.String()
		if !seen[w] {
			seen[w] = true
			out = append(out, w)
		}
	}
	return out
}

func count(chunk int, text string) Partial {
	words := map[string]int{}
	pairs := map[string]int{}
	prev := ""
	for _, w := range strings.Fields(text) {
		words[w]++
		if prev != "" {
			pairs[prev+" "+w]++
		}
		prev = w
	}
	return Partial{chunk, words, pairs}
}

type kv struct {
	neg int
	w   string
}

func top(m map[string]int, k int) []kv {
	all := make([]kv, 0, len(m))
	for w, c := range m {
		all = append(all, kv{-c, w})
	}
	sort.Slice(all, func(i, j int) bool {
		if all[i].neg != all[j].neg {
			return all[i].neg < all[j].neg
		}
		return all[i].w < all[j].w
	})
	if len(all) > k {
		all = all[:k]
	}
	return all
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func main() {
	r := &Rng{7}
	vocab := makeVocab(r, 3000)
	nchunks, per := 96, 12500
	var chunks []string
	for i := 0; i < nchunks; i++ {
		ws := make([]string, 0, per)
		for j := 0; j < per; j++ {
			a := r.next(len(vocab))
			b := r.next(len(vocab))
			c := r.next(len(vocab))
			ab := min(a, b)
			ws = append(ws, vocab[min(ab, c)*ab/len(vocab)])
		}
		chunks = append(chunks, strings.Join(ws, " "))
	}
	jobs := make(chan int, 16)
	out := make(chan Partial, 16)
	var wg sync.WaitGroup
	for w := 0; w < 8; w++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			for i := range jobs {
				out <- count(i, chunks[i])
			}
		}()
	}
	go func() {
		for i := 0; i < nchunks; i++ {
			jobs <- i
		}
		close(jobs)
	}()
	words := map[string]int{}
	pairs := map[string]int{}
	chunkSum := 0
	for i := 0; i < nchunks; i++ {
		p := <-out
		chunkSum += p.chunk
		for w, c := range p.words {
			words[w] += c
		}
		for w, c := range p.pairs {
			pairs[w] += c
		}
	}
	wg.Wait()
	fmt.Printf("chunks %d, vocabulary %d of %d, bigrams %d\n", chunkSum, len(words), len(vocab), len(pairs))
	total := 0
	for _, c := range words {
		total += c
	}
	fmt.Printf("words %d\n", total)
	for _, t := range top(words, 15) {
		fmt.Printf("%-14s %d\n", t.w, -t.neg)
	}
	for _, t := range top(pairs, 10) {
		fmt.Printf("%-24s %d\n", t.w, -t.neg)
	}
	var once []string
	for w, c := range words {
		if c == 1 {
			once = append(once, w)
		}
	}
	sort.Strings(once)
	longest := append([]string(nil), once...)
	sort.SliceStable(longest, func(i, j int) bool { return len(longest[i]) > len(longest[j]) })
	q := make([]string, 5)
	for i := range q {
		q[i] = "\"" + longest[i] + "\""
	}
	fmt.Printf("%d words occur once; longest [%s]\n", len(once), strings.Join(q, ", "))
}
