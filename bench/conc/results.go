package main

import (
	"fmt"
	"strconv"
	"strings"
	"sync"
)

func result(i int) string {
	h := 2166136261
	line := fmt.Sprintf("item %d: %d/%d", i, i*7%1000, i%97)
	for k := 0; k < len(line); k++ {
		h = ((h ^ int(line[k])) * 16777619) % 4294967296
	}
	return fmt.Sprintf("%s #%d", line, h)
}

func main() {
	var mu sync.Mutex
	out := []string{}
	var wg sync.WaitGroup
	per := 100000
	for t := 0; t < 8; t++ {
		wg.Add(1)
		go func(from int) {
			defer wg.Done()
			for i := from; i < from+per; i++ {
				r := result(i)
				mu.Lock()
				out = append(out, r)
				mu.Unlock()
			}
		}(t * per)
	}
	wg.Wait()
	bytes, sum := 0, 0
	for _, l := range out {
		bytes += len(l)
		n, _ := strconv.Atoi(strings.Split(l, "#")[1])
		sum = (sum + n) % 1000000007
	}
	fmt.Printf("%d results, %d bytes, hash sum %d\n", len(out), bytes, sum)
}
