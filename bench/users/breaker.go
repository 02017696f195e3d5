package main

import (
	"fmt"
	"sort"
	"sync"
	"sync/atomic"
)

type Reply struct {
	ok      bool
	latency int
}

type Request struct {
	client, seq, attempt, at int
	reply                    chan Reply
}

func mix(a, b, c, d int) int {
	h := (a*7919 + b*104729 + c*1299709 + d) % 2147483647
	for i := 0; i < 3; i++ {
		h = (h * 48271) % 2147483647
	}
	return h
}

func answer(r Request) Reply {
	h := mix(r.client, r.seq, r.attempt, r.at/1000)
	phase := r.at % 60000
	failPct := 3
	if phase >= 20000 && phase < 27000 {
		failPct = 85
	}
	slow := phase >= 40000 && phase < 46000
	ok := h%100 >= failPct
	latency := 5 + h/100%40
	if slow && h/10000%3 != 0 {
		latency = 300 + h/1000%400
	}
	return Reply{ok, latency}
}

func server(requests chan Request, served *atomic.Int64, wg *sync.WaitGroup) {
	defer wg.Done()
	for r := range requests {
		r.reply <- answer(r)
		served.Add(1)
	}
}

type Backoff interface {
	delay(attempt, jitter int) int
}

type Exponential struct{ start int }

func (e Exponential) delay(attempt, jitter int) int {
	d := e.start * (1 << attempt)
	if d > 2000 {
		d = 2000
	}
	return d + jitter%(e.start/2+1)
}

type Fixed struct{ every int }

func (f Fixed) delay(attempt, jitter int) int { return f.every + jitter%50 }

const (
	closed = iota
	open
	halfOpen
)

type Breaker struct {
	state, failures, until int
	threshold, cooldown    int
	opened                 int
}

func (b *Breaker) allow(now int) bool {
	if b.state == open {
		if now < b.until {
			return false
		}
		b.state = halfOpen
	}
	return true
}

func (b *Breaker) record(ok bool, now int) {
	if ok {
		b.state, b.failures = closed, 0
		return
	}
	if b.state == closed && b.failures+1 < b.threshold {
		b.failures++
		return
	}
	b.opened++
	b.state, b.until = open, now+b.cooldown
}

type Tally struct {
	client, ok, failed, rejected, timeouts, attempts, opened int
	durations                                                []int
}

const timeout = 250
const attempts = 4

func client(id, calls int, policy Backoff, requests chan Request) Tally {
	reply := make(chan Reply, 1)
	br := Breaker{state: closed, threshold: 5, cooldown: 3000}
	t := Tally{client: id}
	now := id * 37
	jitter := id + 1
	for seq := 0; seq < calls; seq++ {
		start := now
		done := false
		for attempt := 0; attempt < attempts; attempt++ {
			if !br.allow(now) {
				t.rejected++
				done = true
				break
			}
			t.attempts++
			requests <- Request{id, seq, attempt, now, reply}
			r := <-reply
			timedOut := r.latency > timeout
			if timedOut {
				now += timeout
				t.timeouts++
			} else {
				now += r.latency
			}
			good := r.ok && !timedOut
			br.record(good, now)
			if good {
				t.ok++
				done = true
				break
			}
			if attempt+1 < attempts {
				jitter = (jitter*1103515245 + 12345) % 2147483648
				now += policy.delay(attempt, jitter>>8)
			}
		}
		if !done {
			t.failed++
		}
		t.durations = append(t.durations, now-start)
		now += 40 + (seq*31+id*17)%160
	}
	t.opened = br.opened
	return t
}

func pct(sorted []int, p int) int { return sorted[(len(sorted)-1)*p/100] }

func main() {
	clients, calls := 16, 20000
	requests := make(chan Request, 64)
	var served atomic.Int64
	var swg sync.WaitGroup
	for i := 0; i < 4; i++ {
		swg.Add(1)
		go server(requests, &served, &swg)
	}
	tallies := make([]Tally, clients)
	var wg sync.WaitGroup
	for id := 0; id < clients; id++ {
		wg.Add(1)
		go func(id int) {
			defer wg.Done()
			var p Backoff = Exponential{50 + id*5}
			if id%4 == 3 {
				p = Fixed{400}
			}
			tallies[id] = client(id, calls, p, requests)
		}(id)
	}
	wg.Wait()
	close(requests)
	swg.Wait()
	var all []int
	total := 0
	for _, t := range tallies {
		d := append([]int{}, t.durations...)
		sort.Ints(d)
		all = append(all, d...)
		total += t.attempts
		fmt.Printf("client %2d: ok %4d, failed %3d, rejected %3d, timeouts %3d, attempts %4d, opened %2d, p50 %3d p99 %4d ms\n", t.client, t.ok, t.failed, t.rejected, t.timeouts, t.attempts, t.opened, pct(d, 50), pct(d, 99))
	}
	fmt.Printf("served %d of %d attempts\n", served.Load(), total)
	sort.Ints(all)
	fmt.Printf("all calls: p50 %d p90 %d p99 %d max %d ms\n", pct(all, 50), pct(all, 90), pct(all, 99), all[len(all)-1])
}
