// A Kademlia-like DHT over goroutines and channels: the twin of kademlia.zyl.
package main

import (
	"fmt"
	"sort"
)

const (
	K      = 4
	ALPHA  = 3
	BITS   = 20
	NODES  = 600
	VALUES = 1500
)

type Answer struct {
	has  bool
	text string
	ids  []int
}

type Msg struct {
	kind        int // 0 find node, 1 store, 2 find value, 3 forget, 4 leave
	from, key   int
	value       string
	nodeReply   chan []int
	answerReply chan Answer
}

type Stats struct{ id, served, stored, known int }

type Table struct {
	me      int
	buckets [][]int
}

func bucketOf(a, b int) int {
	d := a ^ b
	i := -1
	for d > 0 {
		d >>= 1
		i++
	}
	return i
}

func (t *Table) learn(id int) {
	if id == t.me {
		return
	}
	b := bucketOf(t.me, id)
	bucket := t.buckets[b]
	for i, x := range bucket {
		if x == id {
			bucket = append(bucket[:i:i], bucket[i+1:]...)
			bucket = append(bucket, id)
			t.buckets[b] = bucket
			return
		}
	}
	if len(bucket) < K {
		t.buckets[b] = append(bucket, id)
	}
}

func (t *Table) forget(id int) {
	b := bucketOf(t.me, id)
	var keep []int
	for _, x := range t.buckets[b] {
		if x != id {
			keep = append(keep, x)
		}
	}
	t.buckets[b] = keep
}

func byDistance(xs []int, target int, n int) []int {
	out := append([]int(nil), xs...)
	sort.SliceStable(out, func(i, j int) bool { return out[i]^target < out[j]^target })
	if len(out) > n {
		out = out[:n]
	}
	return out
}

func (t *Table) closest(target, n int) []int {
	var all []int
	for _, b := range t.buckets {
		all = append(all, b...)
	}
	all = append(all, t.me)
	return byDistance(all, target, n)
}

func (t *Table) size() int {
	n := 0
	for _, b := range t.buckets {
		n += len(b)
	}
	return n
}

func node(me int, inbox chan Msg, done chan Stats) {
	table := &Table{me: me, buckets: make([][]int, BITS)}
	store := map[int]string{}
	served := 0
	for msg := range inbox {
		if msg.kind == 4 {
			break
		}
		switch msg.kind {
		case 3:
			table.forget(msg.from)
		case 0:
			served++
			table.learn(msg.from)
			msg.nodeReply <- table.closest(msg.key, K)
		case 1:
			table.learn(msg.from)
			store[msg.key] = msg.value
		case 2:
			served++
			table.learn(msg.from)
			if v, ok := store[msg.key]; ok {
				msg.answerReply <- Answer{has: true, text: v}
			} else {
				msg.answerReply <- Answer{ids: table.closest(msg.key, K)}
			}
		}
	}
	done <- Stats{me, served, len(store), table.size()}
}

type Net struct {
	inboxes            map[int]chan Msg
	alive              map[int]bool
	messages, timeouts int
}

type Found struct {
	closest []int
	value   string
	has     bool
	hops    int
}

func (n *Net) send(to int, m Msg) bool {
	if !n.alive[to] {
		n.timeouts++
		return false
	}
	n.messages++
	n.inboxes[to] <- m
	return true
}

