package main

import (
	"container/heap"
	"fmt"
	"os"
	"strconv"
)

const (
	service = 100
	arrive  = 0
	depart  = 1
	ack     = 2
	loss    = 3
)

type Event struct{ t, order, kind, flow, seq int }

type Events []Event

func (h Events) Len() int { return len(h) }
func (h Events) Less(i, j int) bool {
	if h[i].t != h[j].t {
		return h[i].t < h[j].t
	}
	return h[i].order < h[j].order
}
func (h Events) Swap(i, j int)  { h[i], h[j] = h[j], h[i] }
func (h *Events) Push(x any)    { *h = append(*h, x.(Event)) }
func (h *Events) Pop() any {
	old := *h
	x := old[len(old)-1]
	*h = old[:len(old)-1]
	return x
}

type Flow struct {
	prop, cwnd, ssthresh, inFlight, nextSeq, recover, delivered, losses, cuts int
}

type Pkt struct{ flow, seq int }

type Sim struct {
	heap    Events
	order   int
	flows   []Flow
	queue   []Pkt
	busy    bool
	limit   int
	tahoe   bool
	drops   int
	deepest int
	end     int
}

func (s *Sim) at(t, kind, flow, seq int) {
	if t <= s.end {
		s.order++
		heap.Push(&s.heap, Event{t, s.order, kind, flow, seq})
	}
}

func (s *Sim) send(now, f int) {
	fl := &s.flows[f]
	for fl.inFlight*1000 < fl.cwnd {
		seq := fl.nextSeq
		fl.nextSeq++
		fl.inFlight++
		s.at(now+fl.prop, arrive, f, seq)
	}
}

func (s *Sim) step(now, kind, f, seq int) {
	switch kind {
	case arrive:
		if len(s.queue) >= s.limit {
			s.drops++
			s.at(now+s.flows[f].prop+3*service, loss, f, seq)
		} else {
			s.queue = append(s.queue, Pkt{f, seq})
			if len(s.queue) > s.deepest {
				s.deepest = len(s.queue)
			}
			if !s.busy {
				s.busy = true
				s.at(now+service, depart, 0, 0)
			}
		}
	case depart:
		p := s.queue[0]
		s.queue = s.queue[1:]
		s.at(now+s.flows[p.flow].prop, ack, p.flow, p.seq)
		if len(s.queue) > 0 {
			s.at(now+service, depart, 0, 0)
		} else {
			s.busy = false
		}
	case ack:
		fl := &s.flows[f]
		fl.inFlight--
		fl.delivered++
		if fl.cwnd < fl.ssthresh {
			fl.cwnd += 1000
		} else {
			fl.cwnd += 1000000 / fl.cwnd
		}
		s.send(now, f)
	default:
		fl := &s.flows[f]
		fl.inFlight--
		fl.losses++
		if seq >= fl.recover {
			fl.ssthresh = fl.cwnd / 2
			if fl.ssthresh < 2000 {
				fl.ssthresh = 2000
			}
			if s.tahoe {
				fl.cwnd = 1000
			} else {
				fl.cwnd = fl.ssthresh
			}
			fl.recover = fl.nextSeq
			fl.cuts++
		}
		s.send(now, f)
	}
}

func run(n, limit int, tahoe bool, seconds int) *Sim {
	s := &Sim{limit: limit, tahoe: tahoe, end: seconds * 1000000}
	for i := 0; i < n; i++ {
		s.flows = append(s.flows, Flow{prop: 2000 + (i*1500)%20000, cwnd: 1000, ssthresh: 64000})
	}
	for i := 0; i < n; i++ {
		s.at(i*50000, ack, i, -1)
		s.flows[i].inFlight++
		s.flows[i].delivered--
	}
	for s.heap.Len() > 0 {
		e := heap.Pop(&s.heap).(Event)
		s.step(e.t, e.kind, e.flow, e.seq)
	}
	return s
}

func main() {
	seconds := 20
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			seconds = v
		}
	}
	for _, sc := range [][2]int{{4, 20}, {10, 60}, {24, 40}} {
		n, limit := sc[0], sc[1]
		for _, tahoe := range []bool{false, true} {
			s := run(n, limit, tahoe, seconds)
			total, sq := 0, 0
			for _, fl := range s.flows {
				total += fl.delivered
				sq += fl.delivered * fl.delivered
			}
			fairness := 0.0
			if sq != 0 {
				fairness = float64(total) * float64(total) / float64(n*sq)
			}
			use := total * service * 1000 / (seconds * 1000000)
			name := "reno"
			if tahoe {
				name = "tahoe"
			}
			fmt.Printf("%d flows, queue %d, %s: %d delivered, %d dropped, link %d.%d%%, fairness %.4f, deepest queue %d\n", n, limit, name, total, s.drops, use/10, use%10, fairness, s.deepest)
			if n == 4 {
				for i, fl := range s.flows {
					fmt.Printf("  flow %d (delay %dus): %d delivered, %d lost, %d cuts, window %d.%d\n", i, fl.prop, fl.delivered, fl.losses, fl.cuts, fl.cwnd/1000, (fl.cwnd%1000)/100)
				}
			}
		}
	}
}
