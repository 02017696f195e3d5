package main

import "fmt"

const (
	mVote = iota
	mVoteReply
	mAppend
	mAppendReply
)

type Entry struct{ term, command int }

type Msg struct {
	kind                                   int
	term, from                             int
	lastIndex, lastTerm                    int
	granted, ok                            bool
	prevIndex, prevTerm, commit, matchIdx  int
	entries                                []Entry
}

const (
	rFollower = iota
	rCandidate
	rLeader
)

type Server struct {
	id, term              int
	voted                 int
	hasVoted              bool
	log                   []Entry
	commit, applied       int
	state                 int
	role                  int
	votes                 map[int]bool
	next, matched         []int
	deadline              int
}

type Packet struct {
	at, to int
	msg    Msg
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state >> 8) % n
}

type Cluster struct {
	servers                  []*Server
	wire                     []Packet
	now                      int
	rng                      Rng
	cut                      map[int]bool
	leaders                  map[int]int
	sent, dropped, elections int
}

func (s *Server) lastTerm() int {
	if len(s.log) == 0 {
		return 0
	}
	return s.log[len(s.log)-1].term
}

func (c *Cluster) send(from, to int, m Msg) {
	c.sent++
	if c.cut[from] != c.cut[to] || c.rng.next(100) < 3 {
		c.dropped++
		return
	}
	c.wire = append(c.wire, Packet{c.now + 1 + c.rng.next(6), to, m})
}

func (c *Cluster) timeout() int { return c.now + 40 + c.rng.next(40) }

func (c *Cluster) becomeFollower(i, term int) {
	s := c.servers[i]
	s.term = term
	s.hasVoted = false
	s.role = rFollower
}

func (c *Cluster) startElection(i int) {
	c.elections++
	s := c.servers[i]
	s.term++
	s.voted, s.hasVoted = i, true
	s.role = rCandidate
	s.votes = map[int]bool{i: true}
	s.deadline = c.timeout()
	for j := range c.servers {
		if j != i {
			c.send(i, j, Msg{kind: mVote, term: s.term, from: i, lastIndex: len(s.log), lastTerm: s.lastTerm()})
		}
	}
}

func (c *Cluster) win(i int) {
	n := len(c.servers)
	s := c.servers[i]
	s.role = rLeader
	s.next = make([]int, n)
	s.matched = make([]int, n)
	for j := range s.next {
		s.next[j] = len(s.log) + 1
	}
	if prev, ok := c.leaders[s.term]; ok && prev != i {
		fmt.Printf("two leaders in term %d: %d and %d\n", s.term, prev, i)
	}
	c.leaders[s.term] = i
	c.heartbeat(i)
}

func (c *Cluster) heartbeat(i int) {
	s := c.servers[i]
	if s.role == rLeader {
		for j := range c.servers {
			if j == i {
				continue
			}
			prev := s.next[j] - 1
			prevTerm := 0
			if prev > 0 {
				prevTerm = s.log[prev-1].term
			}
			end := prev + 20
			if end > len(s.log) {
				end = len(s.log)
			}
			entries := append([]Entry(nil), s.log[prev:end]...)
			c.send(i, j, Msg{kind: mAppend, term: s.term, from: i, prevIndex: prev, prevTerm: prevTerm, entries: entries, commit: s.commit})
		}
	}
	s.deadline = c.now + 10
}

