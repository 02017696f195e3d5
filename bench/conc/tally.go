package main

import (
	"fmt"
	"sort"
	"sync"
)

func word(i int) string {
	x := i * 2654435761 % 4294967296
	x = (x ^ (x / 65536)) * 73244475 % 4294967296
	return fmt.Sprintf("w%d", x%20000*(x/20000%8+1)%20000)
}

func main() {
	var mu, freshMu sync.Mutex
	counts := map[string]int{}
	fresh := 0
	var wg sync.WaitGroup
	per := 200000
	for t := 0; t < 8; t++ {
		wg.Add(1)
		go func(from int) {
			defer wg.Done()
			for i := from; i < from+per; i++ {
				w := word(i)
				mu.Lock()
				if _, ok := counts[w]; !ok {
					freshMu.Lock()
					fresh++
					freshMu.Unlock()
				}
				counts[w]++
				mu.Unlock()
			}
		}(t * per)
	}
	wg.Wait()
	type pair struct {
		w string
		n int
	}
	pairs := make([]pair, 0, len(counts))
	words := 0
	for w, n := range counts {
		pairs = append(pairs, pair{w, n})
		words += n
	}
	sort.Slice(pairs, func(a, b int) bool {
		if pairs[a].n != pairs[b].n {
			return pairs[a].n > pairs[b].n
		}
		return pairs[a].w < pairs[b].w
	})
	fmt.Printf("%d words, %d distinct, %d new\n", words, len(pairs), fresh)
	for _, p := range pairs[:10] {
		fmt.Printf("%s %d\n", p.w, p.n)
	}
}
