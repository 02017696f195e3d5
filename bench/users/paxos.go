package main

import (
	"fmt"
	"sort"
	"strings"
)

const (
	Prepare = iota
	Promise
	Accept
	Accepted
	Nack
	Tick
	Stop
)

type Msg struct {
	kind, from, ballot, accepted, value int
	hasValue                            bool
	promised                            int
}

type Envelope struct {
	to  int
	msg Msg
}

type Reply struct {
	out        []Envelope
	decided    int
	hasDecided bool
}

const (
	PROPOSERS = 3
	ACCEPTORS = 5
	LEARNER   = -1
)

func majority() int { return ACCEPTORS/2 + 1 }

type Node interface {
	handle(m Msg) []Envelope
	decided() (int, bool)
}

func toAcceptors(m Msg) []Envelope {
	out := make([]Envelope, ACCEPTORS)
	for a := 0; a < ACCEPTORS; a++ {
		out[a] = Envelope{PROPOSERS + a, m}
	}
	return out
}

type Proposer struct {
	id, round, ballot, phase int
	promises, accepts        map[int]bool
	bestBallot               int
	bestValue                int
	bestHas                  bool
	value                    int
	learned                  int
	hasLearned               bool
}

func (p *Proposer) handle(m Msg) []Envelope {
	switch {
	case m.kind == Tick && !p.hasLearned:
		p.round++
		p.ballot = p.round*PROPOSERS + p.id
		p.phase = 1
		p.promises = map[int]bool{}
		p.accepts = map[int]bool{}
		p.bestBallot, p.bestHas = -1, false
		return toAcceptors(Msg{kind: Prepare, from: p.id, ballot: p.ballot})
	case m.kind == Promise && m.ballot == p.ballot && p.phase == 1:
		p.promises[m.from] = true
		if m.accepted > p.bestBallot {
			p.bestBallot, p.bestValue, p.bestHas = m.accepted, m.value, m.hasValue
		}
		if len(p.promises) < majority() {
			return nil
		}
		p.phase = 2
		chosen := p.value
		if p.bestHas {
			chosen = p.bestValue
		}
		return toAcceptors(Msg{kind: Accept, from: p.id, ballot: p.ballot, value: chosen})
	case m.kind == Accepted && m.ballot == p.ballot && p.phase == 2:
		p.accepts[m.from] = true
		if len(p.accepts) >= majority() {
			p.learned, p.hasLearned = m.value, true
			p.phase = 3
		}
		return nil
	case m.kind == Nack:
		if r := m.promised / PROPOSERS; r > p.round {
			p.round = r
		}
		return nil
	}
	return nil
}

func (p *Proposer) decided() (int, bool) { return p.learned, p.hasLearned }

type Acceptor struct {
	id, promised, accepted, value int
	hasValue                      bool
}

func (a *Acceptor) handle(m Msg) []Envelope {
	switch m.kind {
	case Prepare:
		if m.ballot > a.promised {
			a.promised = m.ballot
			return []Envelope{{m.from, Msg{kind: Promise, from: a.id, ballot: m.ballot, accepted: a.accepted, value: a.value, hasValue: a.hasValue}}}
		}
		return []Envelope{{m.from, Msg{kind: Nack, from: a.id, ballot: m.ballot, promised: a.promised}}}
	case Accept:
		if m.ballot >= a.promised {
			a.promised = m.ballot
			a.accepted = m.ballot
			a.value, a.hasValue = m.value, true
			ok := Msg{kind: Accepted, from: a.id, ballot: m.ballot, value: m.value}
			return []Envelope{{m.from, ok}, {LEARNER, ok}}
		}
		return []Envelope{{m.from, Msg{kind: Nack, from: a.id, ballot: m.ballot, promised: a.promised}}}
	}
	return nil
}

func (a *Acceptor) decided() (int, bool) { return 0, false }

