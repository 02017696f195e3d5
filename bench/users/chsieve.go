package main

import (
	"fmt"
	"sort"
	"strings"
	"sync"
)

func generate(limit int, out chan int, wg *sync.WaitGroup) {
	defer wg.Done()
	for n := 2; n <= limit; n++ {
		out <- n
	}
	close(out)
}

func filter(prime int, in chan int, out chan int, wg *sync.WaitGroup) {
	defer wg.Done()
	for n := range in {
		if n%prime != 0 {
			out <- n
		}
	}
	close(out)
}

func chainPrimes(limit int) []int {
	var primes []int
	var wg sync.WaitGroup
	ch := make(chan int, 32)
	wg.Add(1)
	go generate(limit, ch, &wg)
	for {
		p, ok := <-ch
		if !ok {
			break
		}
		primes = append(primes, p)
		next := make(chan int, 32)
		wg.Add(1)
		go filter(p, ch, next, &wg)
		ch = next
	}
	wg.Wait()
	return primes
}

func sieveSeq(limit int) []int {
	pending := map[int][]int{}
	var out []int
	for n := 2; ; n++ {
		if steps, ok := pending[n]; ok {
			for _, s := range steps {
				m := n + s
				for {
					if _, ok := pending[m]; !ok {
						break
					}
					m += s
				}
				pending[m] = []int{s}
			}
			delete(pending, n)
		} else {
			if n > limit {
				return out
			}
			out = append(out, n)
			pending[n*n] = []int{n}
		}
	}
}

func main() {
	limit := 60000
	primes := chainPrimes(limit)
	fromSeq := sieveSeq(limit)
	same := len(primes) == len(fromSeq)
	for i := range primes {
		if same && primes[i] != fromSeq[i] {
			same = false
		}
	}
	fmt.Printf("%d primes up to %d, generator agrees: %v\n", len(primes), limit, same)
	sum := 0
	for _, p := range primes {
		sum += p
	}
	last := make([]string, 0, 5)
	for _, p := range primes[len(primes)-5:] {
		last = append(last, fmt.Sprint(p))
	}
	fmt.Printf("sum %d, last five [%s]\n", sum, strings.Join(last, ", "))
	twins := 0
	gaps := map[int]int{}
	wa, wb := 0, 0
	for i := 1; i < len(primes); i++ {
		gap := primes[i] - primes[i-1]
		if gap == 2 {
			twins++
		}
		gaps[gap]++
		if gap > wb-wa {
			wa, wb = primes[i-1], primes[i]
		}
	}
	fmt.Printf("twin pairs %d, widest gap %d after %d\n", twins, wb-wa, wa)
	var keys []int
	for g := range gaps {
		keys = append(keys, g)
	}
	sort.Ints(keys)
	for _, g := range keys {
		if g <= 12 {
			fmt.Printf("gap %d: %d\n", g, gaps[g])
		}
	}
}