func contains(xs []int, x int) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func (n *Net) lookup(src, target int, wantValue bool) Found {
	short := []int{src}
	asked := map[int]bool{}
	hops := 0
	for {
		var round []int
		for _, x := range short {
			if !asked[x] && len(round) < ALPHA {
				round = append(round, x)
			}
		}
		if len(round) == 0 {
			break
		}
		hops++
		var waits []chan []int
		var values []chan Answer
		for _, id := range round {
			asked[id] = true
			if wantValue {
				reply := make(chan Answer, 1)
				if n.send(id, Msg{kind: 2, from: src, key: target, answerReply: reply}) {
					values = append(values, reply)
				} else {
					n.send(src, Msg{kind: 3, from: id})
				}
			} else {
				reply := make(chan []int, 1)
				if n.send(id, Msg{kind: 0, from: src, key: target, nodeReply: reply}) {
					waits = append(waits, reply)
				} else {
					n.send(src, Msg{kind: 3, from: id})
				}
			}
		}
		var heard []int
		for _, ch := range waits {
			heard = append(heard, <-ch...)
		}
		for _, ch := range values {
			a := <-ch
			if a.has {
				return Found{short, a.text, true, hops}
			}
			heard = append(heard, a.ids...)
		}
		var next []int
		for _, x := range short {
			if n.alive[x] || !asked[x] {
				next = append(next, x)
			}
		}
		for _, h := range heard {
			if !contains(next, h) {
				next = append(next, h)
			}
		}
		short = byDistance(next, target, K)
		all := true
		for _, x := range short {
			if !asked[x] {
				all = false
			}
		}
		if all {
			break
		}
	}
	var live []int
	for _, x := range short {
		if n.alive[x] {
			live = append(live, x)
		}
	}
	return Found{closest: live, hops: hops}
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 4) % n
}

func list(xs []int) string {
	s := "["
	for i, x := range xs {
		if i > 0 {
			s += ", "
		}
		s += fmt.Sprint(x)
	}
	return s + "]"
}

func main() {
	rng := &Rng{99}
	var ids []int
	seen := map[int]bool{}
	for len(ids) < NODES {
		id := rng.next(1 << BITS)
		if !seen[id] {
			seen[id] = true
			ids = append(ids, id)
		}
	}
	net := &Net{inboxes: map[int]chan Msg{}, alive: map[int]bool{}}
	done := make(chan Stats, len(ids))
	seed := ids[0]
	joinHops := 0
	for _, id := range ids {
		ch := make(chan Msg, 8)
		net.inboxes[id] = ch
		net.alive[id] = true
		go node(id, ch, done)
		if id != seed {
			net.send(id, Msg{kind: 1, from: seed, key: -1, value: "seed"})
			joinHops += net.lookup(id, id, false).hops
		}
	}
	fmt.Printf("%d nodes joined, %d lookup rounds, %d messages\n", len(ids), joinHops, net.messages)
	var keys []int
	for i := 0; i < VALUES; i++ {
		key := rng.next(1 << BITS)
		keys = append(keys, key)
		src := ids[rng.next(len(ids))]
		found := net.lookup(src, key, false)
		for _, holder := range found.closest {
			net.send(holder, Msg{kind: 1, from: src, key: key, value: fmt.Sprintf("value %d at %x", i, key)})
		}
	}
	fmt.Printf("%d values stored, %d messages so far\n", VALUES, net.messages)
	var leaving []int
	for _, id := range ids[1:] {
		if rng.next(4) == 0 {
			leaving = append(leaving, id)
		}
	}
	for _, id := range leaving {
		net.send(id, Msg{kind: 4})
		delete(net.alive, id)
	}
	fmt.Printf("%d nodes left\n", len(leaving))
	hits, hops := 0, 0
	var misses []int
	for i, key := range keys {
		src := ids[rng.next(len(ids))]
		if !net.alive[src] {
			continue
		}
		found := net.lookup(src, key, true)
		hops += found.hops
		if found.has && found.value == fmt.Sprintf("value %d at %x", i, key) {
			hits++
		} else {
			misses = append(misses, i)
		}
	}
	if len(misses) > 8 {
		fmt.Printf("found %d values again, %d lost %s; %d lookup rounds, %d timeouts\n", hits, len(misses), list(misses[:8]), hops, net.timeouts)
	} else {
		fmt.Printf("found %d values again, %d lost %s; %d lookup rounds, %d timeouts\n", hits, len(misses), list(misses), hops, net.timeouts)
	}
	for _, id := range ids {
		if net.alive[id] {
			net.send(id, Msg{kind: 4})
		}
	}
	served, stored, known := 0, 0, 0
	for range ids {
		s := <-done
		served += s.served
		stored += s.stored
		known += s.known
	}
	fmt.Printf("served %d queries, %d entries held, %d peers known; %d messages\n", served, stored, known, net.messages)
}
