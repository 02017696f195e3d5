package main

import (
	"fmt"
	"sort"
)

const N = 5

type Entry struct{ term, cmd int }

const (
	RequestVote = iota
	Vote
	Append
	AppendReply
)

type Msg struct {
	kind, term int
	a, b, c    int // cand/last_idx/last_term, from, leader/prev_idx/prev_term, from/match
	ok         bool
	entries    []Entry
	commit     int
}

const (
	Follower = iota
	Candidate
	Leader
)

type Node struct {
	id, term         int
	voted            int // -1 none
	role             int
	votes            map[int]bool
	next, matched    []int
	log              []Entry
	commit, deadline int
	seed             int
}

type Out struct {
	to int
	m  Msg
}

func newNode(id int) *Node {
	n := &Node{id: id, voted: -1, role: Follower, log: []Entry{{0, 0}}, seed: id*7919 + 1}
	n.deadline = n.timeout()
	return n
}

func (n *Node) timeout() int {
	n.seed = (n.seed*1103515245 + 12345) % 2147483648
	return 15 + n.seed/65536%15
}

func (n *Node) last() int { return len(n.log) - 1 }

func (n *Node) heartbeat() []Out {
	var out []Out
	if n.role != Leader {
		return out
	}
	for p := 0; p < N; p++ {
		if p == n.id {
			continue
		}
		from := n.next[p]
		upto := len(n.log)
		if from+16 < upto {
			upto = from + 16
		}
		es := append([]Entry(nil), n.log[from:upto]...)
		out = append(out, Out{p, Msg{kind: Append, term: n.term, a: n.id, b: from - 1, c: n.log[from-1].term, entries: es, commit: n.commit}})
	}
	return out
}

func (n *Node) tick(now int) []Out {
	if n.role == Leader {
		if now%5 == 0 {
			return n.heartbeat()
		}
		return nil
	}
	if now < n.deadline {
		return nil
	}
	n.term++
	n.voted = n.id
	n.role = Candidate
	n.votes = map[int]bool{n.id: true}
	n.deadline = now + n.timeout()
	var out []Out
	for p := 0; p < N; p++ {
		if p != n.id {
			out = append(out, Out{p, Msg{kind: RequestVote, term: n.term, a: n.id, b: n.last(), c: n.log[n.last()].term}})
		}
	}
	return out
}

func (n *Node) advanceCommit() {
	for k := n.last(); k > n.commit && n.log[k].term == n.term; k-- {
		have := 1
		for p := 0; p < N; p++ {
			if p != n.id && n.matched[p] >= k {
				have++
			}
		}
		if have*2 > N {
			n.commit = k
			return
		}
	}
}

func (n *Node) accept(prev int, entries []Entry, commit int) int {
	i := prev + 1
	for _, e := range entries {
		if i < len(n.log) {
			if n.log[i].term != e.term {
				n.log = append(n.log[:i:i], e)
			}
		} else {
			n.log = append(n.log, e)
		}
		i++
	}
	last := prev + len(entries)
	if commit > n.commit {
		if commit < last {
			n.commit = commit
		} else {
			n.commit = last
		}
	}
	return last
}

func (n *Node) handle(now int, m Msg) []Out {
	if m.term > n.term {
		n.term = m.term
		n.voted = -1
		n.role = Follower
	}
	switch m.kind {
	case RequestVote:
		cand, li, lt := m.a, m.b, m.c
		mine := n.log[n.last()].term
		fresh := lt > mine || (lt == mine && li >= n.last())
		v := n.voted
		if v < 0 {
			v = cand
		}
		grant := m.term == n.term && fresh && v == cand
		if grant {
			n.voted = cand
			n.deadline = now + n.timeout()
		}
		return []Out{{cand, Msg{kind: Vote, term: n.term, a: n.id, ok: grant}}}
	case Vote:
		if m.ok && m.term == n.term && n.role == Candidate {
			n.votes[m.a] = true
			if len(n.votes)*2 > N {
				n.role = Leader
				n.next = make([]int, N)
				n.matched = make([]int, N)
				for i := range n.next {
					n.next[i] = len(n.log)
				}
				return n.heartbeat()
			}
		}
		return nil
	case Append:
		leader, pi, pt := m.a, m.b, m.c
		if m.term < n.term {
			return []Out{{leader, Msg{kind: AppendReply, term: n.term, a: n.id}}}
		}
		n.role = Follower
		n.deadline = now + n.timeout()
		if pi > n.last() || n.log[pi].term != pt {
			hint := pi - 1
			if pi > n.last() {
				hint = n.last()
			}
			return []Out{{leader, Msg{kind: AppendReply, term: n.term, a: n.id, b: hint}}}
		}
		last := n.accept(pi, m.entries, m.commit)
		return []Out{{leader, Msg{kind: AppendReply, term: n.term, a: n.id, ok: true, b: last}}}
	default:
		if m.term != n.term || n.role != Leader {
			return nil
		}
		from, mi := m.a, m.b
		if !m.ok {
			back := n.next[from] - 1
			if mi+1 < back {
				back = mi + 1
			}
			if back < 1 {
				back = 1
			}
			n.next[from] = back
		} else if mi > n.matched[from] {
			n.matched[from] = mi
			n.next[from] = mi + 1
		}
		n.advanceCommit()
		return nil
	}
}

