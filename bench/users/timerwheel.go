package main

import (
	"fmt"
	"sort"
)

type TimerQueue interface {
	add(id, at int)
	cancel(id int)
	tick() []int
	pending() int
}

func drain(q TimerQueue, limit int) (int, int) {
	fired, sum, n := 0, 0, 0
	for q.pending() > 0 && n < limit {
		for _, id := range q.tick() {
			fired++
			sum = (sum*31 + id) % 1000000007
		}
		n++
	}
	return fired, sum
}

type Heap struct{ items []int }

func (h *Heap) push(x int) {
	h.items = append(h.items, x)
	i := len(h.items) - 1
	for i > 0 {
		p := (i - 1) / 2
		if h.items[p] <= h.items[i] {
			break
		}
		h.items[i], h.items[p] = h.items[p], h.items[i]
		i = p
	}
}

func (h *Heap) pop() int {
	top := h.items[0]
	last := h.items[len(h.items)-1]
	h.items = h.items[:len(h.items)-1]
	n := len(h.items)
	if n > 0 {
		h.items[0] = last
		i := 0
		for {
			l := 2*i + 1
			if l >= n {
				break
			}
			c := l
			if l+1 < n && h.items[l+1] < h.items[l] {
				c = l + 1
			}
			if h.items[i] <= h.items[c] {
				break
			}
			h.items[i], h.items[c] = h.items[c], h.items[i]
			i = c
		}
	}
	return top
}

const SHIFT = 24

type HeapQueue struct {
	heap      Heap
	cancelled map[int]bool
	now, live int
}

func (q *HeapQueue) add(id, at int) {
	q.heap.push((at << SHIFT) | id)
	q.live++
}

func (q *HeapQueue) cancel(id int) {
	q.cancelled[id] = true
	q.live--
}

func (q *HeapQueue) tick() []int {
	q.now++
	out := []int{}
	for len(q.heap.items) > 0 {
		key := q.heap.items[0]
		if key>>SHIFT > q.now {
			break
		}
		q.heap.pop()
		id := key & ((1 << SHIFT) - 1)
		if q.cancelled[id] {
			delete(q.cancelled, id)
			continue
		}
		out = append(out, id)
		q.live--
	}
	return out
}

func (q *HeapQueue) pending() int { return q.live }

const (
	BITS   = 6
	SLOTS  = 64
	LEVELS = 4
)

type Wheel struct {
	slots                         [][]int
	deadline                      []int
	dead                          []bool
	now, live, cascaded, misplace int
}

func newWheel() *Wheel {
	return &Wheel{slots: make([][]int, SLOTS*LEVELS)}
}

func (w *Wheel) place(id int) {
	at := w.deadline[id]
	delta := at - w.now
	level := 0
	for level < LEVELS-1 && delta >= 1<<(BITS*(level+1)) {
		level++
	}
	slot := (at >> (BITS * level)) & (SLOTS - 1)
	w.slots[level*SLOTS+slot] = append(w.slots[level*SLOTS+slot], id)
}

func (w *Wheel) cascade(level int) {
	slot := (w.now >> (BITS * level)) & (SLOTS - 1)
	ids := w.slots[level*SLOTS+slot]
	w.slots[level*SLOTS+slot] = nil
	for _, id := range ids {
		if !w.dead[id] {
			w.cascaded++
			w.place(id)
		}
	}
}

func (w *Wheel) add(id, at int) {
	for len(w.deadline) <= id {
		w.deadline = append(w.deadline, 0)
		w.dead = append(w.dead, false)
	}
	w.deadline[id] = at
	w.live++
	w.place(id)
}

func (w *Wheel) cancel(id int) {
	w.dead[id] = true
	w.live--
}

func (w *Wheel) tick() []int {
	w.now++
	top := 0
	for top < LEVELS-1 && w.now&((1<<(BITS*(top+1)))-1) == 0 {
		top++
	}
	for level := top; level > 0; level-- {
		w.cascade(level)
	}
	slot := w.now & (SLOTS - 1)
	ids := w.slots[slot]
	w.slots[slot] = nil
	out := []int{}
	for _, id := range ids {
		if w.dead[id] {
			continue
		}
		if w.deadline[id] != w.now {
			w.misplace++
		}
		out = append(out, id)
	}
	w.live -= len(out)
	sort.Ints(out)
	return out
}

func (w *Wheel) pending() int { return w.live }

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func delay(r *Rng) int {
	k := r.below(10)
	switch {
	case k < 4:
		return 1 + r.below(64)
	case k < 7:
		return 64 + r.below(4096)
	case k < 9:
		return 4096 + r.below(262144)
	default:
		return 262144 + r.below(4000000)
	}
}

func equal(a, b []int) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func main() {
	r := &Rng{state: 7}
	wheel := newWheel()
	heap := &HeapQueue{cancelled: map[int]bool{}}
	var issued []int
	firedAt := map[int]int{}
	mismatches, sum := 0, 0
	for phase := 0; phase < 4; phase++ {
		added, cancelled, fired := 0, 0, 0
		for i := 0; i < 600000; i++ {
			now := wheel.now
			if r.below(4) == 0 {
				id := len(issued)
				at := now + delay(r)
				issued = append(issued, at)
				wheel.add(id, at)
				heap.add(id, at)
				added++
			}
			if r.below(16) == 0 && len(issued) > 0 {
				id := r.below(len(issued))
				if issued[id] > now && !wheel.dead[id] {
					wheel.cancel(id)
					heap.cancel(id)
					cancelled++
				}
			}
			a := wheel.tick()
			b := heap.tick()
			if !equal(a, b) {
				mismatches++
			}
			for _, id := range a {
				firedAt[id] = wheel.now
				sum = (sum*31 + id) % 1000000007
			}
			fired += len(a)
		}
		fmt.Printf("phase %d: clock %d, added %d, cancelled %d, fired %d, pending %d (heap %d)\n", phase, wheel.now, added, cancelled, fired, wheel.pending(), heap.pending())
	}
	late := 0
	for id, t := range firedAt {
		if t != issued[id] {
			late++
		}
	}
	fmt.Printf("ticks that disagree: %d, timers fired off their deadline: %d, misplaced %d\n", mismatches, late, wheel.misplace)
	fmt.Printf("cascaded %d times, checksum %d\n", wheel.cascaded, sum)
	wf, ws := drain(wheel, 5000000)
	hf, hs := drain(heap, 5000000)
	fmt.Printf("drained: wheel %d (%d), heap %d (%d), clock %d\n", wf, ws, hf, hs, wheel.now)
}
