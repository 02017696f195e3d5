package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
)

const LINK_SCALE = 840

type Packet struct{ flow, seq, size, arrive int }

const (
	Steady = iota
	Bursty
	Greedy
)

type Shape struct{ kind, a, b, c int }
type Flow struct {
	id, weight int
	shape      Shape
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

func generate(flows []Flow, until, seed int) []Packet {
	rng := &Rng{seed}
	out := []Packet{}
	for _, f := range flows {
		t := rng.next(50)
		seq := 0
		for t < until {
			sh := f.shape
			switch sh.kind {
			case Steady:
				gap, size := sh.a, sh.b
				out = append(out, Packet{f.id, seq, size + rng.next(size/4+1), t})
				seq++
				t += gap + rng.next(gap/2+1)
			case Bursty:
				burst, pause, size := sh.a, sh.b, sh.c
				n := 1 + rng.next(burst)
				for i := 0; i < n; i++ {
					out = append(out, Packet{f.id, seq, size, t})
					seq++
					t++
				}
				t += pause + rng.next(pause)
			case Greedy:
				size := sh.a
				if size > 1000 {
					out = append(out, Packet{f.id, seq, size, t})
				} else {
					out = append(out, Packet{f.id, seq, size - rng.next(size/2), t})
				}
				seq++
				t += size * 2
			}
		}
	}
	sort.SliceStable(out, func(a, b int) bool { return out[a].arrive*16+out[a].flow < out[b].arrive*16+out[b].flow })
	return out
}

type Tag struct{ finish, order, flow int }

func less(a, b Tag) bool {
	if a.finish != b.finish {
		return a.finish < b.finish
	}
	if a.order != b.order {
		return a.order < b.order
	}
	return a.flow < b.flow
}

type Heap struct{ items []Tag }

func (h *Heap) push(x Tag) {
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

func (h *Heap) pop() (Tag, bool) {
	if len(h.items) == 0 {
		return Tag{}, false
	}
	top := h.items[0]
	last := h.items[len(h.items)-1]
	h.items = h.items[:len(h.items)-1]
	if len(h.items) > 0 {
		h.items[0] = last
		i := 0
		n := len(h.items)
		for {
			l := 2*i + 1
			r := l + 1
			m := i
			if l < n && less(h.items[l], h.items[m]) {
				m = l
			}
			if r < n && less(h.items[r], h.items[m]) {
				m = r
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

type Scheduler interface {
	name() string
	enqueue(p Packet)
	dequeue() (Packet, bool)
	waiting() int
}

type Fifo struct {
	q    []Packet
	head int
}

func (f *Fifo) name() string      { return "fifo" }
func (f *Fifo) enqueue(p Packet) { f.q = append(f.q, p) }
func (f *Fifo) dequeue() (Packet, bool) {
	if f.head == len(f.q) {
		return Packet{}, false
	}
	p := f.q[f.head]
	f.head++
	return p, true
}
func (f *Fifo) waiting() int { return len(f.q) - f.head }

type Queue struct {
	items []Packet
	head  int
}

func (q *Queue) empty() bool { return q.head == len(q.items) }
func (q *Queue) take() Packet {
	p := q.items[q.head]
	q.head++
	if q.head > 4096 && q.head*2 > len(q.items) {
		q.items = append([]Packet{}, q.items[q.head:]...)
		q.head = 0
	}
	return p
}

type Drr struct {
	queues                   []Queue
	quantum, deficit, active []int
	turn, count              int
}

func newDrr(weights []int) *Drr {
	d := &Drr{queues: make([]Queue, len(weights)), deficit: make([]int, len(weights))}
	for _, w := range weights {
		d.quantum = append(d.quantum, w*300)
	}
	return d
}

func (d *Drr) name() string { return "deficit round robin" }
func (d *Drr) enqueue(p Packet) {
	if d.queues[p.flow].empty() {
		d.active = append(d.active, p.flow)
	}
	d.queues[p.flow].items = append(d.queues[p.flow].items, p)
	d.count++
}
func (d *Drr) dequeue() (Packet, bool) {
	if len(d.active) == 0 {
		return Packet{}, false
	}
	for {
		if d.turn >= len(d.active) {
			d.turn = 0
		}
		f := d.active[d.turn]
		q := &d.queues[f]
		size := q.items[q.head].size
		if d.deficit[f] >= size {
			d.deficit[f] -= size
			p := q.take()
			d.count--
			if q.empty() {
				d.deficit[f] = 0
				d.active = append(d.active[:d.turn], d.active[d.turn+1:]...)
			}
			return p, true
		}
		d.deficit[f] += d.quantum[f]
		d.turn++
	}
}
func (d *Drr) waiting() int { return d.count }

type Scfq struct {
	heap                Heap
	held                map[int]Packet
	lastFinish, weights []int
	vtime, order        int
}

func newScfq(weights []int) *Scfq {
	return &Scfq{held: map[int]Packet{}, lastFinish: make([]int, len(weights)), weights: weights}
}
func (s *Scfq) name() string { return "self-clocked fair queueing" }
func (s *Scfq) enqueue(p Packet) {
	start := s.lastFinish[p.flow]
	if s.vtime > start {
		start = s.vtime
	}
	finish := start + p.size*LINK_SCALE/s.weights[p.flow]
	s.lastFinish[p.flow] = finish
	s.heap.push(Tag{finish, s.order, p.flow})
	s.held[s.order] = p
	s.order++
}
func (s *Scfq) dequeue() (Packet, bool) {
	t, ok := s.heap.pop()
	if !ok {
		return Packet{}, false
	}
	s.vtime = t.finish
	p := s.held[t.order]
	delete(s.held, t.order)
	return p, true
}
func (s *Scfq) waiting() int { return len(s.heap.items) }

type FlowStats struct {
	sent, bytes, delaySum, delayMax, nextSeq int
	inOrder                                  bool
}

func simulate(s Scheduler, packets []Packet, flows []Flow, window int) []FlowStats {
	stats := make([]FlowStats, len(flows))
	for i := range stats {
		stats[i].inOrder = true
	}
	now := 0
	i := 0
	for i < len(packets) || s.waiting() != 0 {
		for i < len(packets) && packets[i].arrive <= now {
			s.enqueue(packets[i])
			i++
		}
		p, ok := s.dequeue()
		if !ok {
			now = packets[i].arrive
			continue
		}
		now += p.size
		st := &stats[p.flow]
		if p.seq != st.nextSeq {
			st.inOrder = false
		}
		st.nextSeq = p.seq + 1
		if now <= window {
			st.sent++
			st.bytes += p.size
		}
		d := now - p.arrive
		st.delaySum += d
		if d > st.delayMax {
			st.delayMax = d
		}
	}
	return stats
}

func report(w *bufio.Writer, s Scheduler, packets []Packet, flows []Flow, window int) {
	fmt.Fprintf(w, "== %s\n", s.name())
	stats := simulate(s, packets, flows, window)
	wsum, total := 0, 0
	for _, f := range flows {
		wsum += f.weight
	}
	for _, x := range stats {
		total += x.bytes
	}
	sum, sq := 0.0, 0.0
	greedy := 0.0
	for _, f := range flows {
		st := stats[f.id]
		share := st.bytes * 1000 / total
		fair := f.weight * 1000 / wsum
		if f.shape.kind == Greedy {
			x := float64(st.bytes) / float64(f.weight)
			sum += x
			sq += x * x
			greedy++
		}
		n := st.nextSeq
		if n < 1 {
			n = 1
		}
		fmt.Fprintf(w, "flow %d w%d: sent %5d bytes %8d share %4d/1000 (weight %3d) delay mean %7d max %7d in order %v\n", f.id, f.weight, st.sent, st.bytes, share, fair, st.delaySum/n, st.delayMax, st.inOrder)
	}
	fmt.Fprintf(w, "jain index of greedy flows %.4f\n", sum*sum/(greedy*sq))
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	flows := []Flow{
		{0, 1, Shape{Steady, 2000, 200, 0}},
		{1, 2, Shape{Steady, 1000, 120, 0}},
		{2, 1, Shape{Bursty, 30, 40000, 600}},
		{3, 4, Shape{Bursty, 12, 60000, 1500}},
		{4, 1, Shape{Greedy, 1500, 0, 0}},
		{5, 2, Shape{Greedy, 1500, 0, 0}},
		{6, 4, Shape{Greedy, 800, 0, 0}},
		{7, 8, Shape{Greedy, 400, 0, 0}},
	}
	until := 40000000
	packets := generate(flows, until, 2027)
	bytes := 0
	for _, p := range packets {
		bytes += p.size
	}
	fmt.Fprintf(w, "%d packets, %d bytes offered over %d ticks\n", len(packets), bytes, until)
	weights := []int{}
	for _, f := range flows {
		weights = append(weights, f.weight)
	}
	report(w, &Fifo{}, packets, flows, until)
	report(w, newDrr(weights), packets, flows, until)
	report(w, newScfq(weights), packets, flows, until)
}
