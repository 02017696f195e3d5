package main

import (
	"fmt"
	"sort"
	"strings"
	"sync"
)

type PayloadKind int

const (
	Reading PayloadKind = iota
	Alert
	Tick
)

type Payload struct {
	kind   PayloadKind
	sensor string
	value  int
	level  int
	text   string
	n      int
}

type Event struct {
	topic     string
	publisher int
	seq       int
	payload   Payload
}

type ReqKind int

const (
	Subscribe ReqKind = iota
	Unsubscribe
	Publish
	Sync
	Stop
)

type Request struct {
	kind    ReqKind
	pattern string
	who     int
	event   Event
	reply   chan int
}

type Summary struct {
	who, events, readings, readingSum, alerts, worst, ticks, outOfOrder, topics int
}

func matches(pattern, topic string) bool {
	if strings.HasSuffix(pattern, ".*") {
		return strings.HasPrefix(topic, pattern[:len(pattern)-1])
	}
	return pattern == topic
}

type BrokerStats struct{ published, delivered, unheard, patterns int }

func broker(requests chan Request, boxes []chan Event, out chan BrokerStats) {
	subs := map[string][]int{}
	var order []string
	stats := BrokerStats{}
	route := map[string][]int{}
loop:
	for req := range requests {
		switch req.kind {
		case Subscribe:
			list, ok := subs[req.pattern]
			if !ok {
				order = append(order, req.pattern)
			}
			has := false
			for _, w := range list {
				if w == req.who {
					has = true
				}
			}
			if !has {
				list = append(list, req.who)
			}
			subs[req.pattern] = list
			route = map[string][]int{}
		case Unsubscribe:
			if list, ok := subs[req.pattern]; ok {
				var kept []int
				for _, w := range list {
					if w != req.who {
						kept = append(kept, w)
					}
				}
				subs[req.pattern] = kept
			}
			route = map[string][]int{}
		case Publish:
			ev := req.event
			stats.published++
			targets, ok := route[ev.topic]
			if !ok {
				seen := map[int]bool{}
				targets = []int{}
				for _, p := range order {
					if matches(p, ev.topic) {
						for _, w := range subs[p] {
							if !seen[w] {
								seen[w] = true
								targets = append(targets, w)
							}
						}
					}
				}
				sort.Ints(targets)
				route[ev.topic] = targets
			}
			if len(targets) == 0 {
				stats.unheard++
			}
			for _, w := range targets {
				boxes[w] <- ev
				stats.delivered++
			}
		case Sync:
			req.reply <- stats.published
		case Stop:
			break loop
		}
	}
	stats.patterns = len(subs)
	for _, b := range boxes {
		close(b)
	}
	out <- stats
}

func subscriber(who int, inbox chan Event, publishers int, out *Summary, wg *sync.WaitGroup) {
	defer wg.Done()
	s := Summary{who: who}
	last := make([]int, publishers)
	for i := range last {
		last[i] = -1
	}
	topics := map[string]bool{}
	for ev := range inbox {
		s.events++
		topics[ev.topic] = true
		if ev.seq <= last[ev.publisher] {
			s.outOfOrder++
		}
		last[ev.publisher] = ev.seq
		p := ev.payload
		switch p.kind {
		case Reading:
			s.readings++
			if p.value >= 0 {
				s.readingSum = (s.readingSum + p.value*len(p.sensor)) % 1000000007
			}
		case Alert:
			s.alerts++
			if p.level > s.worst {
				s.worst = p.level
			}
		case Tick:
			s.ticks++
		}
	}
	s.topics = len(topics)
	*out = s
}

func publisher(id int, requests chan Request, count, phase int, wg *sync.WaitGroup) {
	defer wg.Done()
	areas := []string{"north", "south", "east", "west"}
	state := id*7919 + phase*104729 + 1
	for seq := 0; seq < count; seq++ {
		state = (state*1103515245 + 12345) % 2147483648
		r := state / 65536
		area := areas[r%4]
		var ev Event
		switch r % 10 {
		case 0:
			ev = Event{"alerts." + area, id, phase*count + seq, Payload{kind: Alert, level: r / 10 % 5, text: fmt.Sprintf("alarm %d", r%100)}}
		case 1:
			ev = Event{"clock", id, phase*count + seq, Payload{kind: Tick, n: seq}}
		default:
			ev = Event{fmt.Sprintf("sensors.%s.t%d", area, r%3), id, phase*count + seq, Payload{kind: Reading, sensor: fmt.Sprintf("s%d", r%37), value: r%1000 - 20}}
		}
		requests <- Request{kind: Publish, event: ev}
	}
}

func syncB(requests chan Request) int {
	reply := make(chan int, 1)
	requests <- Request{kind: Sync, reply: reply}
	return <-reply
}

func runPhase(requests chan Request, publishers, count, phase int) {
	var wg sync.WaitGroup
	for p := 0; p < publishers; p++ {
		wg.Add(1)
		go publisher(p, requests, count, phase, &wg)
	}
	wg.Wait()
}

func main() {
	nsubs, publishers, count := 10, 6, 30000
	requests := make(chan Request, 256)
	boxes := make([]chan Event, nsubs)
	for i := range boxes {
		boxes[i] = make(chan Event, 128)
	}
	statsOut := make(chan BrokerStats, 1)
	go broker(requests, boxes, statsOut)
	sums := make([]Summary, nsubs)
	var swg sync.WaitGroup
	for w := 0; w < nsubs; w++ {
		swg.Add(1)
		go subscriber(w, boxes[w], publishers, &sums[w], &swg)
	}
	wants := []string{"sensors.*", "alerts.*", "clock", "sensors.north.*", "alerts.east", "sensors.south.t1", "nothing.*"}
	for w := 0; w < nsubs; w++ {
		for k := 0; k < 3; k++ {
			requests <- Request{kind: Subscribe, pattern: wants[(w*3+k*2)%len(wants)], who: w}
		}
	}
	fmt.Printf("phase 0: broker has seen %d events\n", syncB(requests))
	runPhase(requests, publishers, count, 0)
	fmt.Printf("phase 1: broker has seen %d events\n", syncB(requests))
	for w := 0; w < nsubs; w++ {
		if w%3 == 0 {
			requests <- Request{kind: Unsubscribe, pattern: wants[(w*3)%len(wants)], who: w}
		} else {
			requests <- Request{kind: Subscribe, pattern: "alerts.*", who: w}
		}
	}
	runPhase(requests, publishers, count, 1)
	fmt.Printf("phase 2: broker has seen %d events\n", syncB(requests))
	requests <- Request{kind: Stop}
	stats := <-statsOut
	fmt.Printf("broker: %d published, %d delivered, %d unheard, %d patterns\n", stats.published, stats.delivered, stats.unheard, stats.patterns)
	swg.Wait()
	for _, s := range sums {
		fmt.Printf("sub %d: %d events over %d topics, %d readings (sum %d), %d alerts (worst %d), %d ticks, %d out of order\n", s.who, s.events, s.topics, s.readings, s.readingSum, s.alerts, s.worst, s.ticks, s.outOfOrder)
	}
}
