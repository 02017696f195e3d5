package main

import (
	"fmt"
	"sort"
	"sync"
)

type request struct{ client, at, cost int }

type verdict struct {
	admitted bool
	client   int
	at       int
	byClient bool
}

type bucket struct{ tokens, cap, rate, last int }

func (b *bucket) take(now, cost int) bool {
	gained := (now - b.last) * b.rate / 1000
	if gained > 0 {
		b.tokens += gained
		if b.tokens > b.cap {
			b.tokens = b.cap
		}
		b.last = now
	}
	if b.tokens >= cost {
		b.tokens -= cost
		return true
	}
	return false
}

type tally struct {
	mu   sync.Mutex
	sent []int
	cost int
}

func client(id int, out chan request, count int, t *tally, wg *sync.WaitGroup) {
	defer wg.Done()
	x := id*2654435761%2147483648 + 1
	now, cost := 0, 0
	for i := 0; i < count; i++ {
		x = (x*1103515245 + 12345) % 2147483648
		var gap int
		if (x>>8)%16 == 0 {
			gap = 20000 + (x>>12)%30000
		} else {
			gap = (x >> 12) % (200 + id*150)
		}
		now += gap
		c := 1 + (x>>4)%3
		cost += c
		out <- request{id, now, c}
	}
	close(out)
	t.mu.Lock()
	t.sent[id] += count
	t.cost += cost
	t.mu.Unlock()
}

func limiter(inputs []chan request, verdicts chan verdict) {
	n := len(inputs)
	heads := make([]request, n)
	ok := make([]bool, n)
	for i := range inputs {
		heads[i], ok[i] = <-inputs[i]
	}
	buckets := make([]bucket, n)
	for i := range buckets {
		buckets[i] = bucket{20, 20, 1 + i, 0}
	}
	shared := bucket{40, 40, 5, 0}
	for {
		best, when := -1, 0
		for i := 0; i < n; i++ {
			if ok[i] && (best < 0 || heads[i].at < when) {
				best, when = i, heads[i].at
			}
		}
		if best < 0 {
			break
		}
		r := heads[best]
		heads[best], ok[best] = <-inputs[best]
		var v verdict
		if !buckets[r.client].take(r.at, r.cost) {
			v = verdict{client: r.client, byClient: true}
		} else if !shared.take(r.at, r.cost) {
			buckets[r.client].tokens += r.cost
			v = verdict{client: r.client}
		} else {
			v = verdict{admitted: true, client: r.client, at: r.at}
		}
		verdicts <- v
	}
	close(verdicts)
}

type record struct {
	admitted, own, global, gaps []int
}

func recorder(verdicts chan verdict, n int, out chan record) {
	rec := record{make([]int, n), make([]int, n), make([]int, n), nil}
	last := 0
	for v := range verdicts {
		if v.admitted {
			rec.admitted[v.client]++
			rec.gaps = append(rec.gaps, v.at-last)
			last = v.at
		} else if v.byClient {
			rec.own[v.client]++
		} else {
			rec.global[v.client]++
		}
	}
	out <- rec
}

func main() {
	n, per := 8, 150000
	t := &tally{sent: make([]int, n)}
	inputs := make([]chan request, n)
	for i := range inputs {
		inputs[i] = make(chan request, 256)
	}
	verdicts := make(chan verdict, 256)
	recs := make(chan record, 1)
	go recorder(verdicts, n, recs)
	limDone := make(chan bool)
	go func() { limiter(inputs, verdicts); limDone <- true }()
	var wg sync.WaitGroup
	for i := 0; i < n; i++ {
		wg.Add(1)
		go client(i, inputs[i], per, t, &wg)
	}
	wg.Wait()
	<-limDone
	r := <-recs
	sum := 0
	for _, s := range t.sent {
		sum += s
	}
	fmt.Printf("sent %d requests costing %d tokens\n", sum, t.cost)
	for c := 0; c < n; c++ {
		total := r.admitted[c] + r.own[c] + r.global[c]
		pct := 100.0 * float64(r.admitted[c]) / float64(total)
		fmt.Printf("client %d: admitted %6d (%.1f%%), over its own rate %6d, over the shared rate %6d\n", c, r.admitted[c], pct, r.own[c], r.global[c])
	}
	gaps := r.gaps
	sort.Ints(gaps)
	q := func(p int) int { return gaps[(len(gaps)-1)*p/100] }
	fmt.Printf("gaps between admissions (us): p50 %d, p90 %d, p99 %d, max %d\n", q(50), q(90), q(99), gaps[len(gaps)-1])
}
