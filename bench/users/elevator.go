package main

import "fmt"

type Ev struct{ time, seq, kind, id int }

func less(a, b Ev) bool {
	if a.time != b.time {
		return a.time < b.time
	}
	if a.seq != b.seq {
		return a.seq < b.seq
	}
	if a.kind != b.kind {
		return a.kind < b.kind
	}
	return a.id < b.id
}

type MinHeap struct{ items []Ev }

func (h *MinHeap) push(x Ev) {
	h.items = append(h.items, x)
	i := len(h.items) - 1
	for i > 0 {
		up := (i - 1) / 2
		if !less(h.items[i], h.items[up]) {
			break
		}
		h.items[up], h.items[i] = h.items[i], h.items[up]
		i = up
	}
}

func (h *MinHeap) pop() (Ev, bool) {
	if len(h.items) == 0 {
		return Ev{}, false
	}
	top := h.items[0]
	last := h.items[len(h.items)-1]
	h.items = h.items[:len(h.items)-1]
	n := len(h.items)
	if n > 0 {
		h.items[0] = last
		i := 0
		for {
			l := 2*i + 1
			m := i
			if l < n && less(h.items[l], h.items[m]) {
				m = l
			}
			if l+1 < n && less(h.items[l+1], h.items[m]) {
				m = l + 1
			}
			if m == i {
				break
			}
			h.items[m], h.items[i] = h.items[i], h.items[m]
			i = m
		}
	}
	return top, true
}

type Passenger struct{ from, to, arrive, board int }

type Car struct {
	floor, dir int
	moving     bool
	stops      []bool
	waiting    [][]int
	riders     []int
	pending    int
	travelled  int
}

type Dispatch interface {
	name() string
	pick(cars []Car, from int) int
}

type Nearest struct{ floors int }
type LeastLoaded struct{ floors int }

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func (Nearest) name() string { return "nearest" }
func (d Nearest) pick(cars []Car, from int) int {
	best, bestCost := 0, 1000000
	for k, c := range cars {
		cost := abs(c.floor - from)
		if c.moving && (from-c.floor)*c.dir < 0 {
			cost += 2 * d.floors
		}
		if cost < bestCost {
			bestCost = cost
			best = k
		}
	}
	return best
}

func (LeastLoaded) name() string { return "least loaded" }
func (LeastLoaded) pick(cars []Car, from int) int {
	best := 0
	for k, c := range cars {
		b := cars[best]
		if c.pending < b.pending || (c.pending == b.pending && abs(c.floor-from) < abs(b.floor-from)) {
			best = k
		}
	}
	return best
}

func next(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func hasStop(c *Car, lo, hi int) bool {
	for f := lo; f < hi; f++ {
		if c.stops[f] {
			return true
		}
	}
	return false
}

func simulate(d Dispatch, floors, ncars, count int) {
	seed := 2027
	var people []Passenger
	t := 0
	for i := 0; i < count; i++ {
		t += next(&seed) % 4
		from := 0
		if next(&seed)%3 != 0 {
			from = next(&seed) % floors
		}
		to := next(&seed) % floors
		if to == from {
			to = (from + 1 + next(&seed)%(floors-1)) % floors
		}
		people = append(people, Passenger{from, to, t, -1})
	}
	cars := make([]Car, ncars)
	for k := range cars {
		cars[k] = Car{dir: 1, stops: make([]bool, floors), waiting: make([][]int, floors)}
	}
	heap := &MinHeap{}
	seq := 0
	for k, p := range people {
		heap.push(Ev{p.arrive, seq, 0, k})
		seq++
	}
	done, waitSum, waitMax, tripSum := 0, 0, 0, 0
	for {
		ev, ok := heap.pop()
		if !ok {
			break
		}
		now, id := ev.time, ev.id
		if ev.kind == 0 {
			p := people[id]
			k := d.pick(cars, p.from)
			cars[k].waiting[p.from] = append(cars[k].waiting[p.from], id)
			cars[k].stops[p.from] = true
			cars[k].pending++
			if !cars[k].moving {
				cars[k].moving = true
				heap.push(Ev{now, seq, 1, k})
				seq++
			}
			continue
		}
		c := &cars[id]
		f := c.floor
		doors := false
		if c.stops[f] {
			c.stops[f] = false
			var stay []int
			for _, r := range c.riders {
				if people[r].to == f {
					tripSum += now - people[r].arrive
					done++
					c.pending--
					doors = true
				} else {
					stay = append(stay, r)
				}
			}
			for _, w := range c.waiting[f] {
				people[w].board = now
				wait := now - people[w].arrive
				waitSum += wait
				if wait > waitMax {
					waitMax = wait
				}
				stay = append(stay, w)
				c.stops[people[w].to] = true
				doors = true
			}
			c.waiting[f] = nil
			c.riders = stay
		}
		var ahead bool
		if c.dir > 0 {
			ahead = hasStop(c, f+1, floors)
		} else {
			ahead = hasStop(c, 0, f)
		}
		if !ahead {
			var behind bool
			if c.dir > 0 {
				behind = hasStop(c, 0, f)
			} else {
				behind = hasStop(c, f+1, floors)
			}
			if behind {
				c.dir = -c.dir
			}
		}
		if c.stops[f] {
			heap.push(Ev{now + 3, seq, 1, id})
			seq++
		} else if hasStop(c, 0, floors) {
			c.floor += c.dir
			c.travelled++
			step := 2
			if doors {
				step = 5
			}
			heap.push(Ev{now + step, seq, 1, id})
			seq++
		} else {
			c.moving = false
		}
	}
	fmt.Printf("%s: %d trips, mean wait %d, longest wait %d, mean trip %d\n", d.name(), done, waitSum/done, waitMax, tripSum/done)
	tr := make([]int, len(cars))
	for k, c := range cars {
		tr[k] = c.travelled
	}
	s := fmt.Sprint(tr)
	out := ""
	for i, part := range []byte(s) {
		if part == ' ' && i > 0 {
			out += ", "
		} else {
			out += string(part)
		}
	}
	fmt.Printf("  floors travelled %s\n", out)
}

func main() {
	floors := 24
	for _, d := range []Dispatch{Nearest{floors}, LeastLoaded{floors}} {
		simulate(d, floors, 6, 150000)
	}
}
