package main

import (
	"fmt"
	"sync"
)

func main() {
	jobs := make(chan int, 64)
	results := make(chan int, 64)
	var wg sync.WaitGroup
	counts := make([]int, 8)
	for w := 0; w < 8; w++ {
		wg.Add(1)
		go func(w int) {
			defer wg.Done()
			for j := range jobs {
				counts[w]++
				results <- j * 3 % 1000
			}
		}(w)
	}
	total := 200000
	sum, got := 0, 0
	for i := 0; i < total; i++ {
		jobs <- i
		if i >= 64 {
			sum += <-results
			got++
		}
	}
	for got < total {
		sum += <-results
		got++
	}
	close(jobs)
	wg.Wait()
	handled := 0
	for _, n := range counts {
		handled += n
	}
	fmt.Printf("%d %d\n", sum, handled)
}
