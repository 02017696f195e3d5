package main

import (
	"fmt"
	"sort"
	"strings"
)

type write struct{ account, delta int }

const (
	recPrepared = iota
	recCommitted
	recAborted
)

type logRec struct {
	kind, tx int
	writes   []write
}

const (
	mPrepare = iota
	mCommit
	mAbort
	mCrash
	mRecover
	mBalances
	mOutcomes
	mStop
)

type msg struct {
	kind, tx, now int
	writes        []write
}

const (
	rVote = iota
	rAck
	rDown
	rInDoubt
	rValues
)

type reply struct {
	kind int
	yes  bool
	why  string
	at   int
	list []int
}

type rng struct{ state uint64 }

func (r *rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

const (
	accounts = 64
	start    = 1000
	timeout  = 50
)

type participantState struct {
	id       int
	up       bool
	balance  map[int]int
	locks    map[int]bool
	prepared map[int][]write
	wal      []logRec
	rng      rng
}

func (p *participantState) accounts() []int {
	var out []int
	for a := 0; a < accounts; a++ {
		if a%5 == p.id {
			out = append(out, a)
		}
	}
	return out
}

func (p *participantState) reset() {
	p.balance = map[int]int{}
	for _, a := range p.accounts() {
		p.balance[a] = start
	}
	p.locks = map[int]bool{}
	p.prepared = map[int][]write{}
}

func (p *participantState) recover() []int {
	p.reset()
	writes := map[int][]write{}
	var order []int
	for _, rec := range p.wal {
		switch rec.kind {
		case recPrepared:
			writes[rec.tx] = rec.writes
			order = append(order, rec.tx)
		case recCommitted:
			for _, w := range writes[rec.tx] {
				p.balance[w.account] += w.delta
			}
			delete(writes, rec.tx)
		case recAborted:
			delete(writes, rec.tx)
		}
	}
	var doubt []int
	for _, tx := range order {
		if ws, ok := writes[tx]; ok {
			p.prepared[tx] = ws
			for _, w := range ws {
				p.locks[w.account] = true
			}
			doubt = append(doubt, tx)
		}
	}
	p.up = true
	return doubt
}

func (p *participantState) latency(now int) int { return now + 1 + p.rng.below(5) }

func (p *participantState) vote(tx int, writes []write, now int) reply {
	at := p.latency(now)
	for _, w := range writes {
		if p.locks[w.account] {
			return reply{kind: rVote, why: "locked", at: at}
		}
	}
	after := map[int]int{}
	for _, w := range writes {
		v, ok := after[w.account]
		if !ok {
			v = p.balance[w.account]
		}
		after[w.account] = v + w.delta
	}
	for _, v := range after {
		if v < 0 {
			return reply{kind: rVote, why: "funds", at: at}
		}
	}
	if p.rng.below(100) < 2 {
		return reply{kind: rVote, why: "disk", at: at}
	}
	p.wal = append(p.wal, logRec{recPrepared, tx, writes})
	p.prepared[tx] = writes
	for _, w := range writes {
		p.locks[w.account] = true
	}
	return reply{kind: rVote, yes: true, at: at}
}

func (p *participantState) finish(tx int, commit bool, now int) reply {
	ws, ok := p.prepared[tx]
	if !ok {
		return reply{kind: rAck, at: p.latency(now)}
	}
	delete(p.prepared, tx)
	for _, w := range ws {
		delete(p.locks, w.account)
		if commit {
			p.balance[w.account] += w.delta
		}
	}
	if commit {
		p.wal = append(p.wal, logRec{kind: recCommitted, tx: tx})
	} else {
		p.wal = append(p.wal, logRec{kind: recAborted, tx: tx})
	}
	return reply{kind: rAck, at: p.latency(now)}
}

func participant(id int, inbox chan msg, out chan reply, logs []int, done chan bool) {
	p := &participantState{id: id, up: true, rng: rng{uint64(500 + id)}}
	p.reset()
	for m := range inbox {
		var r reply
		switch {
		case m.kind == mStop:
			logs[id] = len(p.wal)
			done <- true
			return
		case m.kind == mCrash:
			p.up = false
			r = reply{kind: rDown}
		case m.kind == mRecover:
			r = reply{kind: rInDoubt, list: p.recover()}
		case m.kind == mBalances:
			for _, a := range p.accounts() {
				r.list = append(r.list, p.balance[a])
			}
			r.kind = rValues
		case m.kind == mOutcomes:
			for _, rec := range p.wal {
				if rec.kind == recCommitted {
					r.list = append(r.list, rec.tx)
				}
			}
			r.kind = rValues
		case !p.up:
			r = reply{kind: rDown}
		case m.kind == mPrepare:
			r = p.vote(m.tx, m.writes, m.now)
		case m.kind == mCommit:
			r = p.finish(m.tx, true, m.now)
		case m.kind == mAbort:
			r = p.finish(m.tx, false, m.now)
		}
		out <- r
	}
}

const (
	cBegin = iota
	cDecided
	cDone
)

type coordRec struct {
	kind, tx int
	parts    []int
	commit   bool
}

type link struct {
	inbox chan msg
	out   chan reply
}

func (l link) ask(m msg) reply {
	l.inbox <- m
	return <-l.out
}

type stats struct {
	committed                          int
	aborted                            map[string]int
	timeouts, resent, inDoubt, crashes int
}

type coordinator struct {
	links []link
	wal   []coordRec
	now   int
	down  map[int]int
	owed  map[int][]int
	stats stats
}

func (c *coordinator) decision(tx int) bool {
	for _, rec := range c.wal {
		if rec.kind == cDecided && rec.tx == tx {
			return rec.commit
		}
	}
	return false
}

func contains(xs []int, x int) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func decisionMsg(commit bool, tx, now int) msg {
	if commit {
		return msg{kind: mCommit, tx: tx, now: now}
	}
	return msg{kind: mAbort, tx: tx, now: now}
}

func (c *coordinator) sendDecision(tx int, parts []int, commit bool) {
	end := c.now
	for _, p := range parts {
		r := c.links[p].ask(decisionMsg(commit, tx, c.now))
		if r.kind == rAck {
			end = max(end, r.at)
		} else {
			end = max(end, c.now+timeout)
			c.stats.timeouts++
			c.owed[p] = append(c.owed[p], tx)
		}
	}
	c.now = end
	all := true
	for _, p := range parts {
		if contains(c.owed[p], tx) {
			all = false
		}
	}
	if all {
		c.wal = append(c.wal, coordRec{kind: cDone, tx: tx})
	}
}

func (c *coordinator) recover() {
	begun := map[int][]int{}
	var order []int
	decided := map[int]bool{}
	for _, rec := range c.wal {
		switch rec.kind {
		case cBegin:
			begun[rec.tx] = rec.parts
			order = append(order, rec.tx)
		case cDecided:
			decided[rec.tx] = rec.commit
		case cDone:
			delete(begun, rec.tx)
		}
	}
	c.owed = map[int][]int{}
	for _, tx := range order {
		parts, ok := begun[tx]
		if !ok {
			continue
		}
		if commit, ok := decided[tx]; ok {
			c.stats.resent++
			c.sendDecision(tx, parts, commit)
		}
	}
}

func (c *coordinator) revive(p int) {
	r := c.links[p].ask(msg{kind: mRecover})
	if r.kind == rInDoubt {
		for _, tx := range r.list {
			c.stats.inDoubt++
			c.links[p].ask(decisionMsg(c.decision(tx), tx, c.now))
		}
	}
	delete(c.owed, p)
	delete(c.down, p)
}

func (c *coordinator) crash(p, until int) {
	c.links[p].ask(msg{kind: mCrash})
	c.down[p] = until
	c.stats.crashes++
}

func (c *coordinator) run(tx int, writes map[int][]write, fault, victim int) {
	parts := sortedKeys(writes)
	c.wal = append(c.wal, coordRec{kind: cBegin, tx: tx, parts: parts})
	if fault == 1 {
		c.crash(parts[victim%len(parts)], tx+3)
	}
	end := c.now
	var yes []int
	why := ""
	for _, p := range parts {
		r := c.links[p].ask(msg{kind: mPrepare, tx: tx, writes: writes[p], now: c.now})
		if r.kind == rVote && r.yes {
			end = max(end, r.at)
			yes = append(yes, p)
		} else if r.kind == rVote {
			end = max(end, r.at)
			if why == "" {
				why = r.why
			}
		} else {
			end = max(end, c.now+timeout)
			c.stats.timeouts++
			if why == "" {
				why = "timeout"
			}
		}
	}
	c.now = end
	commit := len(yes) == len(parts)
	c.wal = append(c.wal, coordRec{kind: cDecided, tx: tx, commit: commit})
	if commit {
		c.stats.committed++
	} else {
		c.stats.aborted[why]++
	}
	if fault == 2 {
		c.crash(parts[victim%len(parts)], tx+2)
	}
	if fault == 3 {
		c.stats.crashes++
		c.now += 2 * timeout
		c.recover()
		return
	}
	if commit {
		c.sendDecision(tx, parts, true)
	} else {
		c.sendDecision(tx, yes, false)
	}
}

func sortedKeys[V any](m map[int]V) []int {
	var ks []int
	for k := range m {
		ks = append(ks, k)
	}
	sort.Ints(ks)
	return ks
}

func max(a, b int) int {
	if a > b {
		return a
	}
	return b
}

func main() {
	n := 5
	links := make([]link, n)
	logs := make([]int, n)
	done := make(chan bool)
	for id := range links {
		links[id] = link{make(chan msg, 1), make(chan reply, 1)}
		go participant(id, links[id].inbox, links[id].out, logs, done)
	}
	c := &coordinator{links: links, down: map[int]int{}, owed: map[int][]int{}, stats: stats{aborted: map[string]int{}}}
	r := &rng{31337}
	txs := 6000
	for tx := 1; tx <= txs; tx++ {
		for _, p := range sortedKeys(c.down) {
			if c.down[p] <= tx {
				c.revive(p)
			}
		}
		writes := map[int][]write{}
		for k, m := 0, 1+r.below(3); k < m; k++ {
			from := r.below(accounts)
			to := r.below(accounts)
			amount := 1 + r.below(300)
			for _, w := range []write{{from, -amount}, {to, amount}} {
				writes[w.account%n] = append(writes[w.account%n], w)
			}
		}
		f := r.below(100)
		fault := 0
		if f < 3 {
			fault = 1
		} else if f < 6 {
			fault = 2
		} else if f < 8 {
			fault = 3
		}
		for p := range writes {
			if _, ok := c.down[p]; ok {
				fault = 0
			}
		}
		c.run(tx, writes, fault, r.below(5))
	}
	for _, p := range sortedKeys(c.down) {
		c.revive(p)
	}
	s := c.stats
	var reasons []string
	var names []string
	for k := range s.aborted {
		names = append(names, k)
	}
	sort.Strings(names)
	for _, k := range names {
		reasons = append(reasons, fmt.Sprintf("%s %d", k, s.aborted[k]))
	}
	fmt.Printf("transactions %d: committed %d, aborted %d (%s)\n", txs, s.committed, txs-s.committed, strings.Join(reasons, ", "))
	fmt.Printf("crashes %d, time-outs %d, decisions resent %d, in doubt at recovery %d\n", s.crashes, s.timeouts, s.resent, s.inDoubt)
	fmt.Printf("simulated time %d ms, coordinator log %d records\n", c.now, len(c.wal))
	total := 0
	for p := 0; p < n; p++ {
		for _, v := range links[p].ask(msg{kind: mBalances}).list {
			total += v
		}
	}
	fmt.Printf("money: %d, at the start %d, conserved %v\n", total, accounts*start, total == accounts*start)
	want := make([][]int, n)
	partsOf := map[int][]int{}
	for _, rec := range c.wal {
		if rec.kind == cBegin {
			partsOf[rec.tx] = rec.parts
		} else if rec.kind == cDecided && rec.commit {
			for _, p := range partsOf[rec.tx] {
				want[p] = append(want[p], rec.tx)
			}
		}
	}
	agree := 0
	for p := 0; p < n; p++ {
		got := links[p].ask(msg{kind: mOutcomes}).list
		sort.Ints(got)
		same := len(got) == len(want[p])
		for i := range got {
			if same && got[i] != want[p][i] {
				same = false
			}
		}
		if same {
			agree++
		} else {
			fmt.Printf("participant %d disagrees with the coordinator\n", p)
		}
	}
	fmt.Printf("participants agreeing with the coordinator's commits: %d of %d\n", agree, n)
	for _, l := range links {
		l.inbox <- msg{kind: mStop}
	}
	for range links {
		<-done
	}
	parts := make([]string, n)
	for i, l := range logs {
		parts[i] = fmt.Sprint(l)
	}
	fmt.Printf("participant logs: [%s]\n", strings.Join(parts, ", "))
}
