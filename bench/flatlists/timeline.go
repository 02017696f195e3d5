package main

import "fmt"

type Event struct{ at, kind, amount int }

func place(q []Event, at int) int {
	lo, hi := 0, len(q)
	for lo < hi {
		mid := (lo + hi) / 2
		if q[mid].at <= at {
			lo = mid + 1
		} else {
			hi = mid
		}
	}
	return lo
}

func insert(q []Event, i int, e Event) []Event {
	q = append(q, Event{})
	copy(q[i+1:], q[i:])
	q[i] = e
	return q
}

func main() {
	seed := 99
	q := []Event{}
	for i := 0; i < 20000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		e := Event{seed % 1000000, i % 4, seed % 97}
		q = insert(q, place(q, e.at), e)
	}
	counts := []int{0, 0, 0, 0}
	balance := 0
	for step := 0; step < 200000; step++ {
		e := q[0]
		q = q[1:]
		counts[e.kind]++
		if e.kind == 0 {
			balance += e.amount
		} else {
			balance -= e.amount
		}
		seed = (seed*1103515245 + 12345) % 2147483648
		next := Event{e.at + 1 + seed%5000, (e.kind + step) % 4, seed % 97}
		q = insert(q, place(q, next.at), next)
		if step%10 == 0 {
			extra := Event{e.at + 50 + seed%20000, 3, 1}
			q = insert(q, place(q, extra.at), extra)
		}
	}
	fmt.Printf("[%d, %d, %d, %d] %d %d %d %d\n", counts[0], counts[1], counts[2], counts[3], balance, len(q), q[0].at, q[len(q)-1].at)
}
