package main

import (
	"fmt"
	"sync"
)

func echo(inbox chan int, out chan int, n *int, wg *sync.WaitGroup) {
	defer wg.Done()
	for m := range inbox {
		if m < 0 {
			break
		}
		*n++
		out <- m*2 + 1
	}
}

func trial(k int, rounds int) int {
	inboxes := make([]chan int, k)
	for i := range inboxes {
		inboxes[i] = make(chan int, 4)
	}
	out := make(chan int, 4)
	counts := make([]int, k)
	var wg sync.WaitGroup
	for i := 0; i < k; i++ {
		wg.Add(1)
		go echo(inboxes[i], out, &counts[i], &wg)
	}
	sum := 0
	for i := 0; i < rounds; i++ {
		inboxes[i%k] <- i
		sum += <-out
	}
	for _, c := range inboxes {
		c <- -1
	}
	wg.Wait()
	for _, n := range counts {
		sum += n
	}
	return sum
}

func main() {
	sum := 0
	for t := 0; t < 1200; t++ {
		sum += trial(8, 200)
	}
	fmt.Println(sum)
}
