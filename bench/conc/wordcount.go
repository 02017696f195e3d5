package main

import (
	"fmt"
	"sort"
	"strings"
	"sync"
)

func vocabulary() []string {
	syllables := []string{"an", "be", "co", "di", "el", "fo", "ga", "hi", "is", "jo", "ka", "lu", "mo", "ne", "or", "pu"}
	vocab := make([]string, 0)
	for _, a := range syllables {
		vocab = append(vocab, a)
		for _, b := range syllables {
			vocab = append(vocab, a+b)
			for _, c := range syllables {
				vocab = append(vocab, a+b+c)
			}
		}
	}
	return vocab
}

func makeChunk(vocab []string, id, words int) string {
	seed := id*7919 + 17
	parts := make([]string, 0)
	for i := 0; i < words; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 64 % 4096
		parts = append(parts, vocab[r*r/4096*len(vocab)/4096])
		if i%12 == 11 {
			parts = append(parts, "\n")
		}
	}
	return strings.Join(parts, " ")
}

func count(text string) map[string]int {
	m := make(map[string]int)
	for _, w := range strings.Fields(text) {
		m[w]++
	}
	return m
}

type pair struct {
	w string
	n int
}

func main() {
	chunks := 16
	vocab := vocabulary()
	texts := make([]string, 0)
	for c := 0; c < chunks; c++ {
		texts = append(texts, makeChunk(vocab, c, 360000))
	}
	size := 0
	for _, t := range texts {
		size += len(t)
	}
	parts := make([]map[string]int, chunks)
	var wg sync.WaitGroup
	for i, t := range texts {
		wg.Add(1)
		go func(i int, t string) {
			defer wg.Done()
			parts[i] = count(t)
		}(i, t)
	}
	wg.Wait()
	total := make(map[string]int)
	order := make([]string, 0)
	for _, m := range parts {
		for w, n := range m {
			if _, ok := total[w]; !ok {
				order = append(order, w)
			}
			total[w] += n
		}
	}
	pairs := make([]pair, 0)
	words := 0
	for _, w := range order {
		pairs = append(pairs, pair{w, total[w]})
		words += total[w]
	}
	sort.Slice(pairs, func(i, j int) bool {
		if pairs[i].n != pairs[j].n {
			return pairs[i].n > pairs[j].n
		}
		return pairs[i].w < pairs[j].w
	})
	fmt.Printf("%d bytes, %d words, %d distinct\n", size, words, len(pairs))
	for _, p := range pairs[:10] {
		fmt.Printf("%s %d\n", p.w, p.n)
	}
}
