package main

import (
	"fmt"
	"sort"
)

type Event struct {
	time, seq, client, cost, born, tries int
}

type Bucket struct {
	tokens, cap, rate, last int
}

func (b *Bucket) refill(now int) {
	if now > b.last {
		b.tokens += (now - b.last) * b.rate
		if b.tokens > b.cap {
			b.tokens = b.cap
		}
		b.last = now
	}
}

func (b *Bucket) waitFor(need int) int {
	if b.tokens >= need {
		return 0
	}
	return (need - b.tokens + b.rate - 1) / b.rate
}

func before(a, b Event) bool {
	return a.time < b.time || (a.time == b.time && a.seq < b.seq)
}

func push(h *[]Event, e Event) {
	*h = append(*h, e)
	s := *h
	i := len(s) - 1
	for i > 0 {
		up := (i - 1) / 2
		if !before(s[i], s[up]) {
			break
		}
		s[up], s[i] = s[i], s[up]
		i = up
	}
}

func pop(h *[]Event) Event {
	s := *h
	top := s[0]
	last := s[len(s)-1]
	s = s[:len(s)-1]
	*h = s
	if len(s) > 0 {
		s[0] = last
		i := 0
		for {
			l := 2*i + 1
			r := l + 1
			m := i
			if l < len(s) && before(s[l], s[m]) {
				m = l
			}
			if r < len(s) && before(s[r], s[m]) {
				m = r
			}
			if m == i {
				break
			}
			s[m], s[i] = s[i], s[m]
			i = m
		}
	}
	return top
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 16) % n
}

func percentile(sorted []int, p int) int {
	if len(sorted) == 0 {
		return 0
	}
	return sorted[(len(sorted)-1)*p/100]
}

func main() {
	clients := 300
	horizon := 600000
	tiers := []string{"free", "pro", "enterprise"}
	rng := &Rng{77}
	buckets := []Bucket{}
	tierOf := []int{}
	gap := []int{}
	for c := 0; c < clients; c++ {
		t := 0
		if c%10 == 0 {
			t = 2
		} else if c%3 == 0 {
			t = 1
		}
		tierOf = append(tierOf, t)
		rate := []int{2, 8, 40}[t]
		buckets = append(buckets, Bucket{rate * 2000, rate * 2000, rate, 0})
		if c%7 == 0 {
			gap = append(gap, 40)
		} else {
			gap = append(gap, 150+rng.next(400))
		}
	}
	shared := Bucket{2000000, 2000000, 500, 0}
	heap := []Event{}
	seq := 0
	for c := 0; c < clients; c++ {
		push(&heap, Event{rng.next(gap[c]), seq, c, 1000, 0, 0})
		seq++
	}
	accepted := []int{0, 0, 0}
	waited := []int{0, 0, 0}
	dropped := []int{0, 0, 0}
	lat := [][]int{{}, {}, {}}
	lost := make([]int, clients)
	sharedRefusals := 0
	events := 0
	for len(heap) > 0 {
		e := pop(&heap)
		events++
		now := e.time
		c := e.client
		t := tierOf[c]
		if e.tries == 0 {
			var step int
			if rng.next(20) == 0 {
				step = gap[c] * 10
			} else {
				step = 1 + rng.next(2*gap[c])
			}
			if now+step < horizon {
				cost := 1000
				if rng.next(8) == 0 {
					cost = 5000
				}
				push(&heap, Event{now + step, seq, c, cost, now + step, 0})
				seq++
			}
		}
		b := &buckets[c]
		b.refill(now)
		shared.refill(now)
		if b.tokens >= e.cost && shared.tokens >= e.cost {
			b.tokens -= e.cost
			shared.tokens -= e.cost
			accepted[t]++
			lat[t] = append(lat[t], now-e.born)
		} else if e.tries < 3 {
			if b.tokens >= e.cost {
				sharedRefusals++
			}
			w := b.waitFor(e.cost)
			s := shared.waitFor(e.cost)
			if s > w {
				w = s
			}
			delay := 1 + w + rng.next(5)
			push(&heap, Event{now + delay, seq, c, e.cost, e.born, e.tries + 1})
			seq++
			waited[t]++
		} else {
			dropped[t]++
			lost[c]++
		}
	}
	fmt.Printf("%d events, %d scheduled, shared bucket refused %d\n", events, seq, sharedRefusals)
	for t := 0; t < 3; t++ {
		l := lat[t]
		sort.Ints(l)
		fmt.Printf("%10s: accepted %d, waited %d, dropped %d, latency p50 %d p90 %d p99 %d max %d\n", tiers[t], accepted[t], waited[t], dropped[t],
			percentile(l, 50), percentile(l, 90), percentile(l, 99), percentile(l, 100))
	}
	order := make([]int, clients)
	for c := range order {
		order[c] = c
	}
	sort.SliceStable(order, func(i, j int) bool {
		if lost[order[i]] != lost[order[j]] {
			return lost[order[i]] > lost[order[j]]
		}
		return order[i] < order[j]
	})
	for _, c := range order[:5] {
		fmt.Printf("client %d (%s) lost %d\n", c, tiers[tierOf[c]], lost[c])
	}
}