type Envelope struct {
	to int
	m  Msg
}

type Net struct {
	inflight                 map[int][]Envelope
	seed, sent, dropped, cut int
}

func (net *Net) send(now, from, to int, m Msg) {
	net.seed = (net.seed*1103515245 + 12345) % 2147483648
	r := net.seed / 65536
	net.sent++
	iso := now / 1500 % N
	if now < 390000 && now%1500 >= 700 && (from == iso || to == iso) {
		net.cut++
		return
	}
	if r%20 == 0 {
		net.dropped++
		return
	}
	at := now + 1 + r%4
	net.inflight[at] = append(net.inflight[at], Envelope{to, m})
}

func main() {
	nodes := make([]*Node, N)
	for i := range nodes {
		nodes[i] = newNode(i)
	}
	net := &Net{inflight: map[int][]Envelope{}, seed: 99}
	leaders := map[int]int{}
	split, submitted := 0, 0
	for now := 0; now < 400000; now++ {
		if due, ok := net.inflight[now]; ok {
			delete(net.inflight, now)
			for _, env := range due {
				for _, o := range nodes[env.to].handle(now, env.m) {
					net.send(now, env.to, o.to, o.m)
				}
			}
		}
		for i := 0; i < N; i++ {
			for _, o := range nodes[i].tick(now) {
				net.send(now, i, o.to, o.m)
			}
		}
		for i := 0; i < N; i++ {
			if nodes[i].role == Leader {
				if had, ok := leaders[nodes[i].term]; ok {
					if had != i {
						split++
					}
				} else {
					leaders[nodes[i].term] = i
				}
			}
		}
		if now%3 == 0 && now < 390000 {
			best := -1
			for i := 0; i < N; i++ {
				if nodes[i].role == Leader && (best < 0 || nodes[i].term > nodes[best].term) {
					best = i
				}
			}
			if best >= 0 {
				nodes[best].log = append(nodes[best].log, Entry{nodes[best].term, now / 3})
				submitted++
			}
		}
	}
	var terms []int
	for t := range leaders {
		terms = append(terms, t)
	}
	sort.Ints(terms)
	fmt.Printf("%d terms had a leader, %d terms with two; last terms:\n", len(terms), split)
	for _, t := range terms[len(terms)-6:] {
		fmt.Printf("  term %4d: node %d\n", t, leaders[t])
	}
	fmt.Printf("messages: %d sent, %d dropped, %d cut by partitions\n", net.sent, net.dropped, net.cut)
	longest := 0
	for i := 0; i < N; i++ {
		if nodes[i].commit > nodes[longest].commit {
			longest = i
		}
	}
	base := nodes[longest]
	for _, n := range nodes {
		same := 0
		for k := 1; k <= n.commit; k++ {
			if n.log[k] == base.log[k] {
				same++
			}
		}
		role := "follower"
		if n.role == Leader {
			role = "leader"
		}
		fmt.Printf("node %d: term %d, %d entries, %d committed, %s, agrees %v\n", n.id, n.term, len(n.log)-1, n.commit, role, same == n.commit)
	}
	sum, lastCmd, ordered := 0, -1, true
	for k := 1; k <= base.commit; k++ {
		sum = (sum*131 + base.log[k].cmd) % 1000000007
		if base.log[k].cmd <= lastCmd {
			ordered = false
		}
		lastCmd = base.log[k].cmd
	}
	fmt.Printf("%d submitted, %d committed, checksum %d, commands in order %v\n", submitted, base.commit, sum, ordered)
}
