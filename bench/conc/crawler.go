package main

import (
	"fmt"
	"strings"
	"sync"
	"sync/atomic"
)

func links(page, pages int) []int {
	seed := page * 2654435761 % 4294967296
	out := make([]int, 0)
	for k := 0; k < 5; k++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		if k < 2 {
			out = append(out, (page*2+k+1)%pages)
		} else {
			out = append(out, seed%pages)
		}
	}
	return out
}

func fetch(page int) int {
	body := fmt.Sprintf("<html><title>page %d</title><body>%s</body></html>", page, strings.Repeat("lorem ipsum dolor ", page%7+1))
	h := 2166136261
	for i := 0; i < len(body); i++ {
		h = ((h ^ int(body[i])) * 16777619) % 4294967296
	}
	return h
}

type result struct{ fetched, digest int }

func main() {
	pages := 200000
	frontier := make(chan int, pages)
	var mu sync.Mutex
	seen := map[int]bool{0: true}
	var pending int64 = 1
	frontier <- 0
	results := make([]result, 8)
	var wg sync.WaitGroup
	for w := 0; w < 8; w++ {
		wg.Add(1)
		go func(w int) {
			defer wg.Done()
			fetched, digest := 0, 0
			for page := range frontier {
				digest = (digest + fetch(page)) % 1000000007
				fetched++
				fresh := make([]int, 0)
				mu.Lock()
				for _, l := range links(page, pages) {
					if !seen[l] {
						seen[l] = true
						fresh = append(fresh, l)
					}
				}
				mu.Unlock()
				atomic.AddInt64(&pending, int64(len(fresh)))
				for _, l := range fresh {
					frontier <- l
				}
				if atomic.AddInt64(&pending, -1) == 0 {
					close(frontier)
				}
			}
			results[w] = result{fetched, digest}
		}(w)
	}
	wg.Wait()
	fetched, digest := 0, 0
	for _, r := range results {
		fetched += r.fetched
		digest = (digest + r.digest) % 1000000007
	}
	mu.Lock()
	n := len(seen)
	mu.Unlock()
	fmt.Printf("crawled %d pages of %d, seen %d, digest %d\n", fetched, pages, n, digest)
}
