package main

import (
	"context"
	"fmt"
	"sync"
	"time"
)

func produce(out chan<- int, id, n int, wg *sync.WaitGroup) {
	defer wg.Done()
	for i := 0; i < n; i++ {
		out <- id*1000000 + i
	}
	close(out)
}

func server(requests <-chan int, replies chan<- int, done chan<- bool) {
	for r := range requests {
		if r%10 != 3 {
			replies <- r * r % 1000003
		}
	}
	done <- true
}

func poller(ctx context.Context, jobs <-chan int, done chan<- int, out *int, wg *sync.WaitGroup) {
	defer wg.Done()
	handled := 0
loop:
	for ctx.Err() == nil {
		select {
		case j, ok := <-jobs:
			if !ok {
				break loop
			}
			h := j
			for k := 0; k < 200; k++ {
				h = (h*31 + 7) % 1000003
			}
			done <- h
			handled++
		case <-time.After(2 * time.Millisecond):
		case <-ctx.Done():
		}
	}
	*out = handled
}

func main() {
	n := 150000
	a := make(chan int, 32)
	b := make(chan int, 32)
	c := make(chan int, 32)
	var producers sync.WaitGroup
	producers.Add(3)
	go produce(a, 1, n, &producers)
	go produce(b, 2, n, &producers)
	go produce(c, 3, n, &producers)
	got := []int{0, 0, 0}
	sums := []int{0, 0, 0}
	idle := 0
	open := 3
	for open > 0 {
		select {
		case v, ok := <-a:
			if !ok {
				a = nil
				open--
				continue
			}
			got[0]++
			sums[0] = (sums[0] + v) % 1000000007
		case v, ok := <-b:
			if !ok {
				b = nil
				open--
				continue
			}
			got[1]++
			sums[1] = (sums[1] + v) % 1000000007
		case v, ok := <-c:
			if !ok {
				c = nil
				open--
				continue
			}
			got[2]++
			sums[2] = (sums[2] + v) % 1000000007
		case <-time.After(1000 * time.Millisecond):
			idle++
		}
	}
	producers.Wait()
	fmt.Printf("multiplexed %d + %d + %d, sums %d %d %d\n", got[0], got[1], got[2], sums[0], sums[1], sums[2])

	requests := make(chan int, 1)
	replies := make(chan int, 1)
	srvDone := make(chan bool)
	go server(requests, replies, srvDone)
	answered, timedOut, folded := 0, 0, 0
	for r := 0; r < 400; r++ {
		requests <- r
		if r%10 == 3 {
			select {
			case v := <-replies:
				folded += v
			case <-time.After(3 * time.Millisecond):
				timedOut++
			}
		} else {
			select {
			case v := <-replies:
				answered++
				folded = (folded + v) % 1000000007
			case <-time.After(60000 * time.Millisecond):
				timedOut += 1000
			}
		}
	}
	close(requests)
	<-srvDone
	fmt.Printf("requests answered %d, timed out %d, folded %d\n", answered, timedOut, folded)

	jobs := make(chan int, 64)
	done := make(chan int, 64)
	ctx, cancel := context.WithCancel(context.Background())
	counts := make([]int, 4)
	var pollers sync.WaitGroup
	for k := 0; k < 4; k++ {
		pollers.Add(1)
		go poller(ctx, jobs, done, &counts[k], &pollers)
	}
	m := 100000
	fed, results, mix := 0, 0, 0
	for results < m {
		if fed < m {
			select {
			case jobs <- fed:
				fed++
			case h := <-done:
				results++
				mix = (mix + h) % 1000000007
			}
		} else {
			h := <-done
			results++
			mix = (mix + h) % 1000000007
		}
	}
	cancel()
	pollers.Wait()
	fmt.Printf("pollers handled %d jobs, mix %d, pollers ended %d\n", results, mix, len(counts))
}