func (c *Cluster) deliver(to int, m Msg) {
	if m.term > c.servers[to].term {
		c.becomeFollower(to, m.term)
	}
	s := c.servers[to]
	switch m.kind {
	case mVote:
		upToDate := m.lastTerm > s.lastTerm() || (m.lastTerm == s.lastTerm() && m.lastIndex >= len(s.log))
		free := !s.hasVoted || s.voted == m.from
		granted := m.term == s.term && free && upToDate
		if granted {
			s.voted, s.hasVoted = m.from, true
			s.deadline = c.timeout()
		}
		c.send(to, m.from, Msg{kind: mVoteReply, term: s.term, from: to, granted: granted})
	case mVoteReply:
		if m.term == s.term && s.role == rCandidate && m.granted {
			s.votes[m.from] = true
			if len(s.votes)*2 > len(c.servers) {
				c.win(to)
			}
		}
	case mAppend:
		if m.term < s.term {
			c.send(to, m.from, Msg{kind: mAppendReply, term: s.term, from: to, ok: false})
			return
		}
		s.role = rFollower
		s.deadline = c.timeout()
		ok := m.prevIndex == 0 || (m.prevIndex <= len(s.log) && s.log[m.prevIndex-1].term == m.prevTerm)
		matched := 0
		if ok {
			for k, e := range m.entries {
				at := m.prevIndex + k
				if at < len(s.log) {
					if s.log[at].term != e.term {
						if at < s.commit {
							fmt.Printf("server %d asked to drop committed entry %d\n", to, at+1)
						}
						s.log = append(s.log[:at], e)
					}
				} else {
					s.log = append(s.log, e)
				}
			}
			matched = m.prevIndex + len(m.entries)
			if m.commit > s.commit {
				s.commit = m.commit
				if matched < s.commit {
					s.commit = matched
				}
			}
		}
		c.send(to, m.from, Msg{kind: mAppendReply, term: s.term, from: to, ok: ok, matchIdx: matched})
	case mAppendReply:
		if m.term == s.term && s.role == rLeader {
			if m.ok {
				if m.matchIdx > s.matched[m.from] {
					s.matched[m.from] = m.matchIdx
				}
				s.next[m.from] = s.matched[m.from] + 1
			} else {
				s.next[m.from]--
				if s.next[m.from] < 1 {
					s.next[m.from] = 1
				}
			}
			for n := len(s.log); n > s.commit; n-- {
				count := 1
				for j, mi := range s.matched {
					if j != to && mi >= n {
						count++
					}
				}
				if count*2 > len(c.servers) && s.log[n-1].term == s.term {
					s.commit = n
					break
				}
			}
		}
	}
}

func (c *Cluster) apply() {
	for _, s := range c.servers {
		for s.applied < s.commit {
			s.state = (s.state*31 + s.log[s.applied].command) % 1000000007
			s.applied++
		}
	}
}

func (c *Cluster) check() int {
	bad := 0
	for _, a := range c.servers {
		for _, b := range c.servers {
			upto := a.commit
			if b.commit < upto {
				upto = b.commit
			}
			for k := 0; k < upto; k++ {
				if a.log[k] != b.log[k] {
					bad++
					break
				}
			}
		}
	}
	return bad
}

func (c *Cluster) leader() (int, bool) {
	for _, s := range c.servers {
		if s.role == rLeader && (!c.cut[s.id] || len(c.cut)*2 > len(c.servers)) {
			return s.id, true
		}
	}
	return 0, false
}

func main() {
	n := 5
	c := &Cluster{rng: Rng{99}, cut: map[int]bool{}, leaders: map[int]int{}}
	for i := 0; i < n; i++ {
		d := c.timeout()
		c.servers = append(c.servers, &Server{id: i, role: rFollower, deadline: d})
	}
	commands, violations := 0, 0
	for step := 0; step < 80000; step++ {
		c.now = step
		if step%3000 == 1500 {
			a := c.rng.next(n)
			b := c.rng.next(n)
			c.cut = map[int]bool{a: true, b: true}
		}
		if step%3000 == 2400 {
			c.cut = map[int]bool{}
		}
		if step%7 == 0 {
			if l, ok := c.leader(); ok {
				commands++
				s := c.servers[l]
				s.log = append(s.log, Entry{s.term, commands})
			}
		}
		var later []Packet
		due := c.wire
		c.wire = nil
		for _, p := range due {
			if p.at <= c.now {
				c.deliver(p.to, p.msg)
			} else {
				later = append(later, p)
			}
		}
		later = append(later, c.wire...)
		c.wire = later
		for i := 0; i < n; i++ {
			if c.servers[i].deadline <= c.now {
				if c.servers[i].role == rLeader {
					c.heartbeat(i)
				} else {
					c.startElection(i)
				}
			}
		}
		c.apply()
		if step%1000 == 0 {
			violations += c.check()
		}
	}
	fmt.Printf("commands %d, messages %d, dropped %d, elections %d, terms with a leader %d\n", commands, c.sent, c.dropped, c.elections, len(c.leaders))
	fmt.Printf("safety violations %d\n", violations)
	names := []string{"follower", "candidate", "leader"}
	for _, s := range c.servers {
		fmt.Printf("server %d: %s, term %d, log %d, committed %d, state %d\n", s.id, names[s.role], s.term, len(s.log), s.commit, s.state)
	}
}
