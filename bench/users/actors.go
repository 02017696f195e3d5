package main

import (
	"fmt"
	"sort"
	"sync"
)

type msg struct {
	stop                   bool
	id, hops, sum, trail   int
}

type seen struct{ actor, tokens, finished, largest int }

func actor(id int, inbox, next, done chan msg, limit int, out *seen, wg *sync.WaitGroup) {
	defer wg.Done()
	s := seen{actor: id}
	for m := range inbox {
		if m.stop {
			break
		}
		s.tokens++
		if m.hops+1 >= limit {
			s.finished++
			done <- msg{id: m.id, hops: m.hops + 1, sum: m.sum + id*m.hops, trail: (m.trail*31 + id) % 1000000007}
			continue
		}
		sum := m.sum + id*m.hops
		if sum > s.largest {
			s.largest = sum
		}
		next <- msg{id: m.id, hops: m.hops + 1, sum: sum, trail: (m.trail*31 + id) % 1000000007}
	}
	*out = s
}

func main() {
	n, ntokens, limit := 16, 64, 20000
	boxes := make([]chan msg, n)
	for i := range boxes {
		boxes[i] = make(chan msg, 8)
	}
	done := make(chan msg, ntokens)
	results := make([]seen, n)
	var wg sync.WaitGroup
	for i := 0; i < n; i++ {
		wg.Add(1)
		go actor(i, boxes[i], boxes[(i+1)%n], done, limit, &results[i], &wg)
	}
	for t := 0; t < ntokens; t++ {
		boxes[t%n] <- msg{id: t, trail: t}
	}
	back := map[int][2]int{}
	for i := 0; i < ntokens; i++ {
		m := <-done
		back[m.id] = [2]int{m.sum, m.trail}
	}
	for _, b := range boxes {
		b <- msg{stop: true}
	}
	wg.Wait()
	for _, s := range results {
		fmt.Printf("actor %2d: %d tokens, %d finished, largest sum %d\n", s.actor, s.tokens, s.finished, s.largest)
	}
	keys := []int{}
	for k := range back {
		keys = append(keys, k)
	}
	sort.Ints(keys)
	all := 0
	for _, t := range keys {
		sum, trail := back[t][0], back[t][1]
		all = (all*7 + sum + trail) % 1000000007
		if t%8 == 0 {
			fmt.Printf("token %2d: sum %d, trail %d\n", t, sum, trail)
		}
	}
	fmt.Printf("tokens back %d, digest %d\n", len(back), all)
}
