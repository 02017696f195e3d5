package main

import (
	"fmt"
	"strconv"
	"strings"
	"sync"
)

type Pair struct{ key, value int }
type Step struct{ key, steps int }

func source(out chan<- string, n int) {
	seed := 42
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		out <- fmt.Sprintf("k%d=%d", i%1000, seed%1000000+1)
	}
	close(out)
}

func parse(lines <-chan string, out chan<- Pair, wg *sync.WaitGroup) {
	defer wg.Done()
	for line := range lines {
		parts := strings.Split(line, "=")
		key, err := strconv.Atoi(parts[0][1:])
		if err != nil {
			key = -1
		}
		value, err := strconv.Atoi(parts[1])
		if err != nil {
			value = -1
		}
		out <- Pair{key, value}
	}
}

func collatz(pairs <-chan Pair, out chan<- Step, wg *sync.WaitGroup) {
	defer wg.Done()
	for p := range pairs {
		v := p.value
		steps := 0
		for v != 1 {
			if v%2 == 0 {
				v = v / 2
			} else {
				v = 3*v + 1
			}
			steps++
		}
		out <- Step{p.key, steps}
	}
}

func sink(steps <-chan Step, done chan<- []int) {
	perKey := make([]int, 1000)
	for s := range steps {
		perKey[s.key] += s.steps
	}
	done <- perKey
}

func main() {
	n := 300000
	lines := make(chan string, 16)
	pairs := make(chan Pair, 16)
	steps := make(chan Step, 16)
	go source(lines, n)
	var parsers, workers sync.WaitGroup
	for k := 0; k < 4; k++ {
		parsers.Add(1)
		go parse(lines, pairs, &parsers)
	}
	for k := 0; k < 4; k++ {
		workers.Add(1)
		go collatz(pairs, steps, &workers)
	}
	done := make(chan []int)
	go sink(steps, done)
	parsers.Wait()
	close(pairs)
	workers.Wait()
	close(steps)
	perKey := <-done
	all, best := 0, 0
	for k, s := range perKey {
		all += s
		if s > perKey[best] {
			best = k
		}
	}
	fmt.Printf("%d values, %d steps\n", n, all)
	fmt.Printf("busiest key k%d with %d steps, k0 %d, k999 %d\n", best, perKey[best], perKey[0], perKey[999])
}
