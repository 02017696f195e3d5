// A bank of 1000 accounts behind one mutex, updated by 8 tasks of 100k
// transfers each (drawn from each task's own seed), with an audit task
// that sums the balances under the lock as they run; the transfers always
// go through, so the final balances do not depend on the interleaving.
package main

import (
	"fmt"
	"sync"
)

type Bank struct {
	mu       sync.Mutex
	balances []int
	moves    int
}

func worker(b *Bank, id int, wg *sync.WaitGroup, sent *int) {
	defer wg.Done()
	seed := 1000 + id
	total := 0
	for i := 0; i < 100000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		from := seed / 65536 % len(b.balances)
		seed = (seed*1103515245 + 12345) % 2147483648
		to := seed / 65536 % len(b.balances)
		seed = (seed*1103515245 + 12345) % 2147483648
		amount := seed/65536%500 + 1
		b.mu.Lock()
		b.balances[from] -= amount
		b.balances[to] += amount
		b.moves++
		b.mu.Unlock()
		total += amount
	}
	*sent = total
}

func main() {
	b := &Bank{balances: make([]int, 1000)}
	for i := range b.balances {
		b.balances[i] = 10000 + i
	}
	var wg sync.WaitGroup
	sent := make([]int, 8)
	for id := 0; id < 8; id++ {
		wg.Add(1)
		go worker(b, id, &wg, &sent[id])
	}
	audits, bad := 0, 0
	for {
		b.mu.Lock()
		s := 0
		for _, v := range b.balances {
			s += v
		}
		done := b.moves == 800000
		b.mu.Unlock()
		audits++
		if s != 10000*1000+999*1000/2 {
			bad++
		}
		if done {
			break
		}
	}
	wg.Wait()
	for id, s := range sent {
		fmt.Printf("task %d sent %d\n", id, s)
	}
	lo, hi, sum, sq := b.balances[0], b.balances[0], 0, 0
	for _, v := range b.balances {
		if v < lo {
			lo = v
		}
		if v > hi {
			hi = v
		}
		sum += v
		sq = (sq + v*v) % 1000000007
	}
	fmt.Printf("moves %d, total %d, lowest %d, highest %d, squares %d\n", b.moves, sum, lo, hi, sq)
	fmt.Printf("audits that found money missing: %d\n", bad)
	_ = audits
}
