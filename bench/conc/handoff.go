package main

import (
	"fmt"
	"sync"
	"sync/atomic"
)

func produce(out chan<- int, running *int64, id int, wg *sync.WaitGroup) {
	defer wg.Done()
	n := 20000 + id*2500
	seed := id + 1
	for k := 0; k < n; k++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		out <- id*1000000000 + seed%1000000
	}
	if atomic.AddInt64(running, -1) == 0 {
		close(out)
	}
}

type part struct{ count, sum, best int }

func consume(items <-chan int, res *part, wg *sync.WaitGroup) {
	defer wg.Done()
	count, sum, best := 0, 0, 0
	for v := range items {
		count++
		sum = (sum + v%1000000) % 1000000007
		if v%1000000 > best {
			best = v % 1000000
		}
	}
	*res = part{count, sum, best}
}

func main() {
	producers := 16
	items := make(chan int, 8)
	running := int64(producers)
	var ps, cs sync.WaitGroup
	for id := 0; id < producers; id++ {
		ps.Add(1)
		go produce(items, &running, id, &ps)
	}
	parts := make([]part, 4)
	for k := 0; k < 4; k++ {
		cs.Add(1)
		go consume(items, &parts[k], &cs)
	}
	ps.Wait()
	cs.Wait()
	count, sum, best := 0, 0, 0
	for _, p := range parts {
		count += p.count
		sum = (sum + p.sum) % 1000000007
		if p.best > best {
			best = p.best
		}
	}
	fmt.Printf("%d producers, %d items, sum %d, largest %d\n", producers, count, sum, best)
}