func serve(n Node, inbox chan Msg, out chan Reply, done chan int) {
	handled := 0
	for m := range inbox {
		if m.kind == Stop {
			break
		}
		handled++
		o := n.handle(m)
		d, ok := n.decided()
		out <- Reply{o, d, ok}
	}
	done <- handled
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

type Trial struct {
	steps, delivered, dropped, ticks int
	chosen                           []int
	learned                          []int
	has                              []bool
	topBallot                        int
}

func trial(seed int) Trial {
	nodes := PROPOSERS + ACCEPTORS
	inboxes := make([]chan Msg, nodes)
	for i := range inboxes {
		inboxes[i] = make(chan Msg, 4)
	}
	out := make(chan Reply, 4)
	done := make(chan int, nodes)
	for p := 0; p < PROPOSERS; p++ {
		go serve(&Proposer{id: p, ballot: -1, promises: map[int]bool{}, accepts: map[int]bool{}, bestBallot: -1, value: 100*seed + p}, inboxes[p], out, done)
	}
	for a := 0; a < ACCEPTORS; a++ {
		go serve(&Acceptor{id: PROPOSERS + a, promised: -1, accepted: -1}, inboxes[PROPOSERS+a], out, done)
	}
	r := &Rng{state: uint64(seed)}
	t := Trial{learned: make([]int, PROPOSERS), has: make([]bool, PROPOSERS), topBallot: -1}
	var flight []Envelope
	for p := 0; p < PROPOSERS; p++ {
		flight = append(flight, Envelope{p, Msg{kind: Tick}})
	}
	votes := map[int]map[int]bool{}
	for t.steps < 20000 {
		var waiting []int
		for p := 0; p < PROPOSERS; p++ {
			if !t.has[p] {
				waiting = append(waiting, p)
			}
		}
		if len(waiting) == 0 {
			break
		}
		t.steps++
		var env Envelope
		if len(flight) == 0 || r.below(25) == 0 {
			env = Envelope{waiting[r.below(len(waiting))], Msg{kind: Tick}}
			t.ticks++
		} else {
			i := r.below(len(flight))
			flight[i], flight[len(flight)-1] = flight[len(flight)-1], flight[i]
			env = flight[len(flight)-1]
			flight = flight[:len(flight)-1]
			if r.below(8) == 0 {
				t.dropped++
				continue
			}
		}
		t.delivered++
		if env.to == LEARNER {
			if env.msg.kind == Accepted {
				s := votes[env.msg.ballot]
				if s == nil {
					s = map[int]bool{}
					votes[env.msg.ballot] = s
				}
				s[env.msg.from] = true
				if env.msg.ballot > t.topBallot {
					t.topBallot = env.msg.ballot
				}
				if len(s) == majority() {
					t.chosen = append(t.chosen, env.msg.value)
				}
			}
			continue
		}
		inboxes[env.to] <- env.msg
		reply := <-out
		if env.to < PROPOSERS {
			t.learned[env.to], t.has[env.to] = reply.decided, reply.hasDecided
		}
		flight = append(flight, reply.out...)
	}
	for _, c := range inboxes {
		c <- Msg{kind: Stop}
	}
	for i := 0; i < nodes; i++ {
		<-done
	}
	return t
}

func main() {
	unsafeTrials, unlearned, digest := 0, 0, 0
	var totals [4]int
	rounds := map[int]int{}
	for seed := 1; seed <= 1200; seed++ {
		t := trial(seed)
		values := map[int]bool{}
		for _, v := range t.chosen {
			values[v] = true
		}
		if len(values) != 1 {
			unsafeTrials++
		}
		chosen := -1
		if len(t.chosen) > 0 {
			chosen = t.chosen[0]
		}
		for p := range t.learned {
			l := -2
			if t.has[p] {
				l = t.learned[p]
			}
			if l != chosen {
				unlearned++
			}
		}
		totals = [4]int{totals[0] + t.steps, totals[1] + t.delivered, totals[2] + t.dropped, totals[3] + t.ticks}
		digest = (digest*131 + chosen*7 + t.topBallot) % 1000000007
		k := t.topBallot / PROPOSERS
		if k > 6 {
			k = 6
		}
		rounds[k]++
		if seed <= 3 {
			fmt.Printf("trial %d: chose %d at ballot %d in %d steps (%d dropped, %d timeouts)\n", seed, chosen, t.topBallot, t.steps, t.dropped, t.ticks)
		}
	}
	fmt.Printf("1200 trials: %d steps, %d delivered, %d dropped, %d timeouts\n", totals[0], totals[1], totals[2], totals[3])
	fmt.Printf("trials choosing other than one value: %d, proposers that learned another: %d\n", unsafeTrials, unlearned)
	var keys []int
	for k := range rounds {
		keys = append(keys, k)
	}
	sort.Ints(keys)
	var parts []string
	for _, k := range keys {
		parts = append(parts, fmt.Sprintf("%d:%d", k, rounds[k]))
	}
	fmt.Printf("highest round: %s, digest %d\n", strings.Join(parts, " "), digest)
}
