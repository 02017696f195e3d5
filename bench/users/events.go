package main

import "fmt"

type Event struct {
	time, seq, kind, who, till int
}

var seed = 3

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func before(a, b Event) bool {
	return a.time < b.time || (a.time == b.time && a.seq < b.seq)
}

func push(h *[]Event, e Event) {
	*h = append(*h, e)
	a := *h
	i := len(a) - 1
	for i > 0 {
		up := (i - 1) / 2
		if !before(a[i], a[up]) {
			break
		}
		a[up], a[i] = a[i], a[up]
		i = up
	}
}

func pop(h *[]Event) Event {
	a := *h
	top := a[0]
	last := a[len(a)-1]
	a = a[:len(a)-1]
	*h = a
	if len(a) > 0 {
		a[0] = last
		i := 0
		for {
			l := 2*i + 1
			r := l + 1
			m := i
			if l < len(a) && before(a[l], a[m]) {
				m = l
			}
			if r < len(a) && before(a[r], a[m]) {
				m = r
			}
			if m == i {
				break
			}
			a[m], a[i] = a[i], a[m]
			i = m
		}
	}
	return top
}

func main() {
	tills := 5
	customers := 600000
	arrive := []int{}
	need := []int{}
	t := 0
	for c := 0; c < customers; c++ {
		t += rnd() % 20
		arrive = append(arrive, t)
		a := rnd() % 40
		b := rnd() % 40
		need = append(need, 5+a+b)
	}
	heap := []Event{}
	seq := 0
	for c := 0; c < customers; c++ {
		push(&heap, Event{arrive[c], seq, 0, c, -1})
		seq++
	}
	free := make([]bool, tills)
	for k := range free {
		free[k] = true
	}
	busy := make([]int, tills)
	line := []int{}
	head, longest, totalWait, maxWait, served, now := 0, 0, 0, 0, 0, 0
	for len(heap) > 0 {
		e := pop(&heap)
		now = e.time
		till := -1
		if e.kind == 0 {
			line = append(line, e.who)
			if len(line)-head > longest {
				longest = len(line) - head
			}
			for k := 0; k < tills; k++ {
				if free[k] {
					till = k
					break
				}
			}
		} else {
			served++
			free[e.till] = true
			till = e.till
		}
		if till >= 0 && head < len(line) {
			c := line[head]
			head++
			wait := now - arrive[c]
			totalWait += wait
			if wait > maxWait {
				maxWait = wait
			}
			free[till] = false
			busy[till] += need[c]
			push(&heap, Event{now + need[c], seq, 1, c, till})
			seq++
		}
	}
	fmt.Printf("%d served by %d, longest line %d\n", served, now, longest)
	fmt.Printf("mean wait %d, longest wait %d\n", totalWait/served, maxWait)
	for k := 0; k < tills; k++ {
		fmt.Printf("till %d: busy %d per mille\n", k, busy[k]*1000/now)
	}
}
