package main

import "fmt"

type Proc struct {
	pid, arrive int
	bursts      []int
	tickets     int
}

type Policy interface {
	name() string
	add(pid, burst int, spentQuantum bool)
	pick() (int, int, bool)
}

type Fifo struct {
	queue []int
	head  int
}

func (f *Fifo) name() string                   { return "fcfs" }
func (f *Fifo) add(pid, burst int, spent bool) { f.queue = append(f.queue, pid) }
func (f *Fifo) pick() (int, int, bool) {
	if f.head == len(f.queue) {
		return 0, 0, false
	}
	f.head++
	return f.queue[f.head-1], 0, true
}

type pair struct{ a, b int }

func less(x, y pair) bool { return x.a < y.a || x.a == y.a && x.b < y.b }

type MinHeap struct{ items []pair }

func (h *MinHeap) push(it pair) {
	h.items = append(h.items, it)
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

func (h *MinHeap) pop() (pair, bool) {
	if len(h.items) == 0 {
		return pair{}, false
	}
	top := h.items[0]
	last := h.items[len(h.items)-1]
	h.items = h.items[:len(h.items)-1]
	if len(h.items) > 0 {
		h.items[0] = last
		i, n := 0, len(h.items)
		for {
			l, r, m := 2*i+1, 2*i+2, i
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

type Shortest struct{ heap MinHeap }

func (s *Shortest) name() string                   { return "sjf" }
func (s *Shortest) add(pid, burst int, spent bool) { s.heap.push(pair{burst, pid}) }
func (s *Shortest) pick() (int, int, bool) {
	it, ok := s.heap.pop()
	return it.b, 0, ok
}

type RoundRobin struct {
	queue         []int
	head, quantum int
}

func (r *RoundRobin) name() string                   { return fmt.Sprintf("rr%d", r.quantum) }
func (r *RoundRobin) add(pid, burst int, spent bool) { r.queue = append(r.queue, pid) }
func (r *RoundRobin) pick() (int, int, bool) {
	if r.head == len(r.queue) {
		return 0, 0, false
	}
	if r.head > 4096 {
		r.queue = append([]int(nil), r.queue[r.head:]...)
		r.head = 0
	}
	r.head++
	return r.queue[r.head-1], r.quantum, true
}

type Feedback struct {
	levels  [][]int
	levelOf map[int]int
	quanta  []int
}

func (f *Feedback) name() string { return "mlfq" }
func (f *Feedback) add(pid, burst int, spent bool) {
	level := f.levelOf[pid]
	if spent && level+1 < len(f.levels) {
		level++
	} else if !spent && level > 0 {
		level--
	}
	f.levelOf[pid] = level
	f.levels[level] = append(f.levels[level], pid)
}
func (f *Feedback) pick() (int, int, bool) {
	for l := range f.levels {
		if len(f.levels[l]) > 0 {
			pid := f.levels[l][0]
			f.levels[l] = append(f.levels[l][:0], f.levels[l][1:]...)
			return pid, f.quanta[l], true
		}
	}
	return 0, 0, false
}

type Lottery struct {
	ready         []int
	tickets       map[int]int
	seed, quantum int
}

func (l *Lottery) name() string                   { return "lottery" }
func (l *Lottery) add(pid, burst int, spent bool) { l.ready = append(l.ready, pid) }
func (l *Lottery) pick() (int, int, bool) {
	if len(l.ready) == 0 {
		return 0, 0, false
	}
	total := 0
	for _, p := range l.ready {
		total += l.tickets[p]
	}
	l.seed = (l.seed*1103515245 + 12345) % 2147483648
	draw := l.seed / 65536 % total
	for i, p := range l.ready {
		draw -= l.tickets[p]
		if draw < 0 {
			l.ready = append(l.ready[:i], l.ready[i+1:]...)
			return p, l.quantum, true
		}
	}
	return 0, 0, false
}

type Stats struct{ turnaround, waiting, response, switches, busy, end int }

func simulate(procs []Proc, policy Policy) Stats {
	events := &MinHeap{}
	for _, p := range procs {
		events.push(pair{p.arrive, p.pid})
	}
	n := len(procs)
	nextBurst := make([]int, n)
	left := make([]int, n)
	readyAt := make([]int, n)
	firstRun := make([]int, n)
	for i, p := range procs {
		left[i] = p.bursts[0]
		readyAt[i] = p.arrive
		firstRun[i] = -1
	}
	var st Stats
	now, done, last := 0, 0, -1
	for done < n {
		for len(events.items) > 0 && events.items[0].a <= now {
			ev, _ := events.pop()
			policy.add(ev.b, left[ev.b], false)
		}
		pid, quantum, ok := policy.pick()
		if !ok {
			if len(events.items) > 0 {
				now = events.items[0].a
			}
			continue
		}
		if pid != last {
			st.switches++
			last = pid
		}
		if firstRun[pid] < 0 {
			firstRun[pid] = now
			st.response += now - procs[pid].arrive
		}
		st.waiting += now - readyAt[pid]
		run := left[pid]
		if quantum > 0 && quantum < left[pid] {
			run = quantum
		}
		now += run
		st.busy += run
		left[pid] -= run
		for len(events.items) > 0 && events.items[0].a <= now {
			ev, _ := events.pop()
			policy.add(ev.b, left[ev.b], false)
		}
		if left[pid] > 0 {
			readyAt[pid] = now
			policy.add(pid, left[pid], true)
			continue
		}
		nextBurst[pid]++
		b := nextBurst[pid]
		if b == len(procs[pid].bursts) {
			done++
			st.turnaround += now - procs[pid].arrive
			continue
		}
		io := procs[pid].bursts[b]
		nextBurst[pid]++
		left[pid] = procs[pid].bursts[b+1]
		readyAt[pid] = now + io
		events.push(pair{now + io, pid})
	}
	st.end = now
	return st
}

func workload(n int) []Proc {
	seed := 4242
	next := func() int {
		seed = (seed*1103515245 + 12345) % 2147483648
		return seed / 65536
	}
	var out []Proc
	t := 0
	for pid := 0; pid < n; pid++ {
		t += next() % 96
		cpuBound := next()%4 == 0
		count := 1 + next()%4
		var bursts []int
		for b := 0; b < count; b++ {
			r := next()
			if cpuBound {
				bursts = append(bursts, 20+r%60)
			} else {
				bursts = append(bursts, 1+r%8)
			}
			if b+1 < count {
				bursts = append(bursts, 5+next()%30)
			}
		}
		tickets := 4
		if cpuBound {
			tickets = 1
		}
		out = append(out, Proc{pid, t, bursts, tickets})
	}
	return out
}

func main() {
	procs := workload(300000)
	total := 0
	for _, p := range procs {
		total += (len(p.bursts) + 1) / 2
	}
	fmt.Printf("%d processes, %d CPU bursts\n", len(procs), total)
	tickets := map[int]int{}
	for _, p := range procs {
		tickets[p.pid] = p.tickets
	}
	policies := []Policy{
		&Fifo{},
		&Shortest{},
		&RoundRobin{quantum: 4},
		&RoundRobin{quantum: 16},
		&Feedback{levels: make([][]int, 3), levelOf: map[int]int{}, quanta: []int{2, 8, 32}},
		&Lottery{tickets: tickets, seed: 99, quantum: 10},
	}
	n := len(procs)
	for _, policy := range policies {
		st := simulate(procs, policy)
		fmt.Printf("%-8s turnaround %6d waiting %6d response %6d switches %6d cpu %d.%d%%\n", policy.name(), st.turnaround/n, st.waiting/n, st.response/n, st.switches, st.busy*1000/st.end/10, st.busy*1000/st.end%10)
	}
}
